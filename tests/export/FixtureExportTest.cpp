// Exports of the committed fixture tables, written by pxlib and python3-dbf.
#include "data/Table.h"
#include "export/ExportRun.h"
#include "export/FieldGrid.h"
#include "export/ProgressSink.h"
#include "support/MessageRecorder.h"
#include "support/TestPaths.h"

#include <gtest/gtest.h>

namespace tabwell::exporting {
namespace {

class CountingSink : public ProgressSink
{
public:
    int32_t total = -1;
    int32_t last = 0;
    int steps = 0;
    void StartProgress(int32_t t) override { total = t; }
    bool Canceled() const override { return false; }
    void StepProgress(int32_t count) override
    {
        last = count;
        ++steps;
    }
};

struct FixtureExport
{
    data::Table table;
    FieldGrid grid;
    test::MessageRecorder messages;
    CountingSink sink;
    test::TempDir dir;
    ExportOptions options;

    explicit FixtureExport(const std::string& fixture)
    {
        table.SetTableName(test::FixturePath(fixture).string());
        table.Open();
        grid.LoadFromTable(table);
        options.destination = (dir / "OUT.TXT").string();
    }
    int Row(const std::string& name) const
    {
        for (int r = 1; r < grid.RowCount(); ++r) {
            if (grid.Cell(GridColumn::Fieldname, r) == name)
                return r;
        }
        ADD_FAILURE() << "no row " << name;
        return 0;
    }
    std::string Run()
    {
        ExportRun run(grid, table, messages, sink);
        ExportResult result = run.Run(options);
        EXPECT_EQ(result.status, ExportStatus::Finished);
        EXPECT_TRUE(messages.Entries().empty());
        return test::ReadFileBytes(options.destination);
    }
};

// The shape of the documented example over a keyed Paradox table: a cut string field and an integer field,
// separator ";", field names on, two passing records (Satz 10, 10) and (Satz 20, 20).
TEST(FixtureExport, ParadoxExampleInBothLayouts)
{
    for (ExportLayout layout : {ExportLayout::Columns, ExportLayout::Lines}) {
        FixtureExport e("paradox/keyed.db");
        const int name = e.Row("Name");
        const int nr = e.Row("Nr");
        // The grid's row order is the order of the output: Nr, the table's first field, comes first.
        e.grid.SetCell(GridColumn::Export, name, "YES");
        e.grid.SetCell(GridColumn::Size, name, "6");
        e.grid.SetCell(GridColumn::Export, nr, "YES");
        e.grid.SetCell(GridColumn::From, nr, "10");
        e.grid.SetCell(GridColumn::To, nr, "20");
        e.options.separator = ";";
        e.options.fieldNames = true;
        e.options.layout = layout;
        const std::string out = e.Run();
        if (layout == ExportLayout::Columns)
            EXPECT_EQ(out, "Nr;Name\r\n10;Satz 1\r\n20;Satz 2");
        else
            EXPECT_EQ(out, "10\r\nSatz 1\r\n20\r\nSatz 2");
        EXPECT_EQ(e.sink.total, 200);
        EXPECT_EQ(e.sink.steps, 200); // skipped records are counted too
        EXPECT_EQ(e.sink.last, 200);
    }
}

TEST(FixtureExport, DbaseCutCountsCharactersAndLeavesNumbersWhole)
{
    FixtureExport e("dbase/db3memo.dbf");
    const int name = e.Row("NAME");
    const int qty = e.Row("QTY");
    e.grid.SetCell(GridColumn::Export, name, "YES");
    e.grid.SetCell(GridColumn::Size, name, "3");
    e.grid.SetCell(GridColumn::Export, qty, "YES");
    e.grid.SetCell(GridColumn::Size, qty, "1");
    e.grid.SetCell(GridColumn::From, qty, "-1");
    e.grid.SetCell(GridColumn::To, qty, "100");
    e.options.separator = ",";
    // Müller 12,5 and the blank record (QTY reads as 0) pass, Zoë -0,25 passes, 1234567,89 does not.
    EXPECT_EQ(e.Run(), "M\xc3\xbcl,12,5\r\n,\r\nZo\xc3\xab,-0,25");
}

// db3memo.dbf with its second field renamed from QTY to NAME, as a real table has two fields named
// Point_ID: the 11 name bytes of the second 32-byte field descriptor (offset 64) are rewritten.
std::string TwoFieldsOfOneName(const test::TempDir& dir)
{
    std::string bytes = test::ReadFileBytes(test::FixturePath("dbase/db3memo.dbf"));
    EXPECT_EQ(bytes.substr(64, 4), std::string("QTY\0", 4));
    bytes.replace(64, 11, std::string("NAME\0\0\0\0\0\0\0", 11));
    test::WriteFileBytes(dir / "TWICE.DBF", bytes);
    test::WriteFileBytes(dir / "TWICE.DBT", test::ReadFileBytes(test::FixturePath("dbase/db3memo.dbt")));
    // An absolute path: FixturePath leaves it as it is.
    return (dir / "TWICE.DBF").string();
}

TEST(FixtureExport, RowsOfOneNameTakeTheFieldsOfThatNameInTurn)
{
    test::TempDir tables;
    const std::string twice = TwoFieldsOfOneName(tables);

    // The record test and the writer: the second NAME row is the number field, with its bound and its own
    // Size (which a number ignores), the first NAME row the text field cut to 3 characters.
    {
        FixtureExport e(twice);
        ASSERT_EQ(e.grid.Cell(GridColumn::Fieldname, 2), "NAME");
        ASSERT_EQ(e.grid.Cell(GridColumn::Type, 2), "N");
        e.grid.SetCell(GridColumn::Export, 1, "YES");
        e.grid.SetCell(GridColumn::Size, 1, "3");
        e.grid.SetCell(GridColumn::Export, 2, "YES");
        e.grid.SetCell(GridColumn::Size, 2, "0");
        e.grid.SetCell(GridColumn::From, 2, "-1");
        e.grid.SetCell(GridColumn::To, 2, "100");
        e.options.separator = ",";
        e.options.fieldNames = true;
        EXPECT_EQ(e.Run(), "NAME,NAME\r\nM\xc3\xbcl,12,5\r\n,\r\nZo\xc3\xab,-0,25");
    }
    // A bound on the first row tests the text field.
    {
        FixtureExport e(twice);
        e.grid.SetCell(GridColumn::Export, 2, "YES");
        e.grid.SetCell(GridColumn::From, 1, "M");
        e.grid.SetCell(GridColumn::To, 1, "N");
        EXPECT_EQ(e.Run(), "12,5");
    }
    // The workers format from the same fields as the writer.
    for (ExportLayout layout : {ExportLayout::Columns, ExportLayout::Lines}) {
        FixtureExport e(twice);
        e.grid.SetCell(GridColumn::Export, 1, "YES");
        e.grid.SetCell(GridColumn::Export, 2, "YES");
        e.options.separator = ";";
        e.options.layout = layout;
        ExportRun run(e.grid, e.table, e.messages, e.sink);
        run.SetWorkerThreads(2);
        run.SetBlockRecords(1);
        const ExportResult result = run.Run(e.options);
        EXPECT_EQ(result.status, ExportStatus::Finished);
        EXPECT_GT(result.recordsFromWorkers, 0);
        const char* expected =
            layout == ExportLayout::Columns
                ? "M\xc3\xbcller;12,5\r\n;\r\nZo\xc3\xab;-0,25\r\nlast;1234567,89"
                : "M\xc3\xbcller\r\n12,5\r\n\r\n\r\nZo\xc3\xab\r\n-0,25\r\nlast\r\n1234567,89";
        EXPECT_EQ(test::ReadFileBytes(e.options.destination), expected);
    }
}

TEST(FixtureExport, EmptyTableWritesHeaderOnly)
{
    FixtureExport e("paradox/empty.db");
    e.grid.SetCell(GridColumn::Export, 1, "YES");
    e.options.fieldNames = true;
    EXPECT_EQ(e.Run(), "Name");
    EXPECT_EQ(e.sink.steps, 0);
}

} // namespace
} // namespace tabwell::exporting
