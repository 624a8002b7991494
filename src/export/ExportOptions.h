#pragma once

#include <string>
#include <string_view>

namespace tabwell::exporting {

enum class ExportLayout
{
    None,      // neither layout chosen: the file stays empty
    Columns,   // one record per line, the values joined by the separator
    Lines,     // one value per line
    Migration, // one of the migration formats of ExportOptions::migration
};

enum class MigrationFormat
{
    Csv,       // RFC 4180
    JsonLines, // one JSON object per record
    Sql,       // CREATE TABLE and INSERT statements
};

enum class SqlDialect
{
    Sqlite,
    PostgreSql,
};

enum class BlobPlacement
{
    SideFiles, // one file a value in a folder beside the output
    Inline,    // base64 in the cell (SQL always writes blob literals)
};

// The choices of a migration export (CSV, JSON Lines, SQL).
struct MigrationOptions
{
    MigrationFormat format = MigrationFormat::Csv;
    std::string separator = ","; // CSV: "," ";" "<TAB>" as for Columns
    bool header = true;          // CSV: a first line of field names
    bool crlf = true;            // CSV: CR LF after every line; false: LF
    // Output code page of CSV and SQL: 0 UTF-8, kUtf8WithBom UTF-8 after a byte-order mark, otherwise a code
    // page number. JSON Lines are always UTF-8.
    int encoding = 0;
    BlobPlacement blobs = BlobPlacement::SideFiles;
    SqlDialect dialect = SqlDialect::Sqlite;

    static constexpr int kUtf8WithBom = -1;
};

// The choices of one export besides the field grid and the key range.
struct ExportOptions
{
    std::string destination; // created anew
    ExportLayout layout = ExportLayout::Columns;
    std::string separator = ";"; // the separator combo's text (SeparatorByte)
    bool fieldNames = false;     // Columns only: a first line of field names
    MigrationOptions migration;  // layout Migration only
    // The export set the choices came from, when one is run: like the table's own files, never a
    // destination.
    std::string exportSetPath;
};

// The names the command line and export sets give the migration choices ("csv", "utf-8-bom", "postgresql").
std::string_view MigrationFormatName(MigrationFormat format);
bool MigrationFormatFromName(std::string_view name, MigrationFormat& format);
std::string MigrationEncodingName(int encoding);
bool MigrationEncodingFromName(std::string_view name, int& encoding);
std::string_view BlobPlacementName(BlobPlacement blobs);
bool BlobPlacementFromName(std::string_view name, BlobPlacement& blobs);
std::string_view SqlDialectName(SqlDialect dialect);
bool SqlDialectFromName(std::string_view name, SqlDialect& dialect);

// The byte a separator text stands for: "," ";" "<TAB>" exactly as written; anything else is a blank.
char SeparatorByte(std::string_view comboText);

} // namespace tabwell::exporting
