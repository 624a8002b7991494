/*
 * Turns the values entered in key buffers into comparable key parts and uses them for ranges and
 * searches on the active index. StartKeyEntry points m_buffer at one of the buffers, and
 * PostKeyBuffer keeps the entry or puts back the copy in m_keySave. ApplyRange copies the two
 * range buffers and rebuilds the view, while GotoKey and GotoNearest search the current window
 * through StartKeySearch. Key entry, ApplyRange and the searches first check for an active index
 * with fields and for browse mode.
 */
#include "data/Table.h"
#include "platform/Error.h"
#include "platform/Messages.h"

namespace tabwell::data {

namespace msg = platform::messages;

// ---------------------------------------------------------------------------------------------------------
// Key buffers and the keys they hold

void Table::PrepareBufferKey(const RecordBuffer& buffer, KeyPart::Class unassigned,
                             std::vector<KeyPart>& out) const
{
    // A computed key is a single part however many fields it draws on, so it cannot be prepared
    // field by field.
    if (m_activeIndex->computedKey) {
        PrepareComputedBufferKey(buffer, unassigned, out);
        return;
    }
    const auto& fields = m_activeIndex->fields;
    out.resize(fields.size());
    for (size_t p = 0; p < fields.size(); ++p) {
        const auto column = static_cast<size_t>(fields[p]);
        // A column beyond the buffer's end counts as unassigned rather than being read.
        const uint8_t slot = column < buffer.assigned.size() ? buffer.assigned[column] : kUnassigned;
        if (slot == kLowestBound || slot == kHighestBound) {
            // The bounds mark the start and end of the order; a descending order starts at the highest value.
            const bool atEnd = (slot == kHighestBound) != m_comparator.Descending();
            // In ascending order kHighestBound gives true != false, so Highest. In descending
            // order it gives true != true, so Lowest, and kLowestBound becomes Highest. The part
            // is reset first because the caller's vector may hold an older key.
            out[p] = KeyPart{};
            out[p].kind = atEnd ? KeyPart::Class::Highest : KeyPart::Class::Lowest;
        } else if (slot != kUnassigned) {
            m_comparator.Prepare(buffer.values[column], out[p]);
        } else {
            out[p] = KeyPart{};
            out[p].kind = unassigned;
        }
    }
}

void Table::PrepareComputedBufferKey(const RecordBuffer& buffer, KeyPart::Class unassigned,
                                     std::vector<KeyPart>& out) const
{
    out.assign(1, KeyPart{});
    // The slot one past the reader's columns, which InitKeyBuffer adds, holds a key value entered
    // directly; it takes precedence over the fields.
    const size_t keyColumn = m_fields.size();
    if (keyColumn < buffer.assigned.size() && buffer.assigned[keyColumn]) {
        m_comparator.Prepare(buffer.values[keyColumn], out[0]);
        return;
    }
    // A key given as the values of the fields it is computed from.
    const auto& fields = m_activeIndex->fields;
    std::vector<Value> values(fields.size());
    for (size_t p = 0; p < fields.size(); ++p) {
        const auto column = static_cast<size_t>(fields[p]);
        // The key can only be computed from all its fields, so one missing field makes the whole
        // key unassigned, even if the others have values.
        if (column >= buffer.assigned.size() || !buffer.assigned[column]) {
            out[0].kind = unassigned;
            return;
        }
        values[p] = buffer.values[column];
    }
    Value key;
    m_activeIndex->computedKey->Compute(values.data(), key);
    m_comparator.Prepare(key, out[0]);
}

int64_t Table::LowerBound(const std::vector<KeyPart>& key, int64_t begin, int64_t end, bool after)
{
    return m_order.LowerBound(KeyOfRecord(), m_comparator, key, begin, end, after);
}

void Table::InitKeyBuffer(RecordBuffer& buffer) const
{
    // One more column than the reader has: the value of a computed key.
    buffer.values.assign(m_fields.size() + 1, Value{});
    buffer.assigned.assign(m_fields.size() + 1, 0);
    buffer.modified = false;
}

void Table::ClearKeyBuffers()
{
    for (auto& b : m_keyBuffers)
        InitKeyBuffer(b);
    InitKeyBuffer(m_keySave);
    InitKeyBuffer(m_rangeStart);
    InitKeyBuffer(m_rangeEnd);
}

void Table::CheckKeyIndex() const
{
    CheckActive();
    if (!m_activeIndex || m_activeIndex->fields.empty())
        throw EngineError(msg::kNoIndex);
}

void Table::StartKeyEntry(KeyBufferKind kind, bool clear)
{
    CheckKeyIndex();
    CheckBrowseMode();
    RecordBuffer& buffer = m_keyBuffers[static_cast<int>(kind)];
    // Saved before the clearing below, so cancelling a SetKey brings back the values entered
    // earlier, not an empty buffer.
    m_keySave = buffer;
    if (clear)
        InitKeyBuffer(buffer);
    m_buffer = &buffer;
    SetState(DataSetState::SetKey);
    // Starts from the buffer's own flag, so reopening a changed buffer with EditKey still shows it
    // as modified.
    m_modified = buffer.modified;
    NotifyDataEvent(DataEvent::DataSetChange, 0);
}

void Table::PostKeyBuffer(bool commit)
{
    // The flag only ever gets set here: a buffer modified in an earlier entry stays so when this
    // one changed nothing.
    if (commit)
        m_buffer->modified = m_buffer->modified || m_modified;
    else
        *m_buffer = m_keySave;
    // Cleared only after the buffer was updated through it, and before the state change and the
    // event, so key entry is over when listeners are told.
    m_buffer = nullptr;
    SetState(DataSetState::Browse);
    NotifyDataEvent(DataEvent::DataSetChange, 0);
}

// ---------------------------------------------------------------------------------------------------------
// Key entry

void Table::SetKey()
{
    StartKeyEntry(KeyBufferKind::SearchKey, true);
}

void Table::EditKey()
{
    StartKeyEntry(KeyBufferKind::SearchKey, false);
}

void Table::SetRangeStart()
{
    StartKeyEntry(KeyBufferKind::RangeStart, true);
}

void Table::SetRangeEnd()
{
    StartKeyEntry(KeyBufferKind::RangeEnd, true);
}

void Table::EditRangeStart()
{
    StartKeyEntry(KeyBufferKind::RangeStart, false);
}

void Table::EditRangeEnd()
{
    StartKeyEntry(KeyBufferKind::RangeEnd, false);
}

// ---------------------------------------------------------------------------------------------------------
// Ranges and key searches

void Table::ApplyRange()
{
    CheckKeyIndex();
    CheckBrowseMode();
    // The range works on copies: later entries in the range buffers have no effect until
    // ApplyRange is called again.
    m_rangeStart = m_keyBuffers[static_cast<int>(KeyBufferKind::RangeStart)];
    m_rangeEnd = m_keyBuffers[static_cast<int>(KeyBufferKind::RangeEnd)];
    m_rangeActive = true;
    BuildView();
    First();
}

void Table::CancelRange()
{
    CheckActive();
    CheckBrowseMode();
    if (!m_rangeActive)
        return;
    // Taken before BuildView, since positions belong to the old view while the record number
    // outlives it. If the record is not found again, the cursor goes to position 0 with m_bof set.
    const int64_t record = RecordNumber();
    m_rangeActive = false;
    BuildView();
    const int64_t position = record >= 0 ? FindRecord(static_cast<uint32_t>(record)) : -1;
    PositionOn(position >= 0 ? position : 0);
    if (position < 0)
        m_bof = true;
    NotifyDataEvent(DataEvent::DataSetChange, 0);
}

// A key search starts as a move does, then looks for the search key: the first absolute position in the
// visible window whose key is equal to or after it.
int64_t Table::StartKeySearch(std::vector<KeyPart>& key)
{
    CheckKeyIndex();
    CheckBrowseMode();
    RunEvent(&TableEvents::beforeScroll);
    // Unassigned parts sort before every value, so a key with only its first part given, say (5,
    // Lowest), lands on the first record with 5 there.
    PrepareBufferKey(m_keyBuffers[static_cast<int>(KeyBufferKind::SearchKey)], KeyPart::Class::Lowest, key);
    // The count must be complete first, as the window's end is computed from it.
    EnsureCount();
    return LowerBound(key, m_viewBegin, m_viewBegin + m_count, false);
}

bool Table::GotoKey()
{
    std::vector<KeyPart> key;
    const int64_t at = StartKeySearch(key);
    const int64_t end = m_viewBegin + m_count;
    bool found = false;
    // At the end of the window no key is equal or after, and RecordAt would reach a record outside
    // the range.
    if (at < end) {
        ReadKeyOfRecord(RecordAt(at), m_probe);
        found = true;
        for (size_t p = 0; p < key.size(); ++p) {
            // The search only promises a key not before the wanted one, so the parts are compared
            // again. Lowest parts match anything: (5, Lowest) accepts a record with (5, 12) but
            // not one with (6, 1).
            if (key[p].kind != KeyPart::Class::Lowest && m_comparator.ComparePart(m_probe[p], key[p]) != 0) {
                found = false;
                break;
            }
        }
    }
    if (!found) {
        RestoreCurrentRecord();
        return false;
    }
    // The search gives absolute positions, the cursor counts from the window's start: with
    // m_viewBegin 100, position 130 becomes 30.
    PositionOn(at - m_viewBegin);
    EndMove(DataEvent::DataSetChange, 0);
    return true;
}

void Table::GotoNearest()
{
    std::vector<KeyPart> key;
    // When every key lies before the wanted one this is the window's end, so PositionOn receives
    // m_count, one past the last position.
    const int64_t at = StartKeySearch(key);
    // Past the last key the cursor stands on the last record, as the engine always did.
    PositionOn(at - m_viewBegin);
    EndMove(DataEvent::DataSetChange, 0);
}

} // namespace tabwell::data
