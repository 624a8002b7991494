/*
 * Runs stored export sets without a window. Each test writes a set file into a temporary
 * directory, next to a copied dBase table, and passes its path either to LoadExportSetForRun, to
 * look at the job made from it, or to RunExportSet, to look at the exported bytes and the recorded
 * messages. The fixture supplies the recorder and a silent progress sink that the runs share
 * within one test. One test also drives ExportRun by hand from a loaded job and expects the same
 * bytes as the set run.
 */
#include "app/ExportSetJob.h"

#include "data/Table.h"
#include "export/ExportRun.h"
#include "export/ProgressSink.h"
#include "platform/Error.h"
#include "support/MessageRecorder.h"
#include "support/TestPaths.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <string>

namespace tabwell::test {
namespace {

namespace fs = std::filesystem;
using exporting::GridColumn;

class ExportSetJobTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        fs::create_directories(m_dir / "data");
        // The memo file travels with the table under the same base name, which is how dBase pairs
        // a .dbf with its .dbt.
        fs::copy_file(FixturePath("dbase/db3memo.dbf"), m_dir / "data" / "db3memo.dbf");
        fs::copy_file(FixturePath("dbase/db3memo.dbt"), m_dir / "data" / "db3memo.dbt");
    }
    std::string Expand(std::string text) const
    {
        // The search starts again at the front after each replacement, so the loop ends only if
        // the directory's own path does not contain the placeholder. The 5 is the length of
        // "{dir}".
        for (size_t at; (at = text.find("{dir}")) != std::string::npos;)
            text.replace(at, 5, m_dir.Path().string());
        return text;
    }
    std::string WriteSet(const std::string& settings, const std::string& name = "RUN.exp") const
    {
        // NAME and BORN are selected and QTY has an empty Selection, so an export of these rows
        // has two columns.
        const std::string rows = "[TableFields]\nField-1=NAME\nSelection-1=YES\nType-1=A\nSize-1=4\n"
                                 "Field-2=QTY\nSelection-2=\nType-2=N\nSize-2=0\n"
                                 "Field-3=BORN\nSelection-3=YES\nType-3=D\nSize-3=0\n";
        // The caller's lines land inside [Settings], behind the fixed keys and before the field
        // section, so a test passes bare key lines without a header.
        WriteFileBytes(m_dir / name,
                       Expand("[Settings]\nSourcepath={dir}/data\nFileName=db3memo.dbf\nFields=3\n" +
                              settings + "\n" + rows));
        return (m_dir / name).string();
    }

    TempDir m_dir;
    // GoogleTest builds a new fixture object for each test, so errors recorded in one test cannot
    // show up in another.
    MessageRecorder messages;
    exporting::NullProgressSink progress;
};

TEST_F(ExportSetJobTest, SetGivesTheWindowsChoices)
{
    const std::string set =
        WriteSet("Columns=0\nLines=1\nSeparator=<TAB>\nFieldNames=1\nExportFile={dir}/OUT.TXT\nIndexName=X\n"
                 "RangeBegin1=A\nRangeActive=0\n");
    const app::ExportSetJob job = app::LoadExportSetForRun(set);
    EXPECT_EQ(job.tablePath, (m_dir / "data" / "db3memo.dbf").string());
    EXPECT_EQ(job.options.layout, exporting::ExportLayout::Lines);
    EXPECT_EQ(job.options.separator, "<TAB>");
    EXPECT_TRUE(job.options.fieldNames);
    EXPECT_EQ(job.options.destination, (m_dir / "OUT.TXT").string());
    EXPECT_EQ(job.indexName, "X");
    EXPECT_EQ(job.range.begin1, "A");
    // The set stores RangeActive=0, yet a begin text of "A" is enough for the loaded range to be
    // active.
    EXPECT_TRUE(job.range.active);
    // Field rows count from 1 as the Field-N keys do, so Field-3 is found in row 3.
    EXPECT_EQ(job.grid.Cell(GridColumn::Fieldname, 3), "BORN");
    EXPECT_EQ(job.grid.Cell(GridColumn::Export, 2), "");
    // Three stored fields do not shrink the grid below its default number of rows.
    EXPECT_EQ(job.grid.RowCount(), exporting::FieldGrid::kDefaultRowCount);

    const app::ExportSetJob neither = app::LoadExportSetForRun(WriteSet("Columns=0\nLines=0\n", "N.EXP"));
    EXPECT_EQ(neither.options.layout, exporting::ExportLayout::None);
}

