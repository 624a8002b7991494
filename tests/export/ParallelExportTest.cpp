// The export with worker threads formatting records ahead of the writer gives the writer's bytes, progress,
// Cancel and errors exactly.
#include "data/Table.h"
#include "export/ExportRun.h"
#include "export/FieldGrid.h"
#include "export/ProgressSink.h"
#include "support/LongParadoxChain.h"
#include "support/MemoryTable.h"
#include "support/MessageRecorder.h"
#include "support/TestPaths.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

namespace tabwell::exporting {
namespace {

// Records every step and cancels when the count reaches cancelAt (0: never).
class StepSink : public ProgressSink
{
public:
    int32_t cancelAt = 0;
    int32_t total = -1;
    std::vector<int32_t> steps;
    bool canceled = false;
    void StartProgress(int32_t t) override { total = t; }
    void ProcessMessages() override
    {
        if (cancelAt > 0 && static_cast<int32_t>(steps.size()) + 1 == cancelAt)
            canceled = true;
    }
    bool Canceled() const override { return canceled; }
    void StepProgress(int32_t count) override { steps.push_back(count); }
};

struct Outcome
{
    std::string bytes;
    ExportStatus status = ExportStatus::Finished;
    std::vector<std::string> messages;
    std::string errorText;
    int32_t read = 0;
    int32_t written = 0;
    int32_t fromWorkers = 0;
    std::vector<int32_t> steps;
    int32_t total = 0;
};

// One run over an open table and a grid, with the given worker threads and block size.
Outcome RunExport(data::Table &table, FieldGrid &grid, const ExportOptions &base, int threads, uint32_t block,
                  int32_t cancelAt = 0)
{
    test::TempDir dir;
    test::MessageRecorder messages;
    StepSink sink;
    sink.cancelAt = cancelAt;
    ExportOptions options = base;
    options.destination = (dir / "OUT.TXT").string();
    ExportRun run(grid, table, messages, sink);
    run.SetWorkerThreads(threads);
    run.SetBlockRecords(block);
    const ExportResult result = run.Run(options);
    Outcome out;
    out.bytes = test::ReadFileBytes(options.destination);
    out.status = result.status;
    out.messages = result.messages;
    out.errorText = result.errorText;
    out.read = result.recordsRead;
    out.written = result.recordsWritten;
    out.fromWorkers = result.recordsFromWorkers;
    out.steps = sink.steps;
    out.total = sink.total;
    return out;
}

void ExpectSame(const Outcome &sequential, const Outcome &parallel, const std::string &what)
{
    EXPECT_EQ(parallel.bytes, sequential.bytes) << what;
    EXPECT_EQ(parallel.status, sequential.status) << what;
    EXPECT_EQ(parallel.messages, sequential.messages) << what;
    EXPECT_EQ(parallel.errorText, sequential.errorText) << what;
    EXPECT_EQ(parallel.read, sequential.read) << what;
    EXPECT_EQ(parallel.written, sequential.written) << what;
    EXPECT_EQ(parallel.steps, sequential.steps) << what;
    EXPECT_EQ(parallel.total, sequential.total) << what;
}

void MarkAll(FieldGrid &grid)
{
    for (int r = 1; r < grid.RowCount(); ++r) {
        if (!grid.Cell(GridColumn::Fieldname, r).empty())
            grid.SetCell(GridColumn::Export, r, "YES");
    }
}

// Compares the sequential writer with workers over blocks of 1, 2 and 3 records in both layouts, with
// and without field names, with the grid's own sizes and with every string cut to 3 characters.
void CompareOnTable(data::Table &table, const std::string &name)
{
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
                const Outcome sequential = RunExport(table, grid, options, 1, 4096);
                EXPECT_EQ(sequential.status, ExportStatus::Finished) << name;
                for (uint32_t block : {1u, 2u, 3u}) {
                    const std::string what = name + (layout == ExportLayout::Lines ? " lines" : " columns") +
                                             (header ? " header" : "") + (cut ? " cut" : "") + " block " +
                                             std::to_string(block);
                    const Outcome parallel = RunExport(table, grid, options, 4, block);
                    ExpectSame(sequential, parallel, what);
                    EXPECT_EQ(parallel.fromWorkers,
                              table.RecordCount() > static_cast<int32_t>(block) ? table.RecordCount() : 0)
                        << what;
                }
            }
        }
    }
}

TEST(ParallelExport, FixtureTablesGiveTheWritersBytes)
{
    for (const char *fixture :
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
    chain.Put16(chain.BlockAt(90) + 4, 0xFF00);
    test::WriteFileBytes(dir / "LONG.DB", chain.bytes);
    const uint32_t total = 100 * chain.perBlock;
    const std::string fault = "Der Tabellenkopf nennt " + std::to_string(total) +
                              " Datensätze, die Datenblöcke enthalten " +
                              std::to_string(total - chain.perBlock);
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
        test::WriteFileBytes(options.destination, "the earlier export");
        test::MessageRecorder messages;
        StepSink sink;
        ExportRun run(grid, table, messages, sink);
        run.SetWorkerThreads(threads);
        run.SetBlockRecords(64);
        const ExportResult result = run.Run(options);
        EXPECT_EQ(result.status, ExportStatus::Failed);
        EXPECT_NE(result.errorText.find(fault), std::string::npos) << result.errorText;
        EXPECT_EQ(result.recordsWritten, 0);
        EXPECT_EQ(test::ReadFileBytes(options.destination), "the earlier export");
    }
}

// A reader that can make copies, so the workers run over a table whose records can be made to fail.
class CloningSource : public test::MemoryTableSource
{
public:
    std::unique_ptr<data::TableSource> Clone() const override
    {
        return std::make_unique<CloningSource>(*this);
    }
};

