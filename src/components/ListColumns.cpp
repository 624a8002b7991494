/*
 * Answers what list printing asks about a column by passing the question to the field behind it.
 * The list of fields is fixed when the object is made, so later changes of visibility or order do
 * not reach it, while titles, widths and texts are read from the fields at each call. It holds
 * plain pointers, so the fields must outlive it, and column numbers must lie between 0 and Count()
 * - 1.
 */
#include "components/ListColumns.h"

#include "data/Table.h"

namespace tabwell::components {

FieldColumns FieldColumns::VisibleFields(data::Table& table)
{
    std::vector<data::Field*> fields;
    for (int i = 0; i < table.FieldCount(); ++i) {
        data::Field& field = table.Fields(i);
        if (field.Visible())
            fields.push_back(&field);
    }
    return FieldColumns(std::move(fields));
}

std::string FieldColumns::Title(int column) const
{
    return m_fields[static_cast<size_t>(column)]->DisplayLabel();
}

int FieldColumns::DisplayWidth(int column) const
{
    return m_fields[static_cast<size_t>(column)]->DisplayWidth();
}

data::Alignment FieldColumns::ColumnAlignment(int column) const
{
    return m_fields[static_cast<size_t>(column)]->FieldAlignment();
}

std::string FieldColumns::Text(int column) const
{
    const data::Field& field = *m_fields[static_cast<size_t>(column)];
    const data::Table& table = field.DataSet();
    // In a state other than Browse the field is still asked for its text, even without a current
    // record.
    if (table.CurrentRecord() == nullptr && table.State() == data::DataSetState::Browse)
        return {};
    return field.DisplayText();
}

} // namespace tabwell::components
