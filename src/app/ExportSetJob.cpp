#include "app/ExportSetJob.h"

#include "app/ExportRange.h"
#include "app/ExportSetFile.h"
#include "app/ExportSetTarget.h"
#include "app/ProfileKeys.h"
#include "data/Table.h"
#include "platform/CodePage.h"
#include "platform/Error.h"
#include "platform/IniFile.h"
#include "platform/Messages.h"
#include "platform/Strings.h"

#include <charconv>
#include <filesystem>
#include <system_error>

namespace fs = std::filesystem;

namespace tabwell::app {

namespace {

// DOS error 3, path not found: what a directory list answers for a directory it cannot show.
constexpr int kPathNotFound = 3;

fs::path CurrentDirectory()
{
    std::error_code ec;
    fs::path dir = fs::current_path(ec);
    return ec ? fs::path(".") : dir;
}

// The main window without widgets: the list controls check their paths as the desktop ones do, the table
// is not opened (the run opens it), and the grid is the set's own.
class HeadlessWindow : public ExportSetTarget
{
public:
    HeadlessWindow() : m_sourceDir(CurrentDirectory()), m_fileDir(m_sourceDir), m_saveDir(m_sourceDir), m_exportDir(m_sourceDir)
    {
    }

    std::string SourceDirectory() const override { return m_sourceDir.string(); }
    void SetSourceDirectory(const std::string& directory) override
    {
        m_sourceDir = CheckedDirectory(directory);
        m_fileDir = m_sourceDir;
        m_selected.clear();
    }
    std::string SelectedSourceFile() const override
    {
        return m_selected.empty() ? std::string() : (m_fileDir / m_selected).string();
    }
    void SelectSourceFile(const std::string& path) override
    {
        const fs::path file(path);
        const fs::path dir = file.has_parent_path() ? fs::absolute(file.parent_path()) : m_fileDir;
        const std::string found = FindListed(dir, file.filename().string());
        if (found.empty())
            throw IoError(platform::messages::InvalidFileName(path), path);
        m_fileDir = dir;
        m_selected = found;
    }
    std::string SaveDirectory() const override { return m_saveDir.string(); }
    void SetSaveDirectory(const std::string& directory) override { m_saveDir = CheckedDirectory(directory); }

    bool ColumnsChecked() const override { return m_columns; }
    void SetColumns(bool checked) override
    {
        m_columns = checked;
        if (checked)
            m_lines = false;
    }
    bool LinesChecked() const override { return m_lines; }
    void SetLines(bool checked) override
    {
        m_lines = checked;
        if (checked)
            m_columns = false;
    }
    void UpdateFormatControls() override {}
    std::string Separator() const override { return m_separator; }
    void SetSeparator(const std::string& text) override { m_separator = text; }
    int ExportFileFilter() const override { return m_filter; }
    void SetExportFileFilter(int position) override { m_filter = position; }
    std::string ExportFileMask() const override { return m_mask; }
    void SetExportFileMask(const std::string& mask) override { m_mask = mask; }
    std::string ExportDirectory() const override { return m_exportDir.string(); }
    void SetExportDirectory(const std::string& directory) override { m_exportDir = CheckedDirectory(directory); }
    std::string Destination() const override { return m_destination; }
    void SetDestination(const std::string& text) override { m_destination = text; }
    bool FieldNamesChecked() const override { return m_fieldNames; }
    void SetFieldNames(bool checked) override { m_fieldNames = checked; }

    std::string Description() const override { return m_description; }
    void SetDescription(const std::string& text) override { m_description = text; }
    void ResetExportSet() override
    {
        m_name = ExportSetFile::kNoName;
        m_columns = true;
        m_lines = false;
        m_separator = ";";
        m_description.clear();
        m_grid.ClearFieldList();
        m_indexName.clear();
        m_range = RangeTexts{};
        m_rangeActive = false;
    }
    void DirListChange() override { m_grid.ClearFieldList(); }
    // The window fills the grid from the table here; the stored rows replace it right after.
    void FileListChange() override {}
    void ClearExportFileSelection() override {}
    std::string ExportSetName() const override { return m_name; }
    void SetExportSetName(const std::string& name) override { m_name = name; }
    void ClearFieldList() override { m_grid.ClearFieldList(); }
    exporting::FieldGrid& Grid() override { return m_grid; }
    const exporting::FieldGrid& Grid() const override { return m_grid; }
    std::string IndexName() const override { return m_indexName; }
    void SetIndexName(const std::string& name) override { m_indexName = name; }
    RangeTexts Range() const override { return m_range; }
    void SetRange(const RangeTexts& range) override { m_range = range; }
    bool RangeActive() const override { return m_rangeActive; }
    void SetRangeActive(bool active) override { m_rangeActive = active; }

private:
    // The entry the window's source file list selects for a name: the list shows the tables (*.DB, *.DBF)
    // of the folder and matches the name without regard to case, so "KEYED.DB" finds keyed.db. A file of
    // exactly that name comes first; of several that differ in case only, the first in name order.
    static std::string FindListed(const fs::path& dir, const std::string& name)
    {
        auto listed = [](const fs::path& p) {
            const std::string extension = platform::UpperAscii(p.extension().string());
            std::error_code ec;
            return (extension == ".DB" || extension == ".DBF") && fs::is_regular_file(p, ec);
        };
        if (listed(dir / name))
            return name;
        std::string found;
        std::error_code ec;
        for (fs::directory_iterator it(dir, ec), end; !ec && it != end; it.increment(ec)) {
            const std::string entry = it->path().filename().string();
            if (platform::EqualsIgnoreAsciiCase(entry, name) && listed(it->path()) && (found.empty() || entry < found))
                found = entry;
        }
        return found;
    }

