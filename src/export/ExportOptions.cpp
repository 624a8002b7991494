/*
 * Translates the migration choices between their enum values and the texts that export sets and
 * the command line use. Each enum has one constant table that both directions search, so a name
 * written out reads back as the same value. Encodings are numbers rather than an enum and have
 * their own pair of functions, and the separator text is only ever read. Nothing here keeps state,
 * so calls may come in any order.
 */
#include "export/ExportOptions.h"

#include "platform/Strings.h"

#include <charconv>

namespace tabwell::exporting {

namespace {

// The names a choice has in export sets and on the command line; the first entry is also the name of a
// value outside the list.
template <typename E>
struct NamedValue
{
    E value;
    // Views a string literal, so the names handed out stay valid for the whole run.
    std::string_view name;
};

// A new enumerator needs an entry here: without one NameOf would write it as "csv", and it would
// read back as Csv.
constexpr NamedValue<MigrationFormat> kMigrationFormats[] = {
    {MigrationFormat::Csv, "csv"}, {MigrationFormat::JsonLines, "jsonl"}, {MigrationFormat::Sql, "sql"}};
constexpr NamedValue<BlobPlacement> kBlobPlacements[] = {{BlobPlacement::SideFiles, "files"},
                                                         {BlobPlacement::Inline, "inline"}};
constexpr NamedValue<SqlDialect> kSqlDialects[] = {{SqlDialect::Sqlite, "sqlite"},
                                                   {SqlDialect::PostgreSql, "postgresql"}};

template <typename E, size_t N>
std::string_view NameOf(const NamedValue<E> (&names)[N], E value)
{
    for (const NamedValue<E>& entry : names) {
        if (entry.value == value)
            return entry.name;
    }
    return names[0].name;
}

// Names match without regard to ASCII case; an unknown name leaves `value` alone.
template <typename E, size_t N>
bool ValueOf(const NamedValue<E> (&names)[N], std::string_view name, E& value)
{
    for (const NamedValue<E>& entry : names) {
        if (platform::EqualsIgnoreAsciiCase(name, entry.name)) {
            value = entry.value;
            return true;
        }
    }
    return false;
}

} // namespace

std::string_view MigrationFormatName(MigrationFormat format)
{
    return NameOf(kMigrationFormats, format);
}

bool MigrationFormatFromName(std::string_view name, MigrationFormat& format)
{
    return ValueOf(kMigrationFormats, name, format);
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
    if (platform::EqualsIgnoreAsciiCase(name, "utf-8-bom") ||
        platform::EqualsIgnoreAsciiCase(name, "utf8-bom")) {
        encoding = MigrationOptions::kUtf8WithBom;
        return true;
    }
    // Parsed into a local, so a refused text leaves the caller's encoding as it was.
    int value = 0;
    const auto [end, ec] = std::from_chars(name.data(), name.data() + name.size(), value);
    // The whole text must be a positive number that fits an int: "1252" gives 1252, while "1252x",
    // "" and "0" are refused. "-1" is refused too, so kUtf8WithBom is reached only by its names.
    if (ec != std::errc() || end != name.data() + name.size() || value <= 0)
        return false;
    encoding = value;
    return true;
}

std::string_view BlobPlacementName(BlobPlacement blobs)
{
    return NameOf(kBlobPlacements, blobs);
}

bool BlobPlacementFromName(std::string_view name, BlobPlacement& blobs)
{
    return ValueOf(kBlobPlacements, name, blobs);
}

std::string_view SqlDialectName(SqlDialect dialect)
{
    return NameOf(kSqlDialects, dialect);
}

bool SqlDialectFromName(std::string_view name, SqlDialect& dialect)
{
    return ValueOf(kSqlDialects, name, dialect);
}

// Unlike the names above, the text is compared with case and blanks counting: "<tab>" gives a
// blank, not a tab.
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
