#pragma once

#include <functional>
#include <string>
#include <vector>

namespace tabwell::data {
class Field;
class Table;
} // namespace tabwell::data

namespace tabwell::exporting {

// Columns of the field grid.
enum class GridColumn
{
    Export = 0,
    Fieldname = 1,
    Type = 2,
    Size = 3,
    From = 4,
    To = 5,
};

// The model behind the field grid: row 0 holds the titles, every body row the six texts of one field
// (Export, Fieldname, Type, Size, From, To). It is the only store of the per-field choices of an export;
// the grid widget shows and edits it, the record test and the writers read it, and the record test writes
// its default bounds back into it.
class FieldGrid
{
public:
    static constexpr int kColumnCount = 6;
    static constexpr int kDefaultRowCount = 20; // title row included
    // The most body rows a grid filled from a table can have: Paradox counts a table's fields in a signed
    // 16-bit number, and a dBASE header has room for far fewer.
    static constexpr int kMaxFieldRows = 32767;
    static constexpr const char* kMarked = "YES";

    // 20 rows: the titles in row 0, every body row empty.
    FieldGrid();

    int RowCount() const { return static_cast<int>(m_rows.size()); }
    // Rows beyond the new count disappear; new rows are empty. At least the title row stays.
    void SetRowCount(int rows);

    // Out-of-range cells read as the empty text; writing one is a programmer error.
    const std::string& Cell(int col, int row) const;
    const std::string& Cell(GridColumn col, int row) const { return Cell(static_cast<int>(col), row); }
    void SetCell(int col, int row, const std::string& text);
    void SetCell(GridColumn col, int row, const std::string& text)
    {
        SetCell(static_cast<int>(col), row, text);
    }

    // "Export", "Fieldname", "Type", "Size", "From", "To" into row 0.
    void WriteTitles();
    // 20 rows with rows 1 to 19 empty in all six columns (the title row is kept).
    void ClearFieldList();
    // One row per field of the open table, row r for the field at position r - 1, growing the grid where
    // the table has more fields than rows: Export emptied, Fieldname, the type code, the Size in decimal.
    // Call it on a cleared grid; rows after the last field are left as they are.
    void LoadFromTable(data::Table& table);

    // The field of the table a body row stands for. A table may have several fields of one name (dBASE
    // tables do), so the rows are matched by name and position: the n-th row of a name takes the n-th field
    // of that name, names compared as the table compares them. A row past the fields of its name takes
    // the first of them; a name the table lacks raises "Feld '%s' nicht gefunden".
    data::Field& FieldOfRow(data::Table& table, int row) const;

    // Empty Export cell -> "YES", any other text -> empty. Works on every body row.
    void ToggleExportMark(int row);
    // Whether a key press may open the in-place editor in this cell: Size in "A" rows; From and To in rows
    // of type "A", "S", "I", "W", "N", "L", "D", "T". Exact, case-sensitive comparisons.
    bool CanEdit(int col, int row) const;
    // Whether the row is written by an export: both Fieldname and Export non-empty.
    bool IsSelected(int row) const;
    // The selected body rows in grid order (the order of the values in the output).
    std::vector<int> SelectedRows() const;

    // Told after a cell's text changed (also by the record test's defaults) and after the row count
    // changed, so a view can follow. May be empty.
    std::function<void(int col, int row)> onCellChanged;
    std::function<void()> onRowCountChanged;

private:
    std::vector<std::vector<std::string>> m_rows;
};

} // namespace tabwell::exporting
