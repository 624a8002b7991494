#include "data/TableWriter.h"

#include "data/dbase/DbaseWriter.h"
#include "data/paradox/ParadoxWriter.h"
#include "data/WriteMessages.h"
#include "platform/Error.h"
#include "platform/Strings.h"

#include <filesystem>
#include <unistd.h>

namespace tabwell::data {

namespace {
std::string Extension(const std::string &path)
{
    return platform::UpperAscii(std::filesystem::path(path).extension().string());
}
} // namespace

std::string WriteRefusal(const std::string &path, const TableSource &source)
{
    // Every change replaces the files by a rename, which takes a folder the user may write.
    const std::filesystem::path file(path);
    const std::filesystem::path folder =
        file.has_parent_path() ? file.parent_path() : std::filesystem::path(".");
    if (::access(folder.c_str(), W_OK) != 0)
        return writemessages::ReadOnlyDirectory(file.filename().string(), folder.string());
    const std::string extension = Extension(path);
    if (extension == ".DBF")
        return dbase::DbaseWriter::Refusal(path, source);
    if (extension == ".DB")
        return paradox::ParadoxWriter::Refusal(path, source);
    return writemessages::FormatNotWritten(std::filesystem::path(path).filename().string(),
                                           writemessages::kFormatNotWritten);
}

std::unique_ptr<TableWriter> OpenTableWriter(const std::string &path, const TableSource &source)
{
    const std::string refusal = WriteRefusal(path, source);
    if (!refusal.empty())
        throw EngineError(refusal);
    if (Extension(path) == ".DBF")
        return std::make_unique<dbase::DbaseWriter>(path, source);
    return std::make_unique<paradox::ParadoxWriter>(path, source);
}

} // namespace tabwell::data