TEST_F(ExportSetJobTest, RunGivesTheBytesOfTheWindowsRun)
{
    const std::string set = WriteSet("Separator=,\nFieldNames=1\nExportFile={dir}/SET.TXT\n");
    // An empty output argument leaves the set's own ExportFile as the destination, hence SET.TXT
    // below.
    const exporting::ExportResult result = app::RunExportSet(set, "", messages, progress);
    ASSERT_EQ(result.status, exporting::ExportStatus::Finished) << result.errorText;
    EXPECT_TRUE(messages.Errors().empty());

    // The window after File Open: the same rows, the same choices, the same core run.
    const app::ExportSetJob job = app::LoadExportSetForRun(set);
    exporting::FieldGrid grid = job.grid;
    data::Table table;
    table.SetTableName(job.tablePath);
    table.Open();
    exporting::ExportRun run(grid, table, messages, progress);
    exporting::ExportOptions options = job.options;
    // The second run needs a file of its own, otherwise it would overwrite the one it is compared
    // with.
    options.destination = (m_dir / "WINDOW.TXT").string();
    ASSERT_EQ(run.Run(options).status, exporting::ExportStatus::Finished);

    const std::string bytes = ReadFileBytes(m_dir / "SET.TXT");
    EXPECT_EQ(bytes, ReadFileBytes(m_dir / "WINDOW.TXT"));
    // rfind with position 0 can match only at the start, so this checks a prefix. QTY is missing
    // from the header because it was not selected.
    EXPECT_EQ(bytes.rfind("NAME,BORN\r\n", 0), 0u);
    EXPECT_GT(result.recordsWritten, 0);
}

TEST_F(ExportSetJobTest, OutputOverrideReplacesTheDestination)
{
    const std::string set = WriteSet("ExportFile={dir}/SET.TXT\n");
    const std::string other = (m_dir / "OTHER.TXT").string();
    ASSERT_EQ(app::RunExportSet(set, other, messages, progress).status, exporting::ExportStatus::Finished);
    EXPECT_TRUE(fs::exists(other));
    // The stored destination must not even be created when an override is given.
    EXPECT_FALSE(fs::exists(m_dir / "SET.TXT"));
}

TEST_F(ExportSetJobTest, RefusedSetsRaiseWithTheWindowsMessages)
{
    WriteFileBytes(m_dir / "NOTABLE.EXP", "[Settings]\nDescription=x\n");
    EXPECT_THROW(app::LoadExportSetForRun((m_dir / "NOTABLE.EXP").string()), Error);

    WriteFileBytes(m_dir / "GONE.EXP", Expand("[Settings]\nSourcepath={dir}/gone\n"));
    try {
        app::LoadExportSetForRun((m_dir / "GONE.EXP").string());
        // Reached only when nothing was thrown; without it a set accepted by mistake would pass
        // the test.
        FAIL();
    } catch (const IoError& e) {
        EXPECT_EQ(std::string(e.what()), Expand("I/O-Fehler 3: {dir}/gone"));
    }

    WriteFileBytes(m_dir / "NOFILE.EXP", Expand("[Settings]\nFileName={dir}/data/none.dbf\n"));
    try {
        app::LoadExportSetForRun((m_dir / "NOFILE.EXP").string());
        FAIL();
    } catch (const IoError& e) {
        EXPECT_EQ(std::string(e.what()), Expand("Ungültiger Dateiname - {dir}/data/none.dbf"));
    }

    const std::string badIndex = WriteSet("IndexName=Nope\nExportFile={dir}/X.TXT\n", "IDX.EXP");
    // The index name is checked through the whole run, unlike the refusals above, which already
    // come from loading.
    EXPECT_THROW(app::RunExportSet(badIndex, "", messages, progress), Error);
}

TEST_F(ExportSetJobTest, RangeTheTableCannotTakeFailsTheRun)
{
    // The table has no index, so the stored bounds cannot be applied; the run must not export every record.
    const std::string set = WriteSet("ExportFile={dir}/R.TXT\nRangeBegin1=A\n");
    const exporting::ExportResult result = app::RunExportSet(set, "", messages, progress);
    EXPECT_EQ(result.status, exporting::ExportStatus::Failed);
    // Comparing the whole list also proves that the failure is reported once and with no further
    // error.
    EXPECT_EQ(messages.Errors(), std::vector<std::string>{exporting::kRangeFailed});
    EXPECT_EQ(ReadFileBytes(m_dir / "R.TXT"), "");
}

} // namespace
} // namespace tabwell::test
