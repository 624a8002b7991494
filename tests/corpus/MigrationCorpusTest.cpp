// Every table of the shared corpus in the three migration formats, read back by Python's csv, json and
// sqlite3 modules and compared with the independent reference dumps (tests/corpus/check_migration.py).
#include "data/Table.h"
#include "export/ExportRun.h"
#include "export/FieldGrid.h"
#include "export/ProgressSink.h"
#include "support/CorpusTable.h"
#include "support/MessageRecorder.h"
#include "support/TestPaths.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sys/wait.h>

namespace tabwell::exporting {
namespace {

namespace fs = std::filesystem;

using test::CorpusTables;
using test::OpenCorpusTable;

// Runs one export of a whole table with all its fields marked. The table is opened anew on each
// call, so no run depends on the state another one left behind. A table that can't be opened comes
// back as a failed result, not as an exception or a test failure.
ExportResult Export(const fs::path& table, ExportLayout layout, MigrationFormat format, BlobPlacement blobs,
                    const std::string& destination)
{
    data::Table t;
    if (!OpenCorpusTable(t, table))
        return ExportResult{ExportStatus::Failed, {}, "open", 0, 0, 0, 0, {}};
    FieldGrid grid;
    grid.LoadFromTable(t);
    // Field rows start at 1, so row 0 is left out.
    for (int r = 1; r < grid.RowCount(); ++r)
        grid.SetCell(GridColumn::Export, r, FieldGrid::kMarked);
    ExportOptions options;
    options.destination = destination;
    options.layout = layout;
    options.fieldNames = true;
    options.migration.format = format;
    options.migration.blobs = blobs;
    test::MessageRecorder messages;
    NullProgressSink sink;
    ExportRun run(grid, t, messages, sink);
    return run.Run(options);
}

// Works in two stages. First each table is exported in four ways and the results are compared with
// one another; tables that came through are entered in a manifest. Then the Python script runs
// once over the manifest and its output is examined.
TEST(MigrationCorpus, EveryTableInEveryFormatReadsBackAndMatchesTheDumps)
{
    const fs::path root = test::CorpusDir();
    if (root.empty())
        GTEST_SKIP() << "corpus not present";
    test::TempDir dir;
    std::string manifest;
    int exported = 0;
    int n = 0;
    for (const fs::path& table : CorpusTables(root)) {
        SCOPED_TRACE(table.string());
        data::Table probe;
        if (!OpenCorpusTable(probe, table))
            continue;
        const int fields = probe.FieldCount();
        ++n;
        // The running number keeps the files of tables with the same name in different directories
        // apart.
        const std::string base = (dir / std::to_string(n)).string();
        // A table whose values the engine cannot read (a memo file that is missing) fails in the Columns
        // layout as well; the migration formats must fail the same way, and succeed wherever it succeeds.
        const ExportResult columns =
            Export(table, ExportLayout::Columns, MigrationFormat::Csv, BlobPlacement::Inline, base + ".txt");
        const ExportResult csvResult = Export(table, ExportLayout::Migration, MigrationFormat::Csv,
                                              BlobPlacement::SideFiles, base + ".csv");
        const ExportResult jsonl = Export(table, ExportLayout::Migration, MigrationFormat::JsonLines,
                                          BlobPlacement::Inline, base + ".jsonl");
        const ExportResult sql = Export(table, ExportLayout::Migration, MigrationFormat::Sql,
                                        BlobPlacement::Inline, base + ".sql");
        // The migration formats have no line limit: a table too wide for Columns exports all the same.
        const bool tooWide = columns.errorText == "Outputline will be too long. (max. 2048)";
        const bool noFields = fields == 0;
        // The Columns result is the yardstick for status, error text and record count, with two
        // exceptions: SQL must refuse a table without fields, and a table too wide for Columns
        // must still finish in each migration format.
        for (const ExportResult* r : {&csvResult, &jsonl, &sql}) {
            if (r == &sql && noFields) {
                EXPECT_EQ(r->status, ExportStatus::Failed);
                EXPECT_NE(r->errorText.find("at least one field"), std::string::npos) << r->errorText;
                continue;
            }
            if (tooWide) {
                EXPECT_EQ(r->status, ExportStatus::Finished) << r->errorText;
                continue;
            }
            EXPECT_EQ(r->status, columns.status) << r->errorText;
            if (columns.status != ExportStatus::Finished) {
                EXPECT_EQ(r->errorText, columns.errorText);
            }
            EXPECT_EQ(r->recordsWritten, columns.recordsWritten);
        }
        // Only complete sets of files reach the script. A table without fields stays in with its
        // CSV and JSON files, as its SQL export is expected to fail.
        if ((columns.status != ExportStatus::Finished && !tooWide) ||
            csvResult.status != ExportStatus::Finished || jsonl.status != ExportStatus::Finished ||
            (sql.status != ExportStatus::Finished && !noFields))
            continue;
        ++exported;
        if (fs::exists(base + ".csv.blobs")) {
            // The command changes into the directory first because sha256sum looks up the listed
            // names relative to where it runs. A digest that doesn't match gives a non-zero exit
            // status.
            const std::string check = "cd '" + base + ".csv.blobs' && sha256sum -c --quiet SHA256SUMS";
            EXPECT_EQ(std::system(check.c_str()), 0);
        }
        const fs::path relative = fs::relative(table, root);
        const fs::path dump = root / "expected" / (relative.string() + ".txt");
        // One line of nine tab-separated columns per table: relative path, record count, field
        // count, CSV, JSON Lines and SQL files, dump, table name and code page. "-" stands for the
        // SQL file and table name of a table without fields; the dump column is empty if there is
        // no dump.
        manifest += relative.string() + "\t" + std::to_string(jsonl.recordsWritten) + "\t" +
                    std::to_string(fields) + "\t" + base + ".csv\t" + base + ".jsonl\t" +
                    (noFields ? "-" : base + ".sql") + "\t" + (fs::exists(dump) ? dump.string() : "") + "\t" +
                    (noFields ? "-" : table.stem().string()) + "\t" +
                    std::to_string(probe.Source().Info().codePage) + "\n";
    }
    EXPECT_GT(exported, 60);
    test::WriteFileBytes(dir / "manifest", manifest);
    const std::string checker = (fs::path(TABWELL_SOURCE_TESTS) / "corpus/check_migration.py").string();
    // Error output goes into the same file as normal output, so a Python traceback shows up in the
    // failure message and among the problems collected below.
    const std::string command = "/usr/bin/python3 '" + checker + "' '" + (dir / "manifest").string() +
                                "' > '" + (dir / "check.out").string() + "' 2>&1";
    const int status = std::system(command.c_str());
    const std::string out = test::ReadFileBytes(dir / "check.out");
    EXPECT_EQ(status, 0) << out;
    // Every line but the notes and the last one names a problem.
    std::string problems;
    size_t start = 0;
    while (start < out.size()) {
        // Without a final newline, end is npos: substr then takes the rest of the text, and start
        // moves to the end so that the loop stops.
        const size_t end = out.find('\n', start);
        const std::string line = out.substr(start, end - start);
        if (line.rfind("note: ", 0) != 0 && line.rfind("checked ", 0) != 0)
            problems += line + "\n";
        start = end == std::string::npos ? out.size() : end + 1;
    }
    EXPECT_EQ(problems, "") << out;
    // The script must report as many tables as were exported here; otherwise a run that stopped
    // early without a complaint would pass.
    EXPECT_NE(out.find("checked " + std::to_string(exported) + " tables"), std::string::npos) << out;
    if (out.rfind("checked ") != std::string::npos)
        std::cout << out.substr(out.rfind("checked ")) << std::flush;
}

} // namespace
} // namespace tabwell::exporting