    static fs::path CheckedDirectory(const std::string& directory)
    {
        std::error_code ec;
        const fs::path dir = fs::absolute(directory, ec);
        if (ec || !fs::is_directory(dir, ec))
            throw IoError(platform::messages::IoErrorAt(kPathNotFound, directory), directory);
        return dir.lexically_normal();
    }

    fs::path m_sourceDir;
    fs::path m_fileDir;
    std::string m_selected;
    fs::path m_saveDir;
    fs::path m_exportDir;
    bool m_columns = true;
    bool m_lines = false;
    std::string m_separator = ";";
    int m_filter = 0;
    std::string m_mask = "*.TXT";
    std::string m_destination;
    bool m_fieldNames = false;
    std::string m_description;
    std::string m_name = ExportSetFile::kNoName;
    exporting::FieldGrid m_grid;
    std::string m_indexName;
    RangeTexts m_range;
    bool m_rangeActive = false;

public:
    std::optional<exporting::MigrationOptions> Migration() const override { return m_migration; }
    void SetMigration(const std::optional<exporting::MigrationOptions>& migration) override
    {
        m_migration = migration;
    }

private:
    std::optional<exporting::MigrationOptions> m_migration;
};

} // namespace

ExportSetJob LoadExportSetForRun(const std::string& path)
{
    HeadlessWindow window;
    window.ResetExportSet();
    const std::string name = fs::path(path).filename().string();
    ExportSetFile(path).Apply(window, name);

    ExportSetJob job;
    job.tablePath = window.SelectedSourceFile();
    if (job.tablePath.empty())
        throw Error("The export set names no table: " + path);
    job.indexName = window.IndexName();
    job.range = window.Range();
    job.rangeActive = window.RangeActive();
    job.grid = window.Grid();
    job.options.destination = window.Destination();
    job.options.layout = window.ColumnsChecked() ? exporting::ExportLayout::Columns
                         : window.LinesChecked() ? exporting::ExportLayout::Lines
                                                 : exporting::ExportLayout::None;
    job.options.separator = window.Separator();
    job.options.fieldNames = window.FieldNamesChecked();
    if (const std::optional<exporting::MigrationOptions> migration = window.Migration()) {
        job.options.layout = exporting::ExportLayout::Migration;
        job.options.migration = *migration;
        job.options.migration.header = window.FieldNamesChecked();
    }
    // A number the program knows is taken; anything else leaves the code page to the table.
    const std::string codePage = platform::IniFile(path).ReadString(keys::kSettings, keys::kCodePage, "");
    int number = 0;
    const auto [end, ec] = std::from_chars(codePage.data(), codePage.data() + codePage.size(), number);
    if (ec == std::errc() && end == codePage.data() + codePage.size() && platform::CodePage::Find(number))
        job.codePage = number;
    return job;
}

exporting::ExportResult RunExportSet(const std::string& path, const std::string& outputOverride,
                                     platform::MessageService& messages, exporting::ProgressSink& progress,
                                     const data::SourceOpener& opener)
{
    ExportSetJob job = LoadExportSetForRun(path);
    if (!outputOverride.empty())
        job.options.destination = outputOverride;
    if (job.options.destination.empty())
        throw Error("The export set " + path + " names no destination: its key ExportFile is empty");
    job.options.exportSetPath = path;

    data::Table table;
    table.SetTableName(job.tablePath);
    if (opener)
        table.SetSourceOpener(opener);
    data::OpenOptions open;
    open.codePageOverride = job.codePage;
    table.SetOptions(open);
    table.Open();
    table.SetIndexName(job.indexName);

    exporting::ExportRun run(job.grid, table, messages, progress);
    run.applyExportRange = [&job](data::Table& t) { ApplyExportRange(t, job.range, job.rangeActive); };
    run.cancelExportRange = [](data::Table& t) { t.CancelRange(); };
    return run.Run(job.options);
}

} // namespace tabwell::app
