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