std::unique_ptr<CloningSource> NumberedRecords(int count)
{
    auto source = std::make_unique<CloningSource>();
    source->AddField("NR", data::FieldKind::Integer).AddField("NAME", data::FieldKind::String, 255);
    for (int i = 0; i < count; ++i)
        source->AddRecord({test::Int(i), test::Text("Satz " + std::to_string(i))});
    return source;
}

TEST(ParallelExport, ErrorsCancelAndSkipsMatchTheWriter)
{
    struct Case
    {
        const char *name;
        int failRecord;   // reading this record raises (-1: none)
        int32_t cancelAt; // Cancel seen at this record (0: never)
        bool bound;       // a From bound on NR makes the record test take part
        bool index;       // an index order instead of the natural order
    };
    const Case cases[] = {
        {"plain", -1, 0, false, false},
        {"read error in the first block", 1, 0, false, false},
        {"read error later", 13, 0, false, false},
        {"cancel", -1, 11, false, false},
        {"cancel at the first record", -1, 1, false, false},
        {"bounds", -1, 0, true, false},
        {"index order", -1, 0, false, true},
    };
    for (const Case &c : cases) {
        for (ExportLayout layout : {ExportLayout::Columns, ExportLayout::Lines}) {
            auto source = NumberedRecords(40);
            if (c.failRecord >= 0)
                source->FailRecord(static_cast<uint32_t>(c.failRecord), "Lesefehler");
            if (c.index)
                source->AddIndex("BYNAME", "NAME", true);
            data::Table table;
            test::OpenMemoryTable(table, std::move(source));
            if (c.index)
                table.SetIndexName("BYNAME");
            FieldGrid grid;
            grid.LoadFromTable(table);
            MarkAll(grid);
            if (c.bound)
                grid.SetCell(GridColumn::From, 1, "5");
            ExportOptions options;
            options.layout = layout;
            const Outcome sequential = RunExport(table, grid, options, 1, 4096, c.cancelAt);
            const Outcome parallel = RunExport(table, grid, options, 4, 2, c.cancelAt);
            ExpectSame(sequential, parallel,
                       std::string(c.name) + (layout == ExportLayout::Lines ? " lines" : ""));
            EXPECT_EQ(sequential.fromWorkers, 0);
            // The workers serve every record the writer would write, up to the one that fails.
            const int32_t served = c.bound || c.index  ? 0
                                   : c.failRecord >= 0 ? c.failRecord
                                                       : sequential.written;
            EXPECT_EQ(parallel.fromWorkers, served) << c.name;
            if (c.failRecord >= 0) {
                EXPECT_EQ(sequential.status, ExportStatus::Failed) << c.name;
            }
            if (c.cancelAt > 0) {
                EXPECT_EQ(sequential.status, ExportStatus::Canceled) << c.name;
            }
        }
    }
}

// Only record 17 fills nine fields of 250 characters, so its Columns line alone reaches the limit.
TEST(ParallelExport, LineLimitAtOneRecordStopsWhereTheWriterStops)
{
    auto source = std::make_unique<CloningSource>();
    source->AddField("NR", data::FieldKind::Integer);
    for (int f = 0; f < 9; ++f)
        source->AddField("F" + std::to_string(f), data::FieldKind::String, 255);
    for (int i = 0; i < 30; ++i) {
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
    const Outcome sequential = RunExport(table, grid, options, 1, 4096);
    EXPECT_EQ(sequential.status, ExportStatus::Failed);
    EXPECT_EQ(sequential.read, 18);
    const Outcome parallel = RunExport(table, grid, options, 4, 2);
    ExpectSame(sequential, parallel, "line limit");
    EXPECT_EQ(parallel.fromWorkers, 17);
    ExpectSame(sequential, RunExport(table, grid, options, 3, 17), "line limit, block of 17");
}

// A generated table of 100,000 records, as the benchmarks make them, through the default block size.
std::filesystem::path SharedGenerators()
{
    const std::filesystem::path gen = test::FixturePath("../../../shared/bench/gen");
    std::error_code ec;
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
    const std::string compile = "cc -O2 -o '" + (dir / "gen_px").string() + "' '" +
                                (gen / "gen_px.c").string() + "' -lpx -lm >/dev/null 2>&1";
    if (std::system(compile.c_str()) == 0 &&
        std::system(("'" + (dir / "gen_px").string() + "' 100000 '" + px + "' >/dev/null 2>&1").c_str()) == 0)
        tables.push_back(px);
    for (const char *memo : {"", " --memo"}) {
        const std::string dbf = (dir / (std::string(*memo ? "MEM" : "GEN") + ".DBF")).string();
        const std::string make = "/usr/bin/python3 '" + (gen / "gen_dbf.py").string() + "' 100000 '" + dbf +
                                 "'" + memo + " >/dev/null 2>&1";
        if (std::system(make.c_str()) == 0)
            tables.push_back(dbf);
    }
    if (tables.empty())
        GTEST_SKIP() << "the generators could not be run (cc, pxlib or python3 missing)";
    for (const std::string &path : tables) {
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
            const Outcome sequential = RunExport(table, grid, options, 1, 4096);
            EXPECT_EQ(sequential.status, ExportStatus::Finished) << path;
            EXPECT_EQ(sequential.read, table.RecordCount()) << path;
            const Outcome parallel = RunExport(table, grid, options, 8, 4096);
            ExpectSame(sequential, parallel, path);
            EXPECT_EQ(parallel.fromWorkers, parallel.written) << path;
            ExpectSame(RunExport(table, grid, options, 1, 4096, 54321),
                       RunExport(table, grid, options, 3, 1000, 54321), path + " cancel");
        }
    }
}

} // namespace
} // namespace tabwell::exporting
