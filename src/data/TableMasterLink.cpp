/*
 * Keeps a detail table in step with the record its master stands on. The link's callbacks end in
 * MasterChanged, which rebuilds the view and goes to its first record, or in MasterDisabled, which
 * rebuilds it and tries to stay on the same record. SetMasterSource and SetMasterFields run
 * MasterChanged themselves when an active link needs its restriction renewed. The view is rebuilt
 * only while the detail is active.
 */
#include "data/TableMasterLink.h"

#include "data/DataSource.h"
#include "data/TableMessages.h"
#include "platform/Error.h"
#include "platform/Strings.h"

namespace tabwell::data {

std::vector<std::string> SplitNames(const std::string& text)
{
    std::vector<std::string> names;
    size_t start = 0;
    while (start <= text.size()) {
        size_t end = text.find(';', start);
        if (end == std::string::npos)
            end = text.size();
        std::string name = platform::TrimBlanks(std::string_view(text).substr(start, end - start));
        if (!name.empty())
            names.push_back(std::move(name));
        // Steps past the separator, and past the end after the last name, which stops the loop.
        // For "A; B;" the last round starts at 5, the text's size, finds an empty name and drops
        // it.
        start = end + 1;
    }
    return names;
}

void Table::MasterLink::ActiveChanged()
{
    if (Active())
        m_detail.MasterChanged();
    else
        m_detail.MasterDisabled();
}

void Table::MasterLink::RecordChanged(Field* field)
{
    // Key entry on the master shows its key buffer, not a record to follow.
    if (DataSource()->State() == DataSetState::SetKey)
        return;
    // A null field stands for a change of the whole record and always passes; a single field
    // matters only if the link uses it.
    if (field && !IsMasterField(*field))
        return;
    m_detail.MasterChanged();
}

bool Table::MasterLink::IsMasterField(const Field& field) const
{
    for (const auto& name : SplitNames(m_detail.m_masterFields)) {
        if (platform::EqualsIgnoreAsciiCase(name, field.FieldName()))
            return true;
    }
    return false;
}

// ---------------------------------------------------------------------------------------------------------
// The detail's side

DataSource* Table::MasterSource() const
{
    return m_masterLink ? m_masterLink->DataSource() : nullptr;
}

void Table::SetMasterSource(DataSource* source)
{
    // Checked before anything is changed, so a refused source leaves the present link as it was.
    if (source && source->DataSet() == this)
        throw EngineError(tablemessages::kCircularLinks);
    if (!source) {
        if (m_masterLink) {
            m_masterLink->SetDataSource(nullptr);
            m_masterLink.reset();
        }
        return;
    }
    if (!m_masterLink)
        m_masterLink = std::make_unique<MasterLink>(*this);
    if (m_masterLink->DataSource() == source) {
        // Assigned again: the restriction is rebuilt on the current index.
        if (m_masterLink->Active())
            MasterChanged();
        return;
    }
    m_masterLink->SetDataSource(source);
}

void Table::SetMasterFields(const std::string& fields)
{
    m_masterFields = fields;
    // While either side is inactive the names are just stored.
    if (Active() && m_masterLink && m_masterLink->Active())
        MasterChanged();
}

void Table::MasterChanged()
{
    if (!Active())
        return;
    CheckBrowseMode();
    BuildView();
    First();
}

void Table::MasterDisabled()
{
    // Without a restriction in force the view does not depend on the master, so the cursor and the
    // view are left alone.
    if (!Active() || !m_masterRestricted)
        return;
    CheckBrowseMode();
    // Read before the rebuild because the record's position differs in the new view; position 0 is
    // the fallback when it is not found.
    const int64_t record = RecordNumber();
    BuildView();
    const int64_t position = record >= 0 ? FindRecord(static_cast<uint32_t>(record)) : -1;
    PositionOn(position >= 0 ? position : 0);
    NotifyDataEvent(DataEvent::DataSetChange, 0);
}

} // namespace tabwell::data
