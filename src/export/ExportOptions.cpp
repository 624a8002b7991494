#include "export/ExportOptions.h"

#include "platform/Strings.h"

#include <charconv>

namespace tabwell::exporting {

std::string_view MigrationFormatName(MigrationFormat format)
{
    switch (format) {
    case MigrationFormat::Csv: return "csv";
    case MigrationFormat::JsonLines: return "jsonl";
    case MigrationFormat::Sql: return "sql";
    }
    return "csv";
}

bool MigrationFormatFromName(std::string_view name, MigrationFormat& format)
{
    for (MigrationFormat f : {MigrationFormat::Csv, MigrationFormat::JsonLines, MigrationFormat::Sql}) {
        if (platform::EqualsIgnoreAsciiCase(name, MigrationFormatName(f))) {
            format = f;
            return true;
        }
    }
    return false;
}

std::string MigrationEncodingName(int encoding)
{
    if (encoding == 0)
        return "utf-8";
    if (encoding == MigrationOptions::kUtf8WithBom)
        return "utf-8-bom";
    return std::to_string(encoding);
}

bool MigrationEncodingFromName(std::string_view name, int& encoding)
{
    if (platform::EqualsIgnoreAsciiCase(name, "utf-8") || platform::EqualsIgnoreAsciiCase(name, "utf8")) {
        encoding = 0;
        return true;
    }
    if (platform::EqualsIgnoreAsciiCase(name, "utf-8-bom") || platform::EqualsIgnoreAsciiCase(name, "utf8-bom")) {
        encoding = MigrationOptions::kUtf8WithBom;
        return true;
    }
    int value = 0;
    const auto [end, ec] = std::from_chars(name.data(), name.data() + name.size(), value);
    if (ec != std::errc() || end != name.data() + name.size() || value <= 0)
        return false;
    encoding = value;
    return true;
}

std::string_view BlobPlacementName(BlobPlacement blobs)
{
    return blobs == BlobPlacement::Inline ? "inline" : "files";
}

bool BlobPlacementFromName(std::string_view name, BlobPlacement& blobs)
{
    if (platform::EqualsIgnoreAsciiCase(name, "files"))
        blobs = BlobPlacement::SideFiles;
    else if (platform::EqualsIgnoreAsciiCase(name, "inline"))
        blobs = BlobPlacement::Inline;
    else
        return false;
    return true;
}

std::string_view SqlDialectName(SqlDialect dialect)
{
    return dialect == SqlDialect::PostgreSql ? "postgresql" : "sqlite";
}

bool SqlDialectFromName(std::string_view name, SqlDialect& dialect)
{
    if (platform::EqualsIgnoreAsciiCase(name, "sqlite"))
        dialect = SqlDialect::Sqlite;
    else if (platform::EqualsIgnoreAsciiCase(name, "postgresql"))
        dialect = SqlDialect::PostgreSql;
    else
        return false;
    return true;
}

char SeparatorByte(std::string_view comboText)
{
    if (comboText == ",")
        return ',';
    if (comboText == ";")
        return ';';
    if (comboText == "<TAB>")
        return '\t';
    return ' ';
}

} // namespace tabwell::exporting
