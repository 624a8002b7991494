#include "app/ExportSetFile.h"

#include "app/ProfileKeys.h"
#include "app/SettingsFile.h"
#include "export/FieldGrid.h"
#include "platform/CodePage.h"
#include "platform/Convert.h"
#include "platform/Error.h"
#include "platform/IniFile.h"
#include "platform/Strings.h"

#include <charconv>
#include <fstream>
#include <string>

namespace tabwell::app {

using exporting::GridColumn;

namespace {

std::string RowKey(const char* prefix, int row)
{
    return prefix + std::to_string(row);
}

std::string TooManyRowsMessage(const std::string& path, int rows)
{
    return std::string("Invalid value ") + std::to_string(rows) + " of key \"" + keys::kFields + "\" in " +
           path + ": an export set holds at most " + std::to_string(exporting::FieldGrid::kMaxFieldRows) +
           " field rows";
}

// A migration set stores its choice in keys of its own and Columns for the layout, which is what a reader
// that knows no migration format falls back to. Any other set drops keys an earlier save may have left.
void WriteMigrationKeys(platform::IniFile& ini, const ExportChoices& choices)
{
    using namespace keys;
    const std::optional<exporting::MigrationOptions>& migration = choices.migration;
    if (!migration) {
        for (const char* key :
             {kMigrationFormat, kMigrationSeparator, kMigrationEncoding, kMigrationBlobs, kSqlDialect})
            ini.DeleteKey(kSettings, key);
        return;
    }
    ini.WriteBool(kSettings, kColumns, true);
    ini.WriteBool(kSettings, kLines, false);
    ini.WriteString(kSettings, kMigrationFormat, exporting::MigrationFormatName(migration->format));
    ini.WriteString(kSettings, kMigrationSeparator, migration->separator);
    ini.WriteString(kSettings, kMigrationEncoding, exporting::MigrationEncodingName(migration->encoding));
    ini.WriteString(kSettings, kMigrationBlobs, exporting::BlobPlacementName(migration->blobs));
    ini.WriteString(kSettings, kSqlDialect, exporting::SqlDialectName(migration->dialect));
}

// A set without a known MigrationFormat is a Columns or Lines set; unknown option texts take the defaults.
// Call it after the layout keys: the header line follows "FieldNames".
std::optional<exporting::MigrationOptions> ReadMigrationKeys(const platform::IniFile& ini, bool fieldNames)
{
    using namespace keys;
    exporting::MigrationOptions migration;
    if (!exporting::MigrationFormatFromName(ini.ReadString(kSettings, kMigrationFormat, ""),
                                            migration.format))
        return std::nullopt;
    migration.separator = ini.ReadString(kSettings, kMigrationSeparator, migration.separator);
    exporting::MigrationEncodingFromName(ini.ReadString(kSettings, kMigrationEncoding, "utf-8"),
                                         migration.encoding);
    exporting::BlobPlacementFromName(ini.ReadString(kSettings, kMigrationBlobs, "files"), migration.blobs);
    exporting::SqlDialectFromName(ini.ReadString(kSettings, kSqlDialect, "sqlite"), migration.dialect);
    migration.header = fieldNames;
    return migration;
}

// A number the program knows is taken; anything else leaves the code page to the table (0).
int ReadCodePage(const platform::IniFile& ini)
{
    const std::string text = ini.ReadString(keys::kSettings, keys::kCodePage, "");
    int number = 0;
    const auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), number);
    if (ec == std::errc() && end == text.data() + text.size() && platform::CodePage::Find(number))
        return number;
    return 0;
}

} // namespace

ExportSetFile::ExportSetFile(std::string path) : m_path(std::move(path)) {}

void ExportSetFile::Write(const ExportChoices& choices) const
{
    using namespace keys;
    // Every key is written into the text in memory, each with the effect it has on the file, and the file
    // is replaced once at the end: a save that fails on the way (a Size cell that is no number, a full
    // disk) leaves the set that was there whole.
    platform::IniFile ini(m_path);
    ini.Hold();

    ini.WriteString(kSettings, kDescription, choices.description);
    ini.WriteString(kSettings, kSourcePath, choices.sourceDirectory);
    ini.WriteString(kSettings, kFileName, choices.sourceFile);

    // The whole section is written anew, so no row key of an older, longer field list survives.
    ini.EraseSection(kTableFields);
    const exporting::FieldGrid& grid = choices.grid;
    int count = 0;
    for (int r = 1; r < grid.RowCount(); ++r) {
        const std::string& name = grid.Cell(GridColumn::Fieldname, r);
        if (name.empty())
            continue;
        ++count;
        ini.WriteString(kTableFields, RowKey(kFieldPrefix, r), name);
        ini.WriteString(kTableFields, RowKey(kSelectionPrefix, r), grid.Cell(GridColumn::Export, r));
        ini.WriteString(kTableFields, RowKey(kTypePrefix, r), grid.Cell(GridColumn::Type, r));
        // The Size column's "##" editor may leave a blank beside the digits; the export reads the cell the
        // same trimmed way.
        const int64_t size = platform::TextToInteger(platform::TrimBlanks(grid.Cell(GridColumn::Size, r)));
        ini.WriteInteger(kTableFields, RowKey(kSizePrefix, r), size);
    }
    ini.WriteInteger(kSettings, kFields, count);

    WriteLayoutKeys(ini, choices);
    WriteMigrationKeys(ini, choices);
    ini.WriteString(kSettings, kIndexName, choices.indexName);
    ini.WriteString(kSettings, kRangeBegin1, choices.range.begin1);
    ini.WriteString(kSettings, kRangeBegin2, choices.range.begin2);
    ini.WriteString(kSettings, kRangeEnd1, choices.range.end1);
    ini.WriteString(kSettings, kRangeEnd2, choices.range.end2);
    ini.WriteBool(kSettings, kRangeActive, choices.range.active);
    ini.Commit();
}

