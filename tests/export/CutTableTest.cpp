// A table file that another program cuts short while an export reads it through its mapping.
#include "data/Table.h"
#include "export/ExportRun.h"
#include "export/FieldGrid.h"
#include "export/ProgressSink.h"
#include "platform/Error.h"
#include "support/LongParadoxChain.h"
#include "support/MessageRecorder.h"
#include "support/TestPaths.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <sstream>
#include <unistd.h>

namespace tabwell::exporting {
namespace {

// Cuts a file to a size at the top of a chosen record.
class CuttingSink : public NullProgressSink
{
public:
    CuttingSink(std::string path, off_t size, int atRecord)
        : m_path(std::move(path)), m_size(size), m_at(atRecord)
    {
    }
    void ProcessMessages() override
    {
        if (++m_reached == m_at && ::truncate(m_path.c_str(), m_size) != 0)
            ADD_FAILURE() << "cannot cut " << m_path;
    }

private:
    std::string m_path;
    off_t m_size;
    int m_at;
    int m_reached = 0;
};

struct CutExport
{
    test::TempDir dir;
    data::Table table;
    FieldGrid grid;
    test::MessageRecorder messages;
    ExportOptions options;

    void Open(const std::string& path)
    {
        table.SetTableName(path);
        table.Open();
        grid.LoadFromTable(table);
        for (int r = 1; r <= table.FieldCount(); ++r)
            grid.SetCell(GridColumn::Export, r, FieldGrid::kMarked);
        options.destination = (dir / "OUT.TXT").string();
        options.separator = "<TAB>";
        options.fieldNames = true;
    }
    ExportResult Run(ProgressSink& sink, int threads)
    {
        ExportRun run(grid, table, messages, sink);
        run.SetWorkerThreads(threads);
        run.SetBlockRecords(16);
        return run.Run(options);
    }
};

void ExpectCutShortFailure(const ExportResult& result, const std::string& file)
{
    EXPECT_EQ(result.status, ExportStatus::Failed);
    EXPECT_NE(result.errorText.find(file), std::string::npos) << result.errorText;
    EXPECT_NE(result.errorText.find("gekürzt"), std::string::npos) << result.errorText;
    ASSERT_FALSE(result.messages.empty());
    EXPECT_EQ(result.messages.back(), kExportErrors);
}

TEST(CutTable, ParadoxTableCutDuringTheRunFailsAndWritesNoZeros)
{
    for (int threads : {1, 4}) {
        SCOPED_TRACE(threads);
        CutExport e;
        const test::LongChain chain = test::MakeLongChain(60);
        const std::string path = (e.dir / "LONG.DB").string();
        test::WriteFileBytes(path, chain.bytes);
        e.Open(path);
        // Only the header and the first block stay: every later page is gone from the mapping.
        CuttingSink sink(path, static_cast<off_t>(chain.headerSize + chain.blockSize), 3);
        ExpectCutShortFailure(e.Run(sink, threads), path);

        // What reached the file are whole records of the table as it was, none made of the zeros that now
        // stand in for the lost pages.
        std::istringstream lines(test::ReadFileBytes(e.options.destination));
        std::string line;
        std::getline(lines, line); // the field names
        int expected = 0;
        while (std::getline(lines, line)) {
            ++expected;
            EXPECT_EQ(line.substr(0, line.find('\t')), std::to_string(expected)) << line;
        }
        EXPECT_LT(expected, static_cast<int>(chain.perBlock * 60));
        // The table stays damaged for every later use.
        EXPECT_THROW(e.table.First(), tabwell::FormatError);
    }
}

TEST(CutTable, FileCutBeforeTheRunLeavesTheDestinationAlone)
{
    CutExport e;
    const std::string path = (e.dir / "keyed.db").string();
    std::filesystem::copy_file(test::FixturePath("paradox/keyed.db"), path);
    e.Open(path);
    test::WriteFileBytes(e.dir / "OUT.TXT", "the earlier export");
    ASSERT_EQ(::truncate(path.c_str(), 5000), 0); // within a page: nothing faults, the size tells
    NullProgressSink sink;
    ExpectCutShortFailure(e.Run(sink, 1), path);
    EXPECT_EQ(test::ReadFileBytes(e.dir / "OUT.TXT"), "the earlier export");
}

TEST(CutTable, DbaseMemoFileCutDuringTheRunIsNamed)
{
    CutExport e;
    for (const char* name : {"db4blk.dbf", "db4blk.dbt", "db4blk.mdx"})
        std::filesystem::copy_file(test::FixturePath(std::string("dbase/") + name), e.dir / name);
    const std::string memo = (e.dir / "db4blk.dbt").string();
    e.Open((e.dir / "db4blk.dbf").string());
    CuttingSink sink(memo, 512, 1);
    ExpectCutShortFailure(e.Run(sink, 1), memo);
}

} // namespace
} // namespace tabwell::exporting
