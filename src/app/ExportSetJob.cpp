#include "app/ExportSetJob.h"

#include "app/ExportSetFile.h"
#include "data/Table.h"
#include "platform/Error.h"
#include "platform/Messages.h"
#include "platform/Strings.h"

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

// The entry the window's source file list selects for a name: the list shows the tables (*.DB, *.DBF) of
// the folder and matches the name without regard to case, so "KEYED.DB" finds keyed.db. A file of exactly
// that name comes first; of several that differ in case only, the first in name order.
std::string FindListed(const fs::path& dir, const std::string& name)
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
        if (platform::EqualsIgnoreAsciiCase(entry, name) && listed(it->path()) &&
            (found.empty() || entry < found))
            found = entry;
    }
    return found;
}

// What a directory list answers for a directory it cannot show.
fs::path CheckedDirectory(const std::string& directory)
{
    std::error_code ec;
    const fs::path dir = fs::absolute(directory, ec);
    if (ec || !fs::is_directory(dir, ec))
        throw IoError(platform::messages::IoErrorAt(kPathNotFound, directory), directory);
    return dir.lexically_normal();
}

// The table the source lists select for the set, as its full path: a bare name is looked for in the set's
// source directory, or the current one when the set names none.
std::string SelectedTable(const ExportChoices& choices)
{
    fs::path dir =
        choices.sourceDirectory.empty() ? CurrentDirectory() : CheckedDirectory(choices.sourceDirectory);
    if (choices.sourceFile.empty())
        return {};
    const fs::path file(choices.sourceFile);
    if (file.has_parent_path())
        dir = fs::absolute(file.parent_path());
    const std::string found = FindListed(dir, file.filename().string());
    if (found.empty())
        throw IoError(platform::messages::InvalidFileName(choices.sourceFile), choices.sourceFile);
    return (dir / found).string();
}

} // namespace

ExportSetJob LoadExportSetForRun(const std::string& path)
{
    const ExportSetFile file(path);
    ExportChoices choices = file.Read();

    ExportSetJob job;
    job.tablePath = SelectedTable(choices);
    file.CheckFieldCount(choices);
    // The destination directory list refuses a directory it cannot show, as the window's does.
    if (!choices.exportDirectory.empty())
        CheckedDirectory(choices.exportDirectory);
    if (job.tablePath.empty())
        throw Error("The export set names no table: " + path);
    job.indexName = choices.indexName;
    job.range = choices.range;
    job.grid = std::move(choices.grid);
    job.options.destination = choices.destination;
    job.options.layout = choices.columns ? exporting::ExportLayout::Columns
                         : choices.lines ? exporting::ExportLayout::Lines
                                         : exporting::ExportLayout::None;
    job.options.separator = choices.separator;
    job.options.fieldNames = choices.fieldNames;
    if (choices.migration) {
        job.options.layout = exporting::ExportLayout::Migration;
        job.options.migration = *choices.migration;
    }
    job.codePage = choices.codePage;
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
    run.applyExportRange = [&job](data::Table& t) { filter::ApplyExportRange(t, job.range); };
    run.cancelExportRange = [](data::Table& t) { t.CancelRange(); };
    return run.Run(job.options);
}

} // namespace tabwell::app
