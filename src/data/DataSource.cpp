#include "data/DataSource.h"

#include "data/DataLink.h"
#include "data/MemberList.h"

namespace tabwell::data {

DataSource::DataSource(void* owner) : m_owner(owner) {}

DataSource::~DataSource()
{
    if (m_dataSet)
        RemoveMember(m_dataSet->m_dataSources, this);
    m_dataSet = nullptr;
    // Links outlive their data source in many forms; they become inactive and forget it.
    std::vector<DataLink*> links = m_links;
    m_links.clear();
    for (DataLink* link : links) {
        link->m_dataSource = nullptr;
        link->UpdateState();
    }
}

void DataSource::SetDataSet(Table* table)
{
    if (MoveMember(m_dataSet, table, &Table::m_dataSources, this))
        UpdateLinkStates();
}

DataSetState DataSource::State() const
{
    if (!m_dataSet || !m_enabled)
        return DataSetState::Inactive;
    return m_dataSet->State();
}

void DataSource::SetEnabled(bool enabled)
{
    if (enabled == m_enabled)
        return;
    m_enabled = enabled;
    UpdateLinkStates();
}

void DataSource::UpdateLinkStates()
{
    NotifyDataEvent(DataEvent::UpdateState, 0);
}

void DataSource::NotifyDataEvent(DataEvent event, int64_t info)
{
    if (!m_enabled && event != DataEvent::UpdateState)
        return;
    // By index, without a copy (this runs for every move of the table): a link that leaves meanwhile only
    // shifts the ones after it, and none is reached after it is gone.
    for (size_t i = 0; i < m_links.size(); ++i)
        m_links[i]->NotifyDataEvent(event, info);
}

} // namespace tabwell::data
