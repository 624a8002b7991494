/*
 * Ties a control to one field by name and hands the link's reactions on to optional callbacks. The
 * field is looked up anew at each use, so the link stores no pointer to it.
 */
#include "data/FieldDataLink.h"

#include "data/DataSource.h"
#include "data/FlagScope.h"
#include "data/Table.h"

namespace tabwell::data {

void FieldDataLink::SetFieldName(const std::string& name)
{
    m_fieldName = name;
    if (onDataChange)
        onDataChange();
}

Field* FieldDataLink::Field() const
{
    Table* table = DataSet();
    if (!table || !table->Active() || m_fieldName.empty())
        return nullptr;
    return table->FindField(m_fieldName);
}

bool FieldDataLink::Edit()
{
    Table* table = DataSet();
    if (!table || !table->Active() || !Field() || ReadOnly())
        return false;
    const DataSetState state = table->State();
    // A table already being written is accepted even with AutoEdit off; that setting only decides
    // whether a browsing table may be switched to editing.
    if (state == DataSetState::Edit || state == DataSetState::Insert || state == DataSetState::SetKey)
        return true;
    if (!DataSource()->AutoEdit())
        return false;
    table->Edit();
    // Success is judged by the state the table has reached, not by the call having returned.
    return table->State() == DataSetState::Edit || table->State() == DataSetState::Insert;
}

void FieldDataLink::ActiveChanged()
{
    if (onDataChange)
        onDataChange();
}

void FieldDataLink::EditingChanged()
{
    if (onEditingChange)
        onEditingChange();
}

void FieldDataLink::RecordChanged(tabwell::data::Field* field)
{
    // A field written by this control's own update need not be shown back to it.
    if (m_updating || (field && field != Field()))
        return;
    if (onDataChange)
        onDataChange();
}

void FieldDataLink::UpdateData()
{
    if (!onUpdateData)
        return;
    // Set while the control writes its field, so that RecordChanged ignores the echo of that
    // write.
    const FlagScope updating(m_updating);
    onUpdateData();
}

} // namespace tabwell::data
