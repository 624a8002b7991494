/*
 * Checks the grid that lists a table's fields for export, without running an export. The tests
 * fill it either from an in-memory table through LoadFromTable or cell by cell through SetCell,
 * then read it back through Cell, CanEdit and SelectedRows. Row 0 holds the titles, so the table's
 * n-th field stands in row n and a grid for n fields needs n + 1 rows, with 20 as the lower limit.
 * Reloading needs ClearFieldList first, and the last test listens to the two callbacks that report
 * changes.
 */
#include "export/FieldGrid.h"

#include "data/Table.h"
#include "support/MemoryTable.h"

#include <gtest/gtest.h>

namespace tabwell::exporting {
namespace {

using data::FieldKind;
using test::MemoryTableSource;

// Each field's size equals its number, so a cell betrays the field it came from: F25 has size 25.
// A table that is already open has to be closed before it is passed in again.
void OpenWithFields(data::Table& table, int count)
{
    auto source = std::make_unique<MemoryTableSource>();
    for (int i = 0; i < count; ++i)
        source->AddField("F" + std::to_string(i + 1), FieldKind::String, static_cast<uint16_t>(i + 1));
    test::OpenMemoryTable(table, std::move(source));
}

TEST(FieldGrid, StartsWithTitlesAndTwentyRows)
{
    FieldGrid grid;
    EXPECT_EQ(grid.RowCount(), 20);
    const char* titles[] = {"Export", "Fieldname", "Type", "Size", "From", "To"};
    for (int c = 0; c < FieldGrid::kColumnCount; ++c)
        EXPECT_EQ(grid.Cell(c, 0), titles[c]);
}

TEST(FieldGrid, LoadGrowsForManyFieldsAndClearShrinksAgain)
{
    data::Table table;
    FieldGrid grid;
    OpenWithFields(table, 25);
    grid.ClearFieldList();
    grid.LoadFromTable(table);
    ASSERT_EQ(grid.RowCount(), 26);
    EXPECT_EQ(grid.Cell(GridColumn::Fieldname, 25), "F25");
    EXPECT_EQ(grid.Cell(GridColumn::Size, 25), "25");

    // Row 2 is filled again by the second load, so a mark or bound left over from the first table
    // would silently apply to the new F2.
    grid.SetCell(GridColumn::Export, 2, "YES");
    grid.SetCell(GridColumn::From, 2, "x");
    table.Close();
    OpenWithFields(table, 3);
    grid.ClearFieldList();
    grid.LoadFromTable(table);
    ASSERT_EQ(grid.RowCount(), 20);
    EXPECT_EQ(grid.Cell(GridColumn::Fieldname, 3), "F3");
    // Rows 4 to 19 held F4 to F19 of the first table; three fields fill only rows 1 to 3, and the
    // rest must come back blank.
    for (int r = 4; r < 20; ++r) {
        for (int c = 0; c < FieldGrid::kColumnCount; ++c)
            EXPECT_EQ(grid.Cell(c, r), "") << c << "," << r;
    }
    EXPECT_EQ(grid.Cell(GridColumn::Export, 2), "");
    EXPECT_EQ(grid.Cell(GridColumn::From, 2), "");
    EXPECT_EQ(grid.Cell(GridColumn::Fieldname, 0), "Fieldname");
}

TEST(FieldGrid, TypeCodesAndSizesFollowTheFieldKind)
{
    struct Case
    {
        FieldKind kind;
        uint16_t size;
        const char* type;
    };
    const Case cases[] = {
        {FieldKind::String, 20, "A"},  {FieldKind::SmallInt, 0, "S"}, {FieldKind::Integer, 0, "I"},
        {FieldKind::Word, 0, "W"},     {FieldKind::Boolean, 0, "L"},  {FieldKind::Float, 0, "N"},
        {FieldKind::Currency, 0, "N"}, {FieldKind::BCD, 17, "#"},     {FieldKind::Date, 0, "D"},
        {FieldKind::Time, 0, "T"},     {FieldKind::DateTime, 0, "@"}, {FieldKind::Bytes, 8, "Y"},
        {FieldKind::Memo, 10, "M"},    {FieldKind::Graphic, 0, "G"},  {FieldKind::VarBytes, 30, ""},
        {FieldKind::Blob, 65535, ""},
    };
    auto source = std::make_unique<MemoryTableSource>();
    // Names may repeat here: Float and Currency both give "FN", VarBytes and Blob both give "F".
    // The checks below therefore go by row, not by name.
    for (const Case& c : cases)
        source->AddField(std::string("F") + c.type, c.kind, c.size);
    data::Table table;
    test::OpenMemoryTable(table, std::move(source));
    FieldGrid grid;
    grid.LoadFromTable(table);
    for (size_t i = 0; i < std::size(cases); ++i) {
        const int row = static_cast<int>(i) + 1;
        EXPECT_EQ(grid.Cell(GridColumn::Type, row), cases[i].type) << row;
        EXPECT_EQ(grid.Cell(GridColumn::Size, row), std::to_string(cases[i].size)) << row;
        // Loading marks nothing for export.
        EXPECT_EQ(grid.Cell(GridColumn::Export, row), "") << row;
    }
}

TEST(FieldGrid, EditRuleByColumnAndType)
{
    FieldGrid grid;
    // The last two entries are a row without a type and a lower-case "a", which must not pass for
    // "A".
    const char* types[] = {"A", "S", "I", "W", "N", "L", "D", "T", "#", "@", "M", "G", "Y", "", "a"};
    for (int i = 0; i < static_cast<int>(std::size(types)); ++i)
        grid.SetCell(GridColumn::Type, i + 1, types[i]);
    for (int i = 0; i < static_cast<int>(std::size(types)); ++i) {
        const int row = i + 1;
        const std::string type = types[i];
        // The length test is needed because find("") returns 0, which would count an empty type as
        // found.
        const bool bounds = type.size() == 1 && std::string("ASIWNLDT").find(type) != std::string::npos;
        EXPECT_FALSE(grid.CanEdit(0, row)) << type;
        EXPECT_FALSE(grid.CanEdit(1, row)) << type;
        EXPECT_FALSE(grid.CanEdit(2, row)) << type;
        EXPECT_EQ(grid.CanEdit(3, row), type == "A") << type;
        EXPECT_EQ(grid.CanEdit(4, row), bounds) << type;
        EXPECT_EQ(grid.CanEdit(5, row), bounds) << type;
    }
    EXPECT_FALSE(grid.CanEdit(3, 0)); // the title row
}

TEST(FieldGrid, ToggleAndSelectedRows)
{
    FieldGrid grid;
    grid.SetCell(GridColumn::Fieldname, 1, "NAME");
    grid.SetCell(GridColumn::Fieldname, 3, "QTY");
    grid.ToggleExportMark(3);
    grid.ToggleExportMark(1);
    grid.ToggleExportMark(5); // an empty row takes the mark but is never written
    EXPECT_EQ(grid.Cell(GridColumn::Export, 5), "YES");
    // The marks were set on row 3 before row 1, yet the rows come back in ascending order.
    EXPECT_EQ(grid.SelectedRows(), (std::vector<int>{1, 3}));

    grid.SetCell(GridColumn::Export, 1, "x"); // any text counts as marked, one toggle clears it
    EXPECT_TRUE(grid.IsSelected(1));
    grid.ToggleExportMark(1);
    EXPECT_EQ(grid.Cell(GridColumn::Export, 1), "");
    EXPECT_EQ(grid.SelectedRows(), (std::vector<int>{3}));
}

TEST(FieldGrid, TellsItsViewAboutChanges)
{
    FieldGrid grid;
    std::vector<std::pair<int, int>> changed;
    int resized = 0;
    grid.onCellChanged = [&](int c, int r) { changed.emplace_back(c, r); };
    grid.onRowCountChanged = [&] { ++resized; };
    grid.ToggleExportMark(2);
    grid.SetRowCount(30);
    // Resizing to 30 rows reports no cell, and the toggle reports only column 0 of its row.
    EXPECT_EQ(changed, (std::vector<std::pair<int, int>>{{0, 2}}));
    EXPECT_EQ(resized, 1);
}

} // namespace
} // namespace tabwell::exporting
