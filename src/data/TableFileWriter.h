#pragma once

#include "data/TableSource.h"
#include "data/TableWriter.h"
#include "platform/CodePage.h"
#include "platform/MappedFile.h"

#include <filesystem>
#include <string>
#include <utility>

namespace tabwell::data {

// What the writer of every format keeps of the file it changes: its path, the name its messages give, the
// bytes as they stand and the reader whose columns the values come in. Text is stored in the table's code
// page, or in the default one when the table names none the engine knows.
class TableFileWriter : public TableWriter
{
protected:
    TableFileWriter(std::string path, const TableSource& source)
        : m_path(std::move(path)), m_fileName(FileName(m_path)), m_file(m_path), m_source(source),
          m_codePage(platform::CodePage::Find(source.Info().codePage))
    {
        if (!m_codePage)
            m_codePage = &platform::CodePage::Default();
    }

    // The last part of a path: how the messages name a file.
    static std::string FileName(const std::string& path)
    {
        return std::filesystem::path(path).filename().string();
    }

    std::string m_path;
    std::string m_fileName;
    platform::MappedFile m_file;
    const TableSource& m_source;
    const platform::CodePage* m_codePage = nullptr;
};

} // namespace tabwell::data
