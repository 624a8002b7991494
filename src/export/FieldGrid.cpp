/*
 * Keeps the choices of an export as rows of six texts under a title row and tells a view when they
 * change. LoadFromTable fills the rows from the fields of a table and grows the grid on the way;
 * marking, the right to edit and selection are then worked out from the cell texts alone, with no
 * flags kept beside them. Changes after construction go through SetCell and SetRowCount, so the
 * callbacks fire only when something differs. FieldOfRow leads from a row back to its field.
 */
#include "export/FieldGrid.h"

#include "data/FieldKind.h"
#include "data/Table.h"
#include "platform/Strings.h"

#include <cassert>

namespace tabwell::exporting {

namespace {

// Cell returns a reference, so an out-of-range read needs an empty text that outlives the call.
const std::string kEmpty;
constexpr const char* kTitles[FieldGrid::kColumnCount] = {"Export", "Fieldname", "Type",
                                                          "Size",   "From",      "To"};

bool IsOneOf(const std::string& text, std::initializer_list<const char*> codes)
{
    for (const char* code : codes) {
        if (text == code)
            return true;
    }
    return false;
}

} // namespace

FieldGrid::FieldGrid()
{
    m_rows.assign(kDefaultRowCount, std::vector<std::string>(kColumnCount));
    WriteTitles();
}

void FieldGrid::SetRowCount(int rows)
{
    if (rows < 1)
        rows = 1;
    if (rows == RowCount())
        return;
    m_rows.resize(static_cast<size_t>(rows), std::vector<std::string>(kColumnCount));
    // Called after the resize, so a listener already sees the new count.
    if (onRowCountChanged)
        onRowCountChanged();
}

const std::string& FieldGrid::Cell(int col, int row) const
{
    if (col < 0 || col >= kColumnCount || row < 0 || row >= RowCount())
        return kEmpty;
    return m_rows[static_cast<size_t>(row)][static_cast<size_t>(col)];
}

void FieldGrid::SetCell(int col, int row, const std::string& text)
{
    assert(col >= 0 && col < kColumnCount && row >= 0 && row < RowCount());
    std::string& cell = m_rows[static_cast<size_t>(row)][static_cast<size_t>(col)];
    // An equal text ends here without a callback, so a view that writes back what it was just told
    // does not start a loop.
    if (cell == text)
        return;
    cell = text;
    if (onCellChanged)
        onCellChanged(col, row);
}

void FieldGrid::WriteTitles()
{
    for (int c = 0; c < kColumnCount; ++c)
        SetCell(c, 0, kTitles[c]);
}

void FieldGrid::ClearFieldList()
{
    // Comes first, so that every row of the loop exists.
    SetRowCount(kDefaultRowCount);
    for (int r = 1; r < kDefaultRowCount; ++r) {
        for (int c = 0; c < kColumnCount; ++c)
            SetCell(c, r, kEmpty);
    }
}

void FieldGrid::LoadFromTable(data::Table& table)
{
    const int count = table.FieldCount();
    for (int p = 0; p < count; ++p) {
        const int r = p + 1;
        // The position rises by one per field, so a single new row is enough each time.
        if (r >= RowCount())
            SetRowCount(RowCount() + 1);
        data::Field& field = table.Fields(p);
        SetCell(GridColumn::Export, r, kEmpty);
        SetCell(GridColumn::Fieldname, r, field.FieldName());
        std::string_view code = data::TypeCode(field.Kind());
        // A kind without a code leaves the cell as it was, which is one reason the grid has to be
        // cleared before.
        if (!code.empty())
            SetCell(GridColumn::Type, r, std::string(code));
        SetCell(GridColumn::Size, r, std::to_string(field.Size()));
    }
}

data::Field& FieldGrid::FieldOfRow(data::Table& table, int row) const
{
    const std::string& name = Cell(GridColumn::Fieldname, row);
    int earlier = 0; // rows of the same name above this one
    // With rows named A, B, a, row 3 finds one earlier row of its name, so the loop below passes
    // over the first such field and returns the second.
    for (int r = 1; r < row && r < RowCount(); ++r) {
        if (platform::EqualsIgnoreAsciiCase(Cell(GridColumn::Fieldname, r), name))
            ++earlier;
    }
    if (earlier > 0) {
        const int count = table.FieldCount();
        for (int p = 0; p < count; ++p) {
            data::Field& field = table.Fields(p);
            // The name is tested first, so the count falls only on a match.
            if (platform::EqualsIgnoreAsciiCase(field.FieldName(), name) && earlier-- == 0)
                return field;
        }
    }
    return table.FieldByName(name);
}

void FieldGrid::ToggleExportMark(int row)
{
    if (row < 1 || row >= RowCount())
        return;
    SetCell(GridColumn::Export, row, Cell(GridColumn::Export, row).empty() ? kMarked : kEmpty);
}

bool FieldGrid::CanEdit(int col, int row) const
{
    if (row < 1 || row >= RowCount())
        return false;
    const std::string& type = Cell(GridColumn::Type, row);
    if (col == static_cast<int>(GridColumn::Size))
        return type == "A";
    if (col == static_cast<int>(GridColumn::From) || col == static_cast<int>(GridColumn::To))
        return IsOneOf(type, {"A", "S", "I", "W", "N", "L", "D", "T"});
    return false;
}

bool FieldGrid::IsSelected(int row) const
{
    // The titles are non-empty in both columns, so row 0 has to be kept out by number; rows past
    // the end read as empty.
    return row >= 1 && !Cell(GridColumn::Fieldname, row).empty() && !Cell(GridColumn::Export, row).empty();
}

std::vector<int> FieldGrid::SelectedRows() const
{
    std::vector<int> rows;
    for (int r = 1; r < RowCount(); ++r) {
        if (IsSelected(r))
            rows.push_back(r);
    }
    return rows;
}

} // namespace tabwell::exporting