ExportChoices ExportSetFile::Read() const
{
    using namespace keys;
    // Read once; the keys are then taken from the text in memory.
    platform::IniFile ini(m_path);
    ini.Hold();

    ExportChoices choices;
    choices.description = ini.ReadString(kSettings, kDescription, "");
    choices.sourceDirectory = ini.ReadString(kSettings, kSourcePath, "");
    choices.sourceFile = ini.ReadString(kSettings, kFileName, "");

    // The count decides how many rows are made and looked up, so one that no grid can have makes no row;
    // the opening refuses it (CheckFieldCount) instead of building millions of "?" rows.
    choices.fieldCount = ini.ReadInteger(kSettings, kFields, 0);
    exporting::FieldGrid& grid = choices.grid;
    const int rows = choices.fieldCount <= exporting::FieldGrid::kMaxFieldRows ? choices.fieldCount : 0;
    for (int r = 1; r <= rows; ++r) {
        if (r >= grid.RowCount())
            grid.SetRowCount(grid.RowCount() + 1);
        grid.SetCell(GridColumn::Export, r, ini.ReadString(kTableFields, RowKey(kSelectionPrefix, r), ""));
        grid.SetCell(GridColumn::Fieldname, r, ini.ReadString(kTableFields, RowKey(kFieldPrefix, r), "?"));
        grid.SetCell(GridColumn::Type, r, ini.ReadString(kTableFields, RowKey(kTypePrefix, r), "?"));
        grid.SetCell(GridColumn::Size, r,
                     std::to_string(ini.ReadInteger(kTableFields, RowKey(kSizePrefix, r), 0)));
    }

    ReadLayoutKeys(ini, choices);
    choices.migration = ReadMigrationKeys(ini, choices.fieldNames);
    choices.indexName = ini.ReadString(kSettings, kIndexName, "");
    filter::ExportRange& range = choices.range;
    range.begin1 = ini.ReadString(kSettings, kRangeBegin1, "");
    range.begin2 = ini.ReadString(kSettings, kRangeBegin2, "");
    range.end1 = ini.ReadString(kSettings, kRangeEnd1, "");
    range.end2 = ini.ReadString(kSettings, kRangeEnd2, "");
    // Stored bounds always take part, whatever the flag said.
    range.active = ini.ReadBool(kSettings, kRangeActive, false) || range.AnyNonEmpty();
    choices.codePage = ReadCodePage(ini);
    return choices;
}

void ExportSetFile::CheckFieldCount(const ExportChoices& choices) const
{
    if (choices.fieldCount > exporting::FieldGrid::kMaxFieldRows)
        throw Error(TooManyRowsMessage(m_path, choices.fieldCount));
}

std::string ExportSetFile::PathFor(std::string_view directory, std::string_view name)
{
    std::string path = platform::AddPathSeparator(directory, std::string::npos);
    path.append(name);
    return path;
}

bool ExportSetFile::AcceptsName(std::string_view name)
{
    return !name.empty() && name.find('*') == std::string_view::npos && name != kNoName;
}

bool ExportSetFile::IsExportSetPath(std::string_view path)
{
    constexpr std::string_view kExtension = ".EXP";
    return path.size() >= kExtension.size() &&
           platform::EqualsIgnoreAsciiCase(path.substr(path.size() - kExtension.size()), kExtension);
}

bool ExportSetFile::StartsLikeExportSet(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    if (!in)
        return false;
    // The start is enough: a set's first section comes after a few comment lines at most.
    std::string head(4096, '\0');
    in.read(head.data(), static_cast<std::streamsize>(head.size()));
    head.resize(static_cast<size_t>(in.gcount()));
    std::string_view text(head);
    if (text.starts_with("\xEF\xBB\xBF"))
        text.remove_prefix(3);
    while (!text.empty()) {
        const size_t end = text.find('\n');
        std::string_view line = text.substr(0, end);
        text = end == std::string_view::npos ? std::string_view() : text.substr(end + 1);
        while (!line.empty() && (line.front() == ' ' || line.front() == '\t'))
            line.remove_prefix(1);
        while (!line.empty() && (line.back() == ' ' || line.back() == '\t' || line.back() == '\r'))
            line.remove_suffix(1);
        if (line.empty() || line.front() == ';')
            continue;
        if (line.size() < 2 || line.front() != '[' || line.back() != ']')
            return false;
        line = line.substr(1, line.size() - 2);
        while (!line.empty() && (line.front() == ' ' || line.front() == '\t'))
            line.remove_prefix(1);
        while (!line.empty() && (line.back() == ' ' || line.back() == '\t'))
            line.remove_suffix(1);
        return platform::EqualsIgnoreAsciiCase(line, keys::kSettings);
    }
    return false;
}

std::string CanNotSaveMessage(std::string_view path)
{
    std::string text = "Can not save ";
    text.append(path);
    return text;
}

} // namespace tabwell::app
