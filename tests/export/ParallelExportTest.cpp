// The export with worker threads testing and formatting records ahead of the writer gives the writer's
// bytes, progress, Cancel, errors and grid defaults exactly, in every order the table can walk.
#include "data/DataSource.h"
#include "data/paradox/ParadoxMessages.h"
#include "data/Table.h"
#include "export/ExportRun.h"
#include "export/FieldGrid.h"
#include "export/OutputFile.h"
#include "export/ProgressSink.h"
#include "platform/Messages.h"
#include "support/ExportComparison.h"
#include "support/LongParadoxChain.h"
#include "support/MemoryTable.h"
#include "support/MessageRecorder.h"
#include "support/TestPaths.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <csignal>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <string>
#include <sys/resource.h>
#include <vector>

namespace tabwell::exporting {
namespace {

using test::ExportOutcome;
using test::ExportSetup;
using test::MarkAll;

// Packs the loose arguments into an ExportSetup and hands it to test::RunExport. One thread gives
// the sequential writer that the tests use as their reference, and more threads give the parallel
// run. A cancelAt of 0 stands for a run without Cancel, since counting starts at 1 for the first
// record.
ExportOutcome RunExport(data::Table& table, const FieldGrid& grid, const ExportOptions& options, int threads,
                        uint32_t block, int32_t cancelAt = 0)
{
    ExportSetup setup;
    setup.options = options;
    setup.threads = threads;
    setup.block = block;
    setup.cancelAt = cancelAt;
    return test::RunExport(table, grid, setup);
}

void ExpectSame(const ExportOutcome& sequential, const ExportOutcome& parallel, const std::string& what)
{
    test::ExpectSameOutcome(sequential, parallel, what);
}

// Bounds on the first row of a type: a To of "M" on a text row, of 100 on a number row, of 31.12.1995 on a
// date row, each with an empty From that takes the default; rows of other types are left alone.
void BoundFirstRows(FieldGrid& grid)
{
    bool text = false, number = false, date = false;
    // Field rows start at 1, which is why the loops over the grid skip row 0 and why a field's row
    // is its position in the table counted from 1.
    for (int r = 1; r < grid.RowCount(); ++r) {
        const std::string& type = grid.Cell(GridColumn::Type, r);
        if (type == "A" && !text) {
            grid.SetCell(GridColumn::To, r, "M");
            text = true;
        } else if ((type == "S" || type == "I" || type == "N") && !number) {
            grid.SetCell(GridColumn::To, r, "100");
            number = true;
        } else if (type == "D" && !date) {
            grid.SetCell(GridColumn::To, r, "31.12.1995");
            date = true;
        }
    }
}

// Compares the sequential writer with workers over blocks of 1, 2 and 3 records in both layouts, with
// and without field names, with the grid's own sizes and with every string cut to 3 characters; then in
// every index order the table offers, with and without bounds.
void CompareOnTable(data::Table& table, const std::string& name)
{
    // The grid is built anew for each pass, so the sizes cut to 3 cannot carry over into a pass
    // that wants the table's own sizes.
    for (bool cut : {false, true}) {
        FieldGrid grid;
        grid.LoadFromTable(table);
        MarkAll(grid);
        if (cut) {
            for (int r = 1; r < grid.RowCount(); ++r) {
                if (grid.Cell(GridColumn::Type, r) == "A")
                    grid.SetCell(GridColumn::Size, r, " 3");
            }
        }
        for (ExportLayout layout : {ExportLayout::Columns, ExportLayout::Lines}) {
            for (bool header : {true, false}) {
                ExportOptions options;
                options.layout = layout;
                options.fieldNames = header;
                options.separator = ";";
                // One reference run serves all three block sizes below, because the block size
                // must not show in the output. The table must not change between these runs, or
                // the comparison would mean nothing.
                const ExportOutcome sequential = RunExport(table, grid, options, 1, 4096);
                EXPECT_EQ(sequential.status, ExportStatus::Finished) << name;
                for (uint32_t block : {1u, 2u, 3u}) {
                    const std::string what = name + (layout == ExportLayout::Lines ? " lines" : " columns") +
                                             (header ? " header" : "") + (cut ? " cut" : "") + " block " +
                                             std::to_string(block);
                    const ExportOutcome parallel = RunExport(table, grid, options, 4, block);
                    ExpectSame(sequential, parallel, what);
                    // Workers take part when the table holds more records than one block. With 3
                    // records, blocks of 1 and 2 expect all 3 from the workers, while a block of 3
                    // expects 0 because the whole table fits into it. A table without records
                    // expects 0 at every block size.
                    EXPECT_EQ(parallel.fromWorkers,
                              table.RecordCount() > static_cast<int32_t>(block) ? table.RecordCount() : 0)
                        << what;
                }
            }
        }
    }
    std::vector<std::string> orders{""};
    table.GetIndexNames(orders);
    for (const std::string& index : orders) {
        try {
            table.SetIndexName(index);
        } catch (const std::exception&) {
            continue; // an index the engine cannot order by has tests of its own
        }
        // A fresh grid for each pass keeps the bounds out of the unbounded one. RunExport takes
        // the grid as const, so defaults that the sequential run fills into empty From cells are
        // not there when the parallel run starts, and each run has to work them out for itself.
        for (bool bounds : {false, true}) {
            FieldGrid grid;
            grid.LoadFromTable(table);
            MarkAll(grid);
            if (bounds)
                BoundFirstRows(grid);
            for (ExportLayout layout : {ExportLayout::Columns, ExportLayout::Lines}) {
                ExportOptions options;
                options.layout = layout;
                options.fieldNames = true;
                const std::string what = name + " index '" + index + "'" + (bounds ? " bounds" : "") +
                                         (layout == ExportLayout::Lines ? " lines" : " columns");
                // No status is demanded here, unlike in the unordered runs above. Whatever way the
                // sequential run ends under this index and these bounds is the result the workers
                // have to reproduce.
                const ExportOutcome sequential = RunExport(table, grid, options, 1, 4096);
                for (uint32_t block : {1u, 3u}) {
                    const ExportOutcome parallel = RunExport(table, grid, options, 4, block);
                    ExpectSame(sequential, parallel, what + " block " + std::to_string(block));
                    // With bounds some records are read but not written, so the workers' count is
                    // held against the written records and not against RecordCount. A run that did
                    // not finish, or a table that fits into one block, is left to the outcome
                    // comparison alone.
                    if (table.RecordCount() > static_cast<int32_t>(block) &&
                        parallel.status == ExportStatus::Finished) {
                        EXPECT_EQ(parallel.fromWorkers, parallel.written) << what;
                    }
                }
            }
        }
    }
    // The table belongs to the caller and the loop leaves its last index selected, so the index
    // name is reset before returning.
    table.SetIndexName("");
}

// Runs the full comparison over Paradox and dBASE tables, so the workers meet several record
// formats and character sets. Each fixture gets its own Table object, and its path serves as the
// label in failure messages.
TEST(ParallelExport, FixtureTablesGiveTheWritersBytes)
{
    for (const char* fixture :
         {"paradox/types.db", "paradox/keyed.db", "paradox/cp850.db", "paradox/reordered.db",
          "paradox/empty.db", "dbase/db3memo.dbf", "dbase/db4blk.dbf", "dbase/fox850.dbf", "dbase/level7.dbf",
          "dbase/nocp.dbf", "dbase/vfp1252.dbf", "dbase/NDXTAB.DBF"}) {
        data::Table table;
        table.SetTableName(test::FixturePath(fixture).string());
        table.Open();
        CompareOnTable(table, fixture);
    }
}

// A table whose blocks hold fewer records than its header says (a block whose record offset went negative,
// past the blocks opening walks) fails the export before the destination is touched, with both counts, on
// the writer's path and on the workers'.
TEST(ParallelExport, TableShortOfItsHeadersCountFailsBeforeWritingOnEveryPath)
{
    test::TempDir dir;
    test::LongChain chain = test::MakeLongChain(100);
    // 0xFF00 read as a signed 16-bit number is -256, the negative record offset that makes block
    // 90 count as holding nothing. The header still promises 100 times perBlock records, so
    // exactly one perBlock is missing from the count in the expected message.
    chain.Put16(chain.BlockAt(90) + 4, 0xFF00);
    test::WriteFileBytes(dir / "LONG.DB", chain.bytes);
    const uint32_t total = 100 * chain.perBlock;
    const std::string fault = data::paradox::messages::RecordCountMismatch(total, total - chain.perBlock);
    for (int threads : {1, 4}) {
        SCOPED_TRACE(threads);
        data::Table table;
        table.SetTableName((dir / "LONG.DB").string());
        table.Open();
        FieldGrid grid;
        grid.LoadFromTable(table);
        MarkAll(grid);
        ExportOptions options;
        options.destination = (dir / "OUT.TXT").string();
        // The destination already holds a known text, so an export that opened or truncated the
        // file before noticing the wrong count would be caught by the final check.
        test::WriteFileBytes(options.destination, "the earlier export");
        test::MessageRecorder messages;
        NullProgressSink sink;
        ExportRun run(grid, table, messages, sink);
        run.SetWorkerThreads(threads);
        // The chain has at least 100 records, more than one block of 64, so the run with four
        // threads cannot fall back to the writer merely because the table is small.
        run.SetBlockRecords(64);
        const ExportResult result = run.Run(options);
        EXPECT_EQ(result.status, ExportStatus::Failed);
        // The fault is searched for inside the error text, which may carry other words around it.
        // Both counts are part of the searched text, so a message with a wrong number fails as
        // well.
        EXPECT_NE(result.errorText.find(fault), std::string::npos) << result.errorText;
        EXPECT_EQ(result.recordsWritten, 0);
        EXPECT_EQ(test::ReadFileBytes(options.destination), "the earlier export");
    }
}

// A reader that can make copies, so the workers run over a table whose records can be made to fail.
class CloningSource : public test::MemoryTableSource
{
public:
    // Copies the whole object through its copy constructor and gives the caller ownership.
    // Building a CloningSource and not its base class matters: the copy can itself be cloned
    // again.
    std::unique_ptr<data::TableSource> Clone() const override
    {
        return std::make_unique<CloningSource>(*this);
    }
};

// NR i, NAME "Satz i", QTY 1.5 i, GRP i % 3, DAY the i-th of January 1995 on.
std::unique_ptr<CloningSource> NumberedRecords(int count)
{
    auto source = std::make_unique<CloningSource>();
    source->AddField("NR", data::FieldKind::Integer)
        .AddField("NAME", data::FieldKind::String, 255)
        .AddField("QTY", data::FieldKind::Float)
        .AddField("GRP", data::FieldKind::Integer)
        .AddField("DAY", data::FieldKind::Date);
    // The month is 1 + i / 28 and the day 1 + i % 28, so no day above 28 comes up and the date is
    // valid in every month. Record 27 gets 28 January, record 28 gets 1 February and record 39
    // gets 12 February. The formula holds up to record 335, after which the month would pass 12.
    for (int i = 0; i < count; ++i)
        source->AddRecord({test::Int(i), test::Text("Satz " + std::to_string(i)), test::Real(1.5 * i),
                           test::Int(i % 3), test::Date(1995, 1 + i / 28, 1 + i % 28)});
    return source;
}

// Runs each case in each layout twice over the same 40 records, first with the sequential writer
// and then with four threads and blocks of 2. The two outcomes must agree, and the sequential one
// must also end with the status the case names, so two runs that are wrong in the same way do not
// pass unnoticed.
TEST(ParallelExport, ErrorsCancelBoundsAndOrdersMatchTheWriter)
{
    // The texts for the From and To cells of one grid row. Both cells are written even where one
    // is blank, and a blank cell beside a filled one leaves the default to the export.
    struct Bound
    {
        int row; // 1 NR, 2 NAME, 3 QTY, 4 GRP, 5 DAY
        const char* from;
        const char* to;
    };
    struct Case
    {
        const char* name;
        std::vector<Bound> bounds;
        // Counted from 0, and negative for no failure. cancelAt below counts from 1 instead, so a
        // failRecord of 1 means the second record while a cancelAt of 1 means the first.
        int failRecord = -1;    // reading this record raises
        int32_t cancelAt = 0;   // Cancel seen at this record
        const char* index = ""; // BYNAME (descending), BYNR, BYGRP
        bool range = false;     // BYNR from 10 to 29
        bool master = false;    // BYGRP restricted to a master's GRP 1
        ExportStatus status = ExportStatus::Finished;
    };
    // A lone From of 5 on NR gets a To of 0, which no record can satisfy, yet the run finishes.
    // With From 5 and To "abc", records 0 to 4 fall at From, so the bad To is first converted at
    // NR 5, the sixth record. With NR from 30 to 35 the second row is first reached at record 30.
    // Text compares by bytes: up to "Satz 2" lets through 0, 1, 2 and 10 to 19, but not "Satz 20".
    // A record that cannot be read fails the run even where the bounds would have skipped it.
    const Case cases[] = {
        {"plain", {}},
        {"read error in the first block", {}, 1, 0, "", false, false, ExportStatus::Failed},
        {"read error later", {}, 13, 0, "", false, false, ExportStatus::Failed},
        {"cancel", {}, -1, 11, "", false, false, ExportStatus::Canceled},
        {"cancel at the first record", {}, -1, 1, "", false, false, ExportStatus::Canceled},
        {"From alone rejects every record", {{1, "5", ""}}},
        {"number bounds", {{1, "5", "30"}}},
        {"To alone, From defaults", {{3, "", "20,5"}}},
        {"text bounds", {{2, "", "Satz 2"}}},
        {"date bounds", {{5, "", "10.01.1995"}}},
        {"a time is no date", {{5, "08:00", ""}}, -1, 0, "", false, false, ExportStatus::Failed},
        {"bad To met at record 6", {{1, "5", "abc"}}, -1, 0, "", false, false, ExportStatus::Failed},
        {"bad From met at the first record", {{1, "abc", ""}}, -1, 0, "", false, false, ExportStatus::Failed},
        // The second row's defaults and its error come only at the records that pass the first.
        {"second row met late",
         {{1, "30", "35"}, {3, "", "abc"}},
         -1,
         0,
         "",
         false,
         false,
         ExportStatus::Failed},
        {"second row defaults late", {{1, "30", "35"}, {4, "", "1"}}},
        {"read error in a tested record", {{1, "5", "30"}}, 13, 0, "", false, false, ExportStatus::Failed},
        {"read error in a skipped one", {{1, "20", "30"}}, 13, 0, "", false, false, ExportStatus::Failed},
        {"index order", {}, -1, 0, "BYNAME"},
        {"index order with bounds", {{1, "5", "30"}, {2, "Satz 1", ""}}, -1, 0, "BYNAME"},
        {"index order, cancel", {}, -1, 17, "BYNAME", false, false, ExportStatus::Canceled},
        {"key range", {}, -1, 0, "BYNR", true},
        {"key range with bounds", {{3, "20", "40"}}, -1, 0, "BYNR", true},
        {"master's key", {}, -1, 0, "BYGRP", false, true},
        {"master's key with bounds", {{1, "10", "30"}}, -1, 0, "BYGRP", false, true},
    };
    struct Layout
    {
        const char* name;
        ExportLayout layout;
        MigrationFormat format;
    };
    const Layout layouts[] = {{"", ExportLayout::Columns, MigrationFormat::Csv},
                              {" lines", ExportLayout::Lines, MigrationFormat::Csv},
                              {" csv", ExportLayout::Migration, MigrationFormat::Csv},
                              {" sql", ExportLayout::Migration, MigrationFormat::Sql}};
    for (const Case& c : cases) {
        for (const Layout& l : layouts) {
            const ExportLayout layout = l.layout;
            const std::string what = std::string(c.name) + l.name;
            auto source = NumberedRecords(40);
            // The check keeps -1 from being cast to uint32_t, where it would turn into a huge
            // record number.
            if (c.failRecord >= 0)
                source->FailRecord(static_cast<uint32_t>(c.failRecord), "Lesefehler");
            source->AddIndex("BYNAME", "NAME", true).AddIndex("BYNR", "NR").AddIndex("BYGRP", "GRP");
            // The master and its DataSource are declared before the detail table because the table
            // is given a pointer to the DataSource. Locals are destroyed in reverse order, so the
            // table goes first and the pointer stays valid for its whole life.
            data::Table master;
            data::DataSource masterSource;
            auto masterRecords = std::make_unique<test::MemoryTableSource>();
            masterRecords->AddField("GRP", data::FieldKind::Integer).AddRecord({test::Int(1)});
            test::OpenMemoryTable(master, std::move(masterRecords));
            masterSource.SetDataSet(&master);
            data::Table table;
            table.SetIndexName(c.index);
            if (c.master) {
                table.SetMasterSource(&masterSource);
                table.SetMasterFields("GRP");
            }
            test::OpenMemoryTable(table, std::move(source));
            FieldGrid grid;
            grid.LoadFromTable(table);
            MarkAll(grid);
            for (const Bound& b : c.bounds) {
                grid.SetCell(GridColumn::From, b.row, b.from);
                grid.SetCell(GridColumn::To, b.row, b.to);
            }
            ExportSetup setup;
            setup.options.layout = layout;
            setup.options.migration.format = l.format;
            setup.cancelAt = c.cancelAt;
            // The range travels as a pair of callbacks in the setup, which both runs share, so
            // each works under the same limits. Inside, the order matters: the value assigned
            // after SetRangeStart is the lower key, the one after SetRangeEnd the upper key, and
            // ApplyRange comes once both are set.
            if (c.range) {
                setup.applyRange = [](data::Table& t) {
                    t.SetRangeStart();
                    t.FieldByName("NR").SetAsInteger(10);
                    t.SetRangeEnd();
                    t.FieldByName("NR").SetAsInteger(29);
                    t.ApplyRange();
                };
                setup.cancelRange = [](data::Table& t) { t.CancelRange(); };
            }
            const ExportOutcome sequential = test::RunExport(table, grid, setup);
            // Nothing but threads and block changes between the two runs, so any difference in
            // outcome comes from the workers. Blocks of 2 split the 40 records into 20 pieces, and
            // even the 13 records under the master into 7.
            setup.threads = 4;
            setup.block = 2;
            const ExportOutcome parallel = test::RunExport(table, grid, setup);
            ExpectSame(sequential, parallel, what);
            EXPECT_EQ(sequential.status, c.status) << what;
            EXPECT_EQ(sequential.fromWorkers, 0) << what;
            // The workers serve every record the writer writes, up to the one that fails; a migration
            // format only where the test passes every record.
            if (layout == ExportLayout::Migration && !c.bounds.empty()) {
                EXPECT_EQ(parallel.fromWorkers, 0) << what;
            } else {
                EXPECT_EQ(parallel.fromWorkers, parallel.written) << what;
            }
            if (c.range) {
                // NR 10 to 29 with both ends included makes 20 records. The count stays 20 in the
                // case that also bounds QTY from 20 to 40, though just records 14 to 26 pass
                // there, because read counts tested records and not written ones.
                EXPECT_EQ(sequential.read, 20) << what;
            }
            if (c.master) {
                // GRP is NR % 3, so the master's 1 selects NR 1, 4, 7 and so on up to 37, which is
                // 13 records.
                EXPECT_EQ(sequential.read, 13) << what;
            }
        }
    }
}

// Several buffers of output, so that the workers' pieces reach the file where they lie once its writing
// thread runs.
std::unique_ptr<CloningSource> LongRecords(int count)
{
    auto source = std::make_unique<CloningSource>();
    source->AddField("NR", data::FieldKind::Integer).AddField("NAME", data::FieldKind::String, 255);
    // Text lengths run from 40 to 89 and letters from a to z. The two cycles meet again after 650
    // records, so a piece written at the wrong place shows up in the bytes. At 64.5 characters on
    // average, 60,000 records give about 3.9 million characters of text.
    for (int i = 0; i < count; ++i)
        source->AddRecord(
            {test::Int(i), test::Text(std::string(40 + i % 50, static_cast<char>('a' + i % 26)))});
    return source;
}

TEST(ParallelExport, PiecesWrittenInPlaceEndTheRunAsTheWriterDoes)
{
    const int count = 60000;
    struct Case
    {
        const char* name;
        int failRecord;
        int32_t cancelAt;
        ExportStatus status;
    };
    // With blocks of 1000, record 50001 is the second record of block 51, and the Cancel at 45678
    // falls inside block 46. Both ends therefore come in the middle of a block, where just part of
    // a worker's piece may reach the file.
    const Case cases[] = {{"whole", -1, 0, ExportStatus::Finished},
                          {"read error late", 50001, 0, ExportStatus::Failed},
                          {"cancel late", -1, 45678, ExportStatus::Canceled}};
    for (const Case& c : cases) {
        for (ExportLayout layout : {ExportLayout::Columns, ExportLayout::Lines}) {
            const std::string what = std::string(c.name) + (layout == ExportLayout::Lines ? " lines" : "");
            auto source = LongRecords(count);
            if (c.failRecord >= 0)
                source->FailRecord(static_cast<uint32_t>(c.failRecord), "Lesefehler");
            data::Table table;
            test::OpenMemoryTable(table, std::move(source));
            FieldGrid grid;
            grid.LoadFromTable(table);
            MarkAll(grid);
            ExportSetup setup;
            setup.options.layout = layout;
            setup.options.fieldNames = true;
            setup.cancelAt = c.cancelAt;
            const ExportOutcome sequential = test::RunExport(table, grid, setup);
            setup.threads = 4;
            setup.block = 1000;
            const ExportOutcome parallel = test::RunExport(table, grid, setup);
            ExpectSame(sequential, parallel, what);
            EXPECT_EQ(sequential.status, c.status) << what;
            // Guards the test's own premise: if the buffer grew or the records shrank, the output
            // might fit into a few buffers and the in-place path would no longer be exercised. The
            // failed and the canceled runs must pass this mark too.
            EXPECT_GT(sequential.bytes.size(), 3 * OutputFile::kBufferSize) << what;
            EXPECT_EQ(parallel.fromWorkers, parallel.written) << what;
        }
    }
}

// A file that takes the first buffers and then refuses more (the process's file size limit): the refusal
// of bytes the writing thread writes where the workers left them fails the run and names the write, and
// what reached the file is the export's own beginning.
TEST(ParallelExport, WriteRefusedWhilePiecesAreWrittenInPlaceFailsTheRun)
{
    // The extra 1000 bytes put the limit inside the third buffer, so the refusal hits a write that
    // is partly accepted and not one that starts exactly at the limit.
    const auto limit = static_cast<rlim_t>(2 * OutputFile::kBufferSize + 1000);
    rlimit before{};
    ASSERT_EQ(::getrlimit(RLIMIT_FSIZE, &before), 0);
    // The reference run below writes more than twice the limit under the process's existing
    // setting, so that setting must leave ample room.
    if (before.rlim_cur != RLIM_INFINITY && before.rlim_cur < 8 * limit)
        GTEST_SKIP() << "the file size limit is lower than the test needs";
    data::Table table;
    test::OpenMemoryTable(table, LongRecords(60000));
    FieldGrid grid;
    grid.LoadFromTable(table);
    MarkAll(grid);
    ExportSetup setup;
    setup.threads = 4;
    setup.block = 1000;
    const ExportOutcome whole = test::RunExport(table, grid, setup);
    ASSERT_EQ(whole.status, ExportStatus::Finished);
    // The full output must be well beyond the limit, or the limited run could finish before any
    // write is refused.
    ASSERT_GT(whole.bytes.size(), 2 * limit);

    test::TempDir dir;
    test::MessageRecorder messages;
    // A sink that does not cancel and ignores progress, so the refused write is what ends the run.
    struct Steps : ProgressSink
    {
        void StartProgress(int32_t) override {}
        bool Canceled() const override { return false; }
        void StepProgress(int32_t) override {}
    } sink;
    FieldGrid copy = grid;
    ExportRun run(copy, table, messages, sink);
    run.SetWorkerThreads(4);
    run.SetBlockRecords(1000);
    run.namesWriteFailures = true;
    ExportOptions options;
    options.destination = (dir / "OUT.TXT").string();
    // A write past RLIMIT_FSIZE raises SIGXFSZ, whose default action ends the process. With the
    // signal ignored the write returns EFBIG instead, and the export gets an error to report.
    const auto oldHandler = std::signal(SIGXFSZ, SIG_IGN);
    rlimit limited = before;
    limited.rlim_cur = limit;
    ASSERT_EQ(::setrlimit(RLIMIT_FSIZE, &limited), 0);
    // The limit holds for the whole process, so nothing but the run happens while it is in force,
    // and it is lifted before the test reads or reports anything.
    const ExportResult result = run.Run(options);
    ::setrlimit(RLIMIT_FSIZE, &before);
    // The handler comes back after the old limit does. In the other order there would be a moment
    // with the low limit and the default action together.
    std::signal(SIGXFSZ, oldHandler);

    EXPECT_EQ(result.status, ExportStatus::Failed);
    // Comparing the whole list also proves that the failure is shown once, not again by each
    // thread that notices it.
    EXPECT_EQ(messages.Errors(),
              std::vector<std::string>{std::string(kExportErrors) + "\n" +
                                       platform::messages::CannotWriteTo(options.destination) + ": " +
                                       std::strerror(EFBIG)});
    // Shows that worker records had been accepted before the refusal, so the failure did arise on
    // the parallel path.
    EXPECT_GT(result.recordsFromWorkers, 0);
    const std::string written = test::ReadFileBytes(options.destination);
    // The file must be filled right up to the limit, which together with the prefix check below
    // means no gap and no piece out of order before the point of refusal.
    EXPECT_EQ(written.size(), limit);
    EXPECT_EQ(written, whole.bytes.substr(0, written.size()));
}

// Only record 17 fills nine fields of 250 characters, so its Columns line alone reaches the limit.
TEST(ParallelExport, LineLimitAtOneRecordStopsWhereTheWriterStops)
{
    auto source = std::make_unique<CloningSource>();
    source->AddField("NR", data::FieldKind::Integer);
    for (int f = 0; f < 9; ++f)
        source->AddField("F" + std::to_string(f), data::FieldKind::String, 255);
    for (int i = 0; i < 30; ++i) {
        // Nine fields of 250 characters make 2250 in record 17, against nine single letters in
        // each other record. The field sizes are the same for all, so the limit has to be judged
        // by the values.
        std::vector<data::Value> values{test::Int(i)};
        for (int f = 0; f < 9; ++f)
            values.push_back(test::Text(i == 17 ? std::string(250, 'x') : "v"));
        source->AddRecord(values);
    }
    data::Table table;
    test::OpenMemoryTable(table, std::move(source));
    FieldGrid grid;
    grid.LoadFromTable(table);
    MarkAll(grid);
    ExportOptions options;
    options.layout = ExportLayout::Columns;
    const ExportOutcome sequential = RunExport(table, grid, options, 1, 4096);
    EXPECT_EQ(sequential.status, ExportStatus::Failed);
    // Records 0 to 17 are 18 reads, the failing one included, while 17 were good.
    EXPECT_EQ(sequential.read, 18);
    const ExportOutcome parallel = RunExport(table, grid, options, 4, 2);
    ExpectSame(sequential, parallel, "line limit");
    // In blocks of 2 the long record shares its block with record 16, which must still be
    // delivered. With blocks of 17 it opens the second block instead, right after a full one.
    EXPECT_EQ(parallel.fromWorkers, 17);
    ExpectSame(sequential, RunExport(table, grid, options, 3, 17), "line limit, block of 17");
}

// A generated table of 100,000 records, as the benchmarks make them, through the default block size.
std::filesystem::path SharedGenerators()
{
    const std::filesystem::path gen = test::FixturePath("../../../shared/bench/gen");
    std::error_code ec;
    // The error_code overload reports a missing or unreadable directory as false and does not
    // throw, and the empty path tells the caller to skip.
    return std::filesystem::is_directory(gen, ec) ? gen : std::filesystem::path();
}

TEST(ParallelExport, GeneratedTablesGiveTheWritersBytes)
{
    const std::filesystem::path gen = SharedGenerators();
    if (gen.empty())
        GTEST_SKIP() << "the shared benchmark generators are absent";
    test::TempDir dir;
    std::vector<std::string> tables;
    const std::string px = (dir / "GEN.DB").string();
    // The Paradox generator is compiled into the temporary directory with its output discarded.
    // The table joins the list only if both the compiler and the generator return 0, so a machine
    // without pxlib goes on with the dBASE tables.
    const std::string compile = "cc -O2 -o '" + (dir / "gen_px").string() + "' '" +
                                (gen / "gen_px.c").string() + "' -lpx -lm >/dev/null 2>&1";
    if (std::system(compile.c_str()) == 0 &&
        std::system(("'" + (dir / "gen_px").string() + "' 100000 '" + px + "' >/dev/null 2>&1").c_str()) == 0)
        tables.push_back(px);
    // Two dBASE tables, without and with a memo file, under different names so that the second
    // does not overwrite the first.
    for (const char* memo : {"", " --memo"}) {
        const std::string dbf = (dir / (std::string(*memo ? "MEM" : "GEN") + ".DBF")).string();
        const std::string make = "/usr/bin/python3 '" + (gen / "gen_dbf.py").string() + "' 100000 '" + dbf +
                                 "'" + memo + " >/dev/null 2>&1";
        if (std::system(make.c_str()) == 0)
            tables.push_back(dbf);
    }
    if (tables.empty())
        GTEST_SKIP() << "the generators could not be run (cc, pxlib or python3 missing)";
    for (const std::string& path : tables) {
        data::Table table;
        table.SetTableName(path);
        table.Open();
        FieldGrid grid;
        grid.LoadFromTable(table);
        MarkAll(grid);
        for (ExportLayout layout : {ExportLayout::Columns, ExportLayout::Lines}) {
            ExportOptions options;
            options.layout = layout;
            options.separator = "<TAB>";
            options.fieldNames = true;
            const ExportOutcome sequential = RunExport(table, grid, options, 1, 4096);
            EXPECT_EQ(sequential.status, ExportStatus::Finished) << path;
            EXPECT_EQ(sequential.read, table.RecordCount()) << path;
            // 100,000 records in blocks of 4096 make 24 full blocks and a last one of 1696, so the
            // eight threads also have to handle a short block at the end.
            const ExportOutcome parallel = RunExport(table, grid, options, 8, 4096);
            ExpectSame(sequential, parallel, path);
            EXPECT_EQ(parallel.fromWorkers, parallel.written) << path;
            // A Cancel at record 54321 lies inside the 55th block of 1000, so workers may already
            // have prepared records behind it, none of which may show in the outcome.
            ExpectSame(RunExport(table, grid, options, 1, 4096, 54321),
                       RunExport(table, grid, options, 3, 1000, 54321), path + " cancel");
        }
    }
}

} // namespace
} // namespace tabwell::exporting
