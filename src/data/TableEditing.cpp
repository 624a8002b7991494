/*
 * Carries a table through editing: Edit and Insert prepare m_editBuffer and point m_buffer at it,
 * then Post stores it or Cancel drops it, and the table returns to Browse. Delete works on the
 * file directly. A write first passes FindRefusal and CheckUnchangedOnDisk, goes through a
 * TableWriter and ends in ReopenAt, because record numbers and positions may have shifted.
 * Before-hooks run ahead of the state change or write they announce, so an exception from one
 * stops that step.
 */
#include "data/Table.h"
#include "data/TableMessages.h"
#include "data/TableWriter.h"
#include "data/WriteMessages.h"
#include "platform/Error.h"
#include "platform/Messages.h"

#include <algorithm>

namespace tabwell::data {

namespace msg = platform::messages;

// ---------------------------------------------------------------------------------------------------------
// Leaving key entry and editing

void Table::CheckBrowseMode()
{
    CheckActive();
    if (EventHeard(DataEvent::CheckBrowseMode))
        NotifyDataEvent(DataEvent::CheckBrowseMode, 0);
    switch (m_state) {
    case DataSetState::SetKey:
        Post();
        break;
    case DataSetState::Edit:
    case DataSetState::Insert:
        // Sent before m_modified is tested, so that a field set by a listener in response still
        // counts as a change and leads to Post.
        NotifyDataEvent(DataEvent::UpdateRecord, 0);
        if (m_modified)
            Post();
        else
            Cancel();
        break;
    case DataSetState::Inactive:
    case DataSetState::Browse:
        break;
    }
}

// ---------------------------------------------------------------------------------------------------------
// Editing

void Table::StartEditing(DataSetState state)
{
    m_editBuffer.Reset(m_fields.size());
    if (state == DataSetState::Edit) {
        // Edit alone copies the stored values; Insert starts from the buffer as Reset leaves it.
        for (size_t c = 0; c < m_fields.size(); ++c)
            m_source->Read(m_record, static_cast<int>(c), m_editBuffer.values[c]);
    }
    m_buffer = &m_editBuffer;
    SetState(state);
    m_modified = false;
}

void Table::EndEditing()
{
    m_buffer = nullptr;
    SetState(DataSetState::Browse);
    RestoreCurrentRecord();
}

void Table::Edit()
{
    CheckActive();
    if (m_state == DataSetState::Edit || m_state == DataSetState::Insert)
        return;
    EnsureCount();
    // With no record to edit, as in an empty table, this becomes an insert and the insert hooks
    // run instead of the edit ones.
    if (!m_record || m_count == 0) {
        Insert();
        return;
    }
    CheckBrowseMode();
    RunEvent(&TableEvents::beforeEdit);
    StartEditing(DataSetState::Edit);
    NotifyDataEvent(DataEvent::RecordChange, 0);
    RunEvent(&TableEvents::afterEdit);
}

void Table::Insert()
{
    CheckActive();
    CheckBrowseMode();
    RunEvent(&TableEvents::beforeInsert);
    StartEditing(DataSetState::Insert);
    NotifyDataEvent(DataEvent::DataSetChange, 0);
    RunEvent(&TableEvents::afterInsert);
}

// The record goes where the file keeps it (key order or the end) either way; Append is Insert by another
// name.
void Table::Append()
{
    Insert();
}

std::string Table::FindRefusal()
{
    // Worked out once and then kept, so repeated CanModify calls do not test the file again.
    if (!m_refusalKnown) {
        // A table opened over a reader has no file of its own to write.
        m_refusal = m_fileWatch.Known() ? WriteRefusal(FilePath(), *m_source)
                                        : std::string(tablemessages::kNoFileToWrite);
        m_refusalKnown = true;
    }
    return m_refusal;
}

bool Table::CanModify() const
{
    return Active() && ModifyRefusal().empty();
}

std::string Table::ModifyRefusal() const
{
    if (!Active())
        return {};
    return const_cast<Table*>(this)->FindRefusal();
}

// Finds the number the record will have in the written file, or throws on a duplicate key;
// editedRecord is -1 for an insert.
uint32_t Table::KeyPosition(int64_t editedRecord)
{
    const IndexDef* primary = nullptr;
    for (const auto& def : m_source->Indexes()) {
        if (def.primary)
            primary = &def;
    }
    const uint32_t total = m_source->RecordCount();
    // Without a usable primary key there is no order to keep: an edited record keeps its number
    // and a new one goes after the last.
    if (!primary || !m_source->Info().keyed || primary->fields.empty())
        return editedRecord >= 0 ? static_cast<uint32_t>(editedRecord) : total;
    const KeyComparator comparator(m_source->Info(), *primary);
    const size_t parts = primary->fields.size();
    std::vector<KeyPart> key(parts);
    for (size_t p = 0; p < parts; ++p)
        comparator.Prepare(m_editBuffer.values[static_cast<size_t>(primary->fields[p])], key[p]);
    std::vector<KeyPart> probe(parts);
    Value value;
    const auto compareAt = [&](uint32_t n) {
        const uint8_t* rec = m_source->Record(n);
        for (size_t p = 0; p < parts; ++p) {
            m_source->Read(rec, primary->fields[p], value);
            comparator.Prepare(value, probe[p]);
        }
        return comparator.CompareKeys(probe.data(), key.data(), parts);
    };
    // The natural order of a keyed table is its key order.
    uint32_t lo = 0;
    uint32_t hi = total;
    // Ends with lo at the first record whose key is not below the new one, or at total.
    while (lo < hi) {
        const uint32_t mid = lo + (hi - lo) / 2;
        if (compareAt(mid) < 0)
            lo = mid + 1;
        else
            hi = mid;
    }
    // Equal keys sit together from lo on. An edited record may match its own old key; a match on
    // another record is a violation.
    for (uint32_t n = lo; n < total && compareAt(n) == 0; ++n) {
        if (static_cast<int64_t>(n) != editedRecord) {
            RestoreCurrentRecord();
            throw EngineError(writemessages::kKeyViolation);
        }
    }
    // compareAt read other records, and a source may reuse one buffer for them, so the cursor's
    // own record is fetched again.
    RestoreCurrentRecord();
    // An edited record's old copy may count among those below lo, and its removal moves the target
    // down by one: with keys 10, 20, 30, changing record 0 to 25 gives lo 2 and position 1.
    return editedRecord >= 0 && editedRecord < static_cast<int64_t>(lo) ? lo - 1 : lo;
}

void Table::Post()
{
    if (m_state == DataSetState::SetKey) {
        PostKeyBuffer(true);
        return;
    }
    if (m_state != DataSetState::Edit && m_state != DataSetState::Insert)
        throw EngineError(msg::kNotInKeyEntry);
    NotifyDataEvent(DataEvent::UpdateRecord, 0);
    NotifyDataEvent(DataEvent::CheckBrowseMode, 0);
    RunEvent(&TableEvents::beforePost);
    const bool inserting = m_state == DataSetState::Insert;
    // Starting values alone are no change; with one they are stored too.
    const bool changed = std::any_of(m_editBuffer.assigned.begin(), m_editBuffer.assigned.end(),
                                     [](uint8_t a) { return a == kAssigned; });
    int64_t record = RecordNumber();
    // A new record is written even with nothing assigned, an edited one only when a field is.
    if (inserting || changed) {
        // Whatever fails here (a refusal, a key violation, the disk) leaves the record in its state.
        const std::string refusal = FindRefusal();
        if (!refusal.empty())
            throw EngineError(refusal);
        CheckUnchangedOnDisk();
        std::unique_ptr<TableWriter> writer = OpenTableWriter(FilePath(), *m_source);
        const uint32_t position = KeyPosition(inserting ? -1 : record);
        if (inserting)
            record = writer->Insert(position, m_editBuffer.values);
        else
            record = writer->Update(static_cast<uint32_t>(record), position, m_editBuffer.values,
                                    m_editBuffer.assigned);
        // The writer is let go before ReopenAt reads the file again.
        writer.reset();
        m_buffer = nullptr;
        SetState(DataSetState::Browse);
        ReopenAt(record);
    } else {
        EndEditing();
    }
    NotifyDataEvent(DataEvent::DataSetChange, 0);
    RunEvent(&TableEvents::afterPost);
}

void Table::Cancel()
{
    if (m_state == DataSetState::SetKey) {
        PostKeyBuffer(false);
        return;
    }
    if (m_state != DataSetState::Edit && m_state != DataSetState::Insert)
        return;
    RunEvent(&TableEvents::beforeCancel);
    EndEditing();
    NotifyDataEvent(DataEvent::DataSetChange, 0);
    RunEvent(&TableEvents::afterCancel);
}

void Table::Delete()
{
    CheckActive();
    // A record not yet posted, or a key entry, has nothing in the file to remove, so deleting it
    // means cancelling.
    if (m_state == DataSetState::Insert || m_state == DataSetState::SetKey) {
        Cancel();
        return;
    }
    EnsureCount();
    if (!m_record || m_count == 0)
        throw EngineError(tablemessages::kDataSetEmpty);
    NotifyDataEvent(DataEvent::CheckBrowseMode, 0);
    RunEvent(&TableEvents::beforeDelete);
    RunEvent(&TableEvents::beforeScroll);
    const std::string refusal = FindRefusal();
    if (!refusal.empty())
        throw EngineError(refusal);
    CheckUnchangedOnDisk();
    const int64_t record = RecordNumber();
    // Remembered because ReopenAt(-1) sends the cursor to the start. Returning to the same
    // position shows the following record: after deleting at 3, the one that was at 4.
    const int64_t position = m_position;
    OpenTableWriter(FilePath(), *m_source)->Delete(static_cast<uint32_t>(record));
    // Reached once the delete has succeeded, so a failed one leaves the edit open. The edited
    // values are dropped, not posted.
    if (m_state == DataSetState::Edit) {
        m_buffer = nullptr;
        SetState(DataSetState::Browse);
    }
    ReopenAt(-1);
    PositionOn(position);
    NotifyDataEvent(DataEvent::DataSetChange, 0);
    RunEvent(&TableEvents::afterDelete);
    RunEvent(&TableEvents::afterScroll);
}

} // namespace tabwell::data
