/*
 * Gives the dBASE tests their ways to open a table and to look at it. Tables come either from
 * fixture files or from BuildDbf, whose bytes go to OpenBytes; ReadValue and TextOf then work on
 * both alike, taking a record number and a field name. A table in memory reads from the caller's
 * string, which therefore has to live at least as long as the table.
 */
#pragma once

#include "data/dbase/DbaseTable.h"
#include "data/TableSource.h"
#include "platform/FormatSettings.h"
#include "support/TestPaths.h"

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

namespace tabwell::test {

// Opens by path, so companion memo files next to the fixture can be found, which OpenBytes rules
// out.
inline std::unique_ptr<data::TableSource> OpenFixture(const std::string& name, data::OpenOptions options = {})
{
    return data::dbase::OpenDbaseTable(FixturePath("dbase/" + name).string(), options);
}

// The comparison is exact, including case, and an unknown name gives -1. ReadValue and TextOf pass
// the index on without checking it, so their field names must exist.
inline int FieldIndex(const data::TableSource& table, const std::string& name)
{
    const auto& fields = table.Fields();
    for (size_t i = 0; i < fields.size(); ++i) {
        if (fields[i].name == name)
            return static_cast<int>(i);
    }
    return -1;
}

inline data::Value ReadValue(data::TableSource& table, uint32_t record, const std::string& field)
{
    data::Value value;
    table.Read(table.Record(record), FieldIndex(table, field), value);
    return value;
}

// The text form as the export writes it, with the German settings.
inline std::string TextOf(data::TableSource& table, uint32_t record, const std::string& field)
{
    // AppendText adds to what the string already holds, so it has to start out empty.
    std::string out;
    table.AppendText(table.Record(record), FieldIndex(table, field), platform::FormatSettings::German(), out);
    return out;
}

// A dBASE III table in memory: 32-byte header, descriptors, 0x0D, then the records as given (each with its
// flag byte). Fields are {name, type, length, decimals}.
struct MemoryField
{
    std::string name;
    char type;
    // Only the low byte reaches the descriptor. For a character field wider than 255, pass the
    // high byte in decimals and the real record length to BuildDbf.
    int length;
    int decimals = 0;
};

// A negative headerCount or recordLength means "work it out from the arguments"; other values are
// written as given, so a test can make the header disagree with the data. One C(3) field and two
// records give a header of 65 bytes, a record length of 4 and a count of 2. Records are appended
// as they are, neither padded nor checked, and no end mark follows.
inline std::string BuildDbf(const std::vector<MemoryField>& fields, const std::vector<std::string>& records,
                            int version = 0x03, int languageDriver = 0, int headerCount = -1,
                            int recordLength = -1)
{
    std::string header(32, '\0');
    // Starts at 1 for the flag byte in front of each record.
    int length = 1;
    for (const auto& f : fields)
        length += f.length;
    if (recordLength < 0)
        recordLength = length;
    int headerLength = 32 + 32 * static_cast<int>(fields.size()) + 1;
    int count = headerCount < 0 ? static_cast<int>(records.size()) : headerCount;
    header[0] = static_cast<char>(version);
    // Numbers in the header are little-endian: a count of 70000, or 0x11170, is stored as 70 11 01
    // 00.
    header[4] = static_cast<char>(count & 0xFF);
    header[5] = static_cast<char>((count >> 8) & 0xFF);
    header[6] = static_cast<char>((count >> 16) & 0xFF);
    header[7] = static_cast<char>((count >> 24) & 0xFF);
    header[8] = static_cast<char>(headerLength & 0xFF);
    header[9] = static_cast<char>(headerLength >> 8);
    header[10] = static_cast<char>(recordLength & 0xFF);
    header[11] = static_cast<char>(recordLength >> 8);
    header[29] = static_cast<char>(languageDriver);
    std::string out = header;
    for (const auto& f : fields) {
        std::string d(32, '\0');
        // Replaces as many bytes as the name has, so the descriptor stays 32 bytes long. A name of
        // up to 10 characters keeps a closing NUL before the type byte.
        d.replace(0, f.name.size(), f.name);
        d[11] = f.type;
        d[16] = static_cast<char>(f.length & 0xFF);
        d[17] = static_cast<char>(f.decimals);
        out += d;
    }
    out += '\x0d';
    for (const auto& r : records)
        out += r;
    return out;
}

// A table over bytes in memory, without companion files.
inline std::unique_ptr<data::TableSource> OpenBytes(const std::string& bytes, data::OpenOptions options = {})
{
    data::ByteView file(reinterpret_cast<const uint8_t*>(bytes.data()), bytes.size(), "memory.dbf");
    return std::make_unique<data::dbase::DbaseTable>(file, nullptr, options);
}

} // namespace tabwell::test
