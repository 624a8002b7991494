// tabwell-export --format csv|jsonl|sql run as a process over the committed fixtures.
#include "cli/CliRun.h"
#include "data/Table.h"
#include "export/ExportRun.h"
#include "export/FieldGrid.h"
#include "export/ProgressSink.h"
#include "support/MessageRecorder.h"
#include "support/TestPaths.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <sys/wait.h>

namespace tabwell {
namespace {

using test::Fixture;
using test::RunCli;
using Outcome = test::CliOutcome;

// The command line and the core give the same bytes for the same choices, in every format and dialect.
TEST(MigrationCli, SameBytesAsTheExportRun)
{
    // A case is the same choice written twice: as command-line words and as the MigrationOptions
    // they must amount to.
    struct Case
    {
        std::vector<std::string> args;
        exporting::MigrationOptions options;
    };
    // Only what differs from a default-made MigrationOptions is set. The format is not, so this
    // case and the one with empty options count on CSV being the default.
    exporting::MigrationOptions csvSemicolon;
    csvSemicolon.separator = ";";
    csvSemicolon.crlf = false;
    csvSemicolon.header = false;
    exporting::MigrationOptions jsonl;
    jsonl.format = exporting::MigrationFormat::JsonLines;
    exporting::MigrationOptions postgres;
    postgres.format = exporting::MigrationFormat::Sql;
    postgres.dialect = exporting::SqlDialect::PostgreSql;
    const Case cases[] = {
        {{"--format", "csv"}, {}},
        {{"--format=csv", "--separator", ";", "--line-end", "lf", "--no-header"}, csvSemicolon},
        {{"--format", "jsonl"}, jsonl},
        {{"--format", "sql", "--sql-dialect", "postgresql"}, postgres},
    };
    for (const char* fixture : {"dbase/migrate.dbf", "dbase/vfp1252.dbf", "paradox/keyed.db"}) {
        for (const Case& c : cases) {
            // A fresh folder, table and grid for each of the 3 x 4 pairs keeps one run's files and
            // record position from reaching the next.
            test::TempDir dir;
            data::Table table;
            table.SetTableName(Fixture(fixture));
            table.Open();
            exporting::FieldGrid grid;
            grid.LoadFromTable(table);
            // Row 0 is passed over. Marking each row from 1 on exports all the fields, to match
            // the command line below, which gets no --fields.
            for (int r = 1; r < grid.RowCount(); ++r)
                grid.SetCell(exporting::GridColumn::Export, r, exporting::FieldGrid::kMarked);
            exporting::ExportOptions options;
            options.destination = (dir / "core.out").string();
            options.layout = exporting::ExportLayout::Migration;
            options.migration = c.options;
            test::MessageRecorder messages;
            exporting::NullProgressSink sink;
            exporting::ExportRun run(grid, table, messages, sink);
            // ASSERT leaves the test at once, because an export that did not finish gives no
            // core.out worth comparing.
            ASSERT_EQ(run.Run(options).status, exporting::ExportStatus::Finished);

            std::vector<std::string> args = {Fixture(fixture), "-o", (dir / "cli.out").string()};
            args.insert(args.end(), c.args.begin(), c.args.end());
            const Outcome o = RunCli(args);
            EXPECT_EQ(o.status, 0) << o.err;
            // Whole files are compared, so line ends, header and encoding count as much as values.
            // The second word names the case on failure; for the semicolon case that is
            // --separator.
            EXPECT_EQ(test::ReadFileBytes(dir / "cli.out"), test::ReadFileBytes(options.destination))
                << fixture << " " << c.args[1];
        }
    }
}

TEST(MigrationCli, RefusedCombinationsAreOneLineAndAUsageStatus)
{
    // Each row needs at least two words, since the second is the failure text below.
    const std::vector<std::vector<std::string>> refused = {
        {"--format", "csv", "--layout", "lines"},
        {"--format", "columns", "--layout", "lines"},
        {"--format", "xml"},
        {"--sql-dialect", "postgresql"}, // without --format sql
        {"--format", "lines", "--blobs", "inline"},
        {"--format", "jsonl", "--encoding", "1252"},
        {"--format", "sql", "--separator", ";"},
        {"--format", "csv", "--encoding", "utf-16"},
        {"--format", "csv", "--line-end", "cr"},
    };
    for (const auto& extra : refused) {
        std::vector<std::string> args = {Fixture("paradox/keyed.db")};
        args.insert(args.end(), extra.begin(), extra.end());
        const Outcome o = RunCli(args);
        // Status 2 stands for a refused command line; the export turned down for its binary fields
        // in the next test ends with 1.
        EXPECT_EQ(o.status, 2) << extra[1];
        EXPECT_EQ(o.err.rfind("tabwell-export: ", 0), 0u) << o.err;
        // The first line break being the last character means exactly one line. An empty text
        // would pass too, as npos equals size() - 1 for size 0, so the prefix check above is
        // needed as well.
        EXPECT_EQ(o.err.find('\n'), o.err.size() - 1) << o.err;
        EXPECT_EQ(o.out, "");
    }
    // A word an option does not take is named with the words it does take; the words go in any case.
    const std::vector<std::pair<std::vector<std::string>, std::string>> words = {
        {{"--format", "csv", "--line-end", "cr"}, "--line-end takes crlf or lf"},
        {{"--format", "csv", "--blobs", "side"}, "--blobs takes files or inline"},
        {{"--format", "sql", "--sql-dialect", "mysql"}, "--sql-dialect takes sqlite or postgresql"},
    };
    for (const auto& [extra, message] : words) {
        std::vector<std::string> args = {Fixture("paradox/keyed.db")};
        args.insert(args.end(), extra.begin(), extra.end());
        EXPECT_EQ(RunCli(args).err, "tabwell-export: " + message + "\n");
    }
    EXPECT_EQ(RunCli({Fixture("paradox/keyed.db"), "--format", "csv", "--line-end", "Lf"}).out,
              RunCli({Fixture("paradox/keyed.db"), "--format", "csv", "--line-end", "lf"}).out);
    EXPECT_EQ(RunCli({Fixture("paradox/keyed.db"), "--format", "sql", "--sql-dialect", "PostgreSQL"}).status,
              0);
    // --format and --layout that agree say the same as either alone.
    EXPECT_EQ(RunCli({Fixture("paradox/keyed.db"), "--format", "lines", "--layout", "lines"}).out,
              RunCli({Fixture("paradox/keyed.db"), "--layout", "lines"}).out);
}

TEST(MigrationCli, StandardOutputTakesBinaryValuesOnlyInline)
{
    // Without -o the table goes to standard output. With no --blobs given, a table with binary
    // fields is refused there before any CSV is written, and the message names the option that
    // helps.
    const Outcome files = RunCli({Fixture("paradox/types.db"), "--format", "csv"});
    EXPECT_EQ(files.status, 1);
    EXPECT_NE(files.err.find("--blobs inline"), std::string::npos) << files.err;
    EXPECT_EQ(files.out, "");

    const Outcome inlined = RunCli({Fixture("paradox/types.db"), "--format", "csv", "--blobs", "inline"});
    EXPECT_EQ(inlined.status, 0) << inlined.err;
    // The commas on both sides show the encoded value as a whole, unquoted field in the middle of
    // a row.
    EXPECT_NE(inlined.out.find(",AQIDAP8=,"), std::string::npos) << inlined.out.substr(0, 300);
    // SQL writes blob literals; a table without binary fields needs nothing.
    EXPECT_EQ(RunCli({Fixture("paradox/types.db"), "--format", "sql"}).status, 0);
    EXPECT_EQ(RunCli({Fixture("paradox/keyed.db"), "--format", "jsonl"}).status, 0);
}

TEST(MigrationCli, WarningsAreOneLineAtTheEndAndTheRunSucceeds)
{
    const Outcome o = RunCli({Fixture("dbase/migrate.dbf"), "--format", "sql", "--fields", "NAME"});
    EXPECT_EQ(o.status, 0);
    EXPECT_EQ(o.err, "tabwell-export: warnings: 1 NUL characters dropped from SQL texts\n");
    // The literal is split after \x01 because a hex escape takes all the hex digits that follow,
    // and the e of "end" is one. The tab and the 0x01 stay in the text; only the NUL is dropped
    // and counted.
    EXPECT_NE(o.out.find("('tab\there\x01"
                         "end'),"),
              std::string::npos);

    // Without a header the first line is already a record. The second record's NAME is empty, and
    // as the only field it leaves a blank line. The single ? is the one character counted in the
    // warning.
    const Outcome cp = RunCli({Fixture("dbase/vfp1252.dbf"), "--format", "csv", "--fields", "NAME",
                               "--encoding", "437", "--no-header"});
    EXPECT_EQ(cp.status, 0);
    EXPECT_EQ(cp.out, "\x8erger ? \xa4\r\n\r\nnegativ\r\n");
    EXPECT_EQ(cp.err, "tabwell-export: warnings: 1 characters the output code page lacks written as ?\n");
}

TEST(MigrationCli, HelpSaysWhatEachFormatIsFor)
{
    const Outcome o = RunCli({"--help"});
    for (const char* text :
         {"--format", "csv ", "jsonl ", "sql ", "--sql-dialect", "--blobs", "--encoding", "--line-end"})
        EXPECT_NE(o.out.find(text), std::string::npos) << text;
}

} // namespace
} // namespace tabwell
