/*
 * Turns the events a data source passes on into calls of a link's virtual reactions, and keeps two
 * cached flags, active and editing, derived from the data source's state and the read-only flag.
 * Changes end in UpdateState, which compares fresh values with the cached ones and reports only
 * the differences.
 */
#include "data/DataLink.h"

#include "data/DataSource.h"
#include "data/MemberList.h"

namespace tabwell::data {

DataLink::DataLink() = default;

DataLink::~DataLink()
{
    if (m_dataSource)
        RemoveMember(m_dataSource->m_links, this);
}

void DataLink::SetDataSource(tabwell::data::DataSource* source)
{
    if (MoveMember(m_dataSource, source, &DataSource::m_links, this))
        UpdateState();
}

Table* DataLink::DataSet() const
{
    return m_dataSource ? m_dataSource->DataSet() : nullptr;
}

void DataLink::SetReadOnly(bool readOnly)
{
    if (readOnly == m_readOnly)
        return;
    m_readOnly = readOnly;
    UpdateState();
}

void DataLink::UpdateState()
{
    // Without a data source the state is Inactive and both flags fall; the DataSource destructor
    // relies on this when it clears the pointer and calls here.
    const DataSetState state = m_dataSource ? m_dataSource->State() : DataSetState::Inactive;
    const bool active = state != DataSetState::Inactive;
    const bool editing =
        active && !m_readOnly &&
        (state == DataSetState::SetKey || state == DataSetState::Edit || state == DataSetState::Insert);
    if (active != m_active) {
        // Stored before the virtual call, so a reaction that asks Active() gets the new answer.
        m_active = active;
        // A link that goes inactive stops editing before it is told so.
        if (!active && m_editing) {
            m_editing = false;
            EditingChanged();
        }
        ActiveChanged();
    }
    if (editing != m_editing) {
        m_editing = editing;
        EditingChanged();
    }
}

void DataLink::NotifyDataEvent(DataEvent event, int64_t info)
{
    // Handled ahead of the active test, because an inactive link learns only this way that it has
    // become active.
    if (event == DataEvent::UpdateState) {
        UpdateState();
        return;
    }
    if (!m_active)
        return;
    switch (event) {
    case DataEvent::FieldChange:
    case DataEvent::RecordChange:
        RecordChanged(reinterpret_cast<Field*>(info));
        break;
    case DataEvent::DataSetChange:
        DataSetChanged();
        break;
    case DataEvent::DataSetScroll:
        DataSetScrolled(info);
        break;
    case DataEvent::LayoutChange:
        LayoutChanged();
        break;
    case DataEvent::UpdateRecord:
        UpdateData();
        break;
    case DataEvent::CheckBrowseMode:
        CheckBrowseMode();
        break;
    case DataEvent::UpdateState:
        break;
    }
}

} // namespace tabwell::data
