#include "data/Table.h"

#include "data/DataSource.h"
#include "data/TableFiles.h"
#include "data/TableMasterLink.h"
#include "data/TableMessages.h"
#include "data/TableWriter.h"
#include "data/WriteMessages.h"
#include "platform/Error.h"
#include "platform/Messages.h"
#include "platform/Strings.h"

#include <algorithm>
#include <cstring>
#include <filesystem>
#include <numeric>

namespace tabwell::data {

namespace msg = platform::messages;
namespace tmsg = tablemessages;

Table::Table() = default;

Table::~Table()
{
    m_masterLink.reset();
    // Closing here runs no hooks: the derived parts of this object are gone already.
    CloseNow();
    m_state = DataSetState::Inactive;
    std::vector<DataSource*> sources = m_dataSources;
    m_dataSources.clear();
    for (DataSource* source : sources) {
        source->m_dataSet = nullptr;
        source->UpdateLinkStates();
    }
}

void Table::SetTableName(const std::string& name)
{
    if (Active())
        throw EngineError(msg::kDataSetOpen);
    m_tableName = name;
}

void Table::SetDatabaseName(const std::string& name)
{
    if (Active())
        throw EngineError(msg::kDataSetOpen);
    m_databaseName = name;
}

std::string Table::FilePath() const
{
    if (m_databaseName.empty() || std::filesystem::path(m_tableName).is_absolute())
        return m_tableName;
    return (std::filesystem::path(m_databaseName) / m_tableName).string();
}

void Table::SetSourceOpener(SourceOpener opener)
{
    if (Active())
        throw EngineError(msg::kDataSetOpen);
    m_opener = std::move(opener);
}

// ---------------------------------------------------------------------------------------------------------
// Opening and closing

void Table::SetActive(bool active)
{
    if (active == Active())
        return;
    if (!active) {
        RunEvent(&TableEvents::beforeClose);
        SetState(DataSetState::Inactive);
        CloseNow();
        RunEvent(&TableEvents::afterClose);
        return;
    }
    const std::string path = FilePath();
    OpenWith([&] {
        m_fileWatch.Watch(path);
        return m_opener ? m_opener(path, m_options) : OpenTableSource(path, m_options);
    });
}

void Table::OpenSource(std::unique_ptr<TableSource> source)
{
    if (Active())
        throw EngineError(msg::kDataSetOpen);
    OpenWith([&] {
        m_fileWatch.Stop();
        return std::move(source);
    });
}

void Table::OpenWith(const std::function<std::unique_ptr<TableSource>()>& open)
{
    RunEvent(&TableEvents::beforeOpen);
    try {
        AttachSource(open());
    } catch (...) {
        CloseNow();
        throw;
    }
    SetState(DataSetState::Browse);
    RunEvent(&TableEvents::afterOpen);
}

void Table::AttachSource(std::unique_ptr<TableSource> source)
{
    if (!source)
        throw EngineError(msg::TableNotFound(FilePath()));
    std::vector<std::unique_ptr<Field>> fields;
    const auto& defs = source->Fields();
    fields.reserve(defs.size());
    for (size_t i = 0; i < defs.size(); ++i)
        fields.push_back(std::make_unique<Field>(*this, defs[i], static_cast<int>(i)));
    m_source = std::move(source);
    m_fields = std::move(fields);
    m_fieldOrder.clear();
    for (auto& f : m_fields)
        m_fieldOrder.push_back(f.get());
    m_fileWatch.Looked();
    BuildOrder();
    ClearKeyBuffers();
    BuildView();
    PositionOn(0);
    m_bof = true;
}

void Table::CloseNow()
{
    m_buffer = nullptr;
    m_modified = false;
    m_editBuffer = RecordBuffer{};
    m_refusal.clear();
    m_refusalKnown = false;
    m_fields.clear();
    m_fieldOrder.clear();
    m_order.UseNatural();
    m_activeIndex = nullptr;
    m_source.reset();
    m_record = nullptr;
    m_position = -1;
    m_total = 0;
    m_viewBegin = 0;
    m_count = 0;
    m_countKnown = true;
    m_eof = m_bof = true;
    m_rangeActive = false;
    m_masterRestricted = false;
    for (auto& b : m_keyBuffers)
        b = RecordBuffer{};
    m_keySave = m_rangeStart = m_rangeEnd = RecordBuffer{};
    m_fileWatch.Stop();
    m_state = DataSetState::Inactive;
}

// Opens the table file anew for a re-read. Field objects are held by callers, so a file whose fields changed
// cannot be swapped in under them and is refused.
std::unique_ptr<TableSource> Table::OpenSameStructure(const std::string& path)
{
    std::unique_ptr<TableSource> fresh =
        m_opener ? m_opener(path, m_options) : OpenTableSource(path, m_options);
    if (!fresh)
        throw EngineError(msg::TableNotFound(path));
    const auto& defs = fresh->Fields();
    bool same = defs.size() == m_fields.size();
    for (size_t i = 0; same && i < defs.size(); ++i)
        same = defs[i].name == m_fields[i]->m_def.name && defs[i].kind == m_fields[i]->m_def.kind;
    if (!same)
        throw EngineError(tmsg::StructureChanged(path));
    return fresh;
}

void Table::CheckActive() const
{
    if (!Active())
        throw EngineError(msg::kDataSetClosed);
}

void Table::SetState(DataSetState state)
{
    if (state == m_state)
        return;
    m_state = state;
    if (state != DataSetState::SetKey && state != DataSetState::Edit && state != DataSetState::Insert)
        m_modified = false;
    NotifyDataEvent(DataEvent::UpdateState, 0);
}

// ---------------------------------------------------------------------------------------------------------
// Indexes and the order

const std::vector<IndexDef>& Table::IndexDefs() const
{
    static const std::vector<IndexDef> kNone;
    return m_source ? m_source->Indexes() : kNone;
}

const IndexDef* Table::FindIndexDef(const std::string& name) const
{
    for (const auto& def : IndexDefs()) {
        if (platform::EqualsIgnoreAsciiCase(def.name, name))
            return &def;
    }
    return nullptr;
}

void Table::GetIndexNames(std::vector<std::string>& names) const
{
    // An index whose file is damaged is not offered, so that no chooser picks it for the user; it is still
    // among the definitions, and choosing it by name fails with the reason.
    for (const auto& def : IndexDefs()) {
        if (!def.name.empty() && def.unusable.empty())
            names.push_back(def.name);
    }
}

const std::string& Table::IndexFieldNames() const
{
    static const std::string kEmpty;
    return kEmpty;
}

void Table::SetIndexName(const std::string& name)
{
    if (!Active()) {
        m_indexName = name;
        return;
    }
    CheckBrowseMode();
    std::string previous = m_indexName;
    m_indexName = name;
    try {
        BuildOrder();
    } catch (...) {
        m_indexName = previous;
        BuildOrder();
        throw;
    }
    ClearKeyBuffers();
    m_rangeActive = false;
    BuildView();
    First();
}

void Table::BuildOrder()
{
    m_order.UseNatural();
    m_activeIndex = nullptr;
    // Callers may hold the key field of a computed index across a re-read; it lives on while one is chosen.
    std::unique_ptr<Field> keyField = std::move(m_keyField);
    // The natural order of a reader that must look at every record to count them (dBASE deletion flags) is
    // walked without the count until something needs it, so opening stays at the header.
    m_countKnown = !(m_indexName.empty() && m_source->RecordCountPending());
    m_total = m_countKnown ? m_source->RecordCount() : 0;
    const auto& indexes = m_source->Indexes();
    if (m_indexName.empty()) {
        // The primary order: the natural order, which for a keyed Paradox table is already key order.
        for (const auto& def : indexes) {
            if (def.primary) {
                m_activeIndex = &def;
                m_comparator = KeyComparator(m_source->Info(), def);
                break;
            }
        }
        return;
    }
    const IndexDef* def = FindIndexDef(m_indexName);
    if (!def) {
        // A tag of a damaged index file may be the one asked for; its file and the reason are named then.
        std::string message = msg::IndexNotFound(m_indexName);
        for (const auto& other : indexes) {
            if (!other.unusable.empty())
                message += "; " + tmsg::IndexUnusable(other.name, other.unusable);
        }
        throw EngineError(message);
    }
    if (!def->unusable.empty())
        throw EngineError(tmsg::IndexUnusable(def->name, def->unusable));
    if (!def->computable) {
        if (!def->refusal.empty())
            throw EngineError(def->refusal);
        throw EngineError(tmsg::KeyExpressionUnsupported(def->name, def->expression));
    }
    const KeyComparator comparator(m_source->Info(), *def);
    // A tag whose condition holds for no record has no records in its order.
    const uint32_t count = def->emptyOrder ? 0 : m_total;
    if (DonorOrderFits(*def, count))
        m_order.Use(m_orderDonor->m_order.Shared()); // orders are never changed once built: the two share it
    else
        m_order.Use(RecordOrder::Compute(*m_source, *def, comparator, count));
    m_total = count;
    m_activeIndex = def;
    m_comparator = comparator;
    if (def->computedKey) {
        // The computed key is the index's one key field: key buffers take its value at the column after the
        // reader's last one.
        FieldDef keyDef;
        keyDef.name = def->expression;
        keyDef.kind = def->computedKey->ResultKind();
        keyDef.size = keyDef.kind == FieldKind::String ? def->computedKey->ResultSize() : 0;
        if (keyField) {
            keyField->m_def = keyDef;
            keyField->m_column = static_cast<int>(m_fields.size());
        } else {
            keyField = std::make_unique<Field>(*this, keyDef, static_cast<int>(m_fields.size()));
        }
        keyField->m_computedKey = true;
        m_keyField = std::move(keyField);
    }
}

bool Table::DonorOrderFits(const IndexDef& def, uint32_t count) const
{
    const Table* donor = m_orderDonor;
    if (!donor || donor == this || !donor->Active() || !donor->m_order.Sorted() || !donor->m_activeIndex)
        return false;
    // The same file, as it was when the donor read it, sorted by the same index in the same code page.
    return m_fileWatch.SameAs(donor->m_fileWatch) &&
           donor->m_options.codePageOverride == m_options.codePageOverride &&
           donor->m_activeIndex->name == def.name && donor->m_order.Size() == count &&
           SameTableFile(donor->FilePath(), FilePath());
}

void Table::ComputeKey(const IndexDef& def, const uint8_t* rec, Value& out)
{
    m_keyValues.resize(def.fields.size());
    for (size_t p = 0; p < def.fields.size(); ++p)
        m_source->Read(rec, def.fields[p], m_keyValues[p]);
    def.computedKey->Compute(m_keyValues.data(), out);
}

const Value& Table::KeyFieldValue()
{
    // In key entry the key buffer holds it; otherwise it is the current record's key.
    if (m_buffer && m_buffer != &m_editBuffer && m_keyField)
        return m_buffer->values[static_cast<size_t>(m_keyField->Column())];
    if (!m_record || !m_activeIndex || !m_activeIndex->computedKey) {
        m_keyFieldValue.SetNull();
        return m_keyFieldValue;
    }
    ComputeKey(*m_activeIndex, m_record, m_keyFieldValue);
    return m_keyFieldValue;
}

int Table::IndexFieldCount() const
{
    if (m_keyField)
        return 1;
    return m_activeIndex ? static_cast<int>(m_activeIndex->fields.size()) : 0;
}

Field& Table::IndexField(int keyPosition)
{
    CheckActive();
    if (!m_activeIndex || keyPosition < 0 || keyPosition >= IndexFieldCount())
        throw EngineError(tmsg::kFieldIndexOutOfRange);
    if (m_keyField)
        return *m_keyField;
    return *m_fields[static_cast<size_t>(m_activeIndex->fields[static_cast<size_t>(keyPosition)])];
}

bool Table::IsIndexField(const Field& field) const
{
    if (!m_activeIndex)
        return false;
    if (&field == m_keyField.get())
        return true;
    return std::find(m_activeIndex->fields.begin(), m_activeIndex->fields.end(), field.Column()) !=
           m_activeIndex->fields.end();
}

Field& Table::Fields(int position)
{
    CheckActive();
    if (position < 0 || position >= FieldCount())
        throw EngineError(tmsg::kFieldIndexOutOfRange);
    return *m_fieldOrder[static_cast<size_t>(position)];
}

Field* Table::FindField(const std::string& name)
{
    for (Field* f : m_fieldOrder) {
        if (platform::EqualsIgnoreAsciiCase(f->FieldName(), name))
            return f;
    }
    // The key field of a computed index is found by its name (the expression) too, as key buffers are
    // refilled by the names of the index fields.
    if (m_keyField && platform::EqualsIgnoreAsciiCase(m_keyField->FieldName(), name))
        return m_keyField.get();
    return nullptr;
}

Field& Table::FieldByName(const std::string& name)
{
    Field* f = FindField(name);
    if (!f)
        throw EngineError(msg::FieldNotFound(name));
    return *f;
}

// ---------------------------------------------------------------------------------------------------------
// Key searches over the order

uint32_t Table::RecordAt(int64_t absolute) const
{
    return m_order.RecordAt(absolute);
}

RecordOrder::KeyReader Table::KeyOfRecord()
{
    return [this](uint32_t record, std::vector<KeyPart>& out) { ReadKeyOfRecord(record, out); };
}

void Table::ReadKeyOfRecord(uint32_t record, std::vector<KeyPart>& out)
{
    if (m_activeIndex->computedKey) {
        out.resize(1);
        ComputeKey(*m_activeIndex, m_source->Record(record), m_probeValue);
        m_comparator.Prepare(m_probeValue, out[0]);
        return;
    }
    const auto& fields = m_activeIndex->fields;
    out.resize(fields.size());
    const uint8_t* rec = m_source->Record(record);
    for (size_t p = 0; p < fields.size(); ++p) {
        m_source->Read(rec, fields[p], m_probeValue);
        m_comparator.Prepare(m_probeValue, out[p]);
    }
}

void Table::EnsureCount() const
{
    if (m_countKnown)
        return;
    m_total = m_source->RecordCount();
    m_viewBegin = 0;
    m_count = m_total;
    m_countKnown = true;
}

bool Table::HasPosition(int64_t position) const
{
    if (position < 0)
        return false;
    if (m_countKnown)
        return position < m_count;
    return position <= UINT32_MAX && m_source->HasRecord(static_cast<uint32_t>(position));
}

int64_t Table::FindRecord(uint32_t record)
{
    EnsureCount();
    if (record >= m_total)
        return -1;
    int64_t absolute = record;
    if (m_order.Sorted()) {
        absolute = m_order.Find(KeyOfRecord(), m_comparator, record, m_viewBegin, m_viewBegin + m_count);
        RestoreCurrentRecord();
        if (absolute < 0)
            return -1;
    }
    if (absolute < m_viewBegin || absolute >= m_viewBegin + m_count)
        return -1;
    return absolute - m_viewBegin;
}

void Table::RestoreCurrentRecord()
{
    if (m_record && HasPosition(m_position))
        m_record = m_source->Record(RecordAt(m_viewBegin + m_position));
}

void Table::BuildView()
{
    try {
        BuildViewUnguarded();
    } catch (...) {
        // A failed search may have moved the reader's record; the cursor keeps its own.
        RestoreCurrentRecord();
        throw;
    }
}

void Table::BuildViewUnguarded()
{
    const bool masterActive = m_masterLink && m_masterLink->Active() && !SplitNames(m_masterFields).empty();
    if (masterActive || (m_rangeActive && m_activeIndex))
        EnsureCount();
    if (!m_countKnown) {
        m_masterRestricted = false;
        m_viewBegin = 0;
        m_count = 0;
        if (!HasPosition(m_position))
            m_position = -1;
        m_record = nullptr;
        return;
    }
    int64_t begin = 0;
    int64_t end = m_total;
    bool restricted = false;
    if (m_masterLink && m_masterLink->Active() && !SplitNames(m_masterFields).empty()) {
        const std::vector<std::string> names = SplitNames(m_masterFields);
        if (!m_activeIndex)
            throw EngineError(msg::kNoIndex);
        if (names.size() > m_activeIndex->fields.size())
            throw EngineError(tmsg::kMasterFieldsTooMany);
        Table& master = *m_masterLink->DataSet();
        RecordBuffer key;
        InitKeyBuffer(key);
        for (size_t p = 0; p < names.size() && !m_keyField; ++p) {
            Field& detailField = *m_fields[static_cast<size_t>(m_activeIndex->fields[p])];
            const auto column = static_cast<size_t>(detailField.Column());
            key.values[column] = detailField.ConvertValue(master.FieldByName(names[p]).AsValue());
            key.assigned[column] = kAssigned;
        }
        if (m_keyField) {
            // A computed key is one value: the master's field matches it in the key's own form.
            if (names.size() > 1)
                throw EngineError(tmsg::kMasterFieldsTooMany);
            const auto column = static_cast<size_t>(m_keyField->Column());
            key.values[column] = m_keyField->ConvertValue(master.FieldByName(names[0]).AsValue());
            key.assigned[column] = 1;
        }
        std::vector<KeyPart> low;
        std::vector<KeyPart> high;
        PrepareBufferKey(key, KeyPart::Class::Lowest, low);
        PrepareBufferKey(key, KeyPart::Class::Highest, high);
        // Only the master's fields take part; the detail's further key fields range over everything.
        for (size_t p = names.size(); p < low.size(); ++p) {
            low[p].kind = KeyPart::Class::Lowest;
            high[p].kind = KeyPart::Class::Highest;
        }
        const RecordOrder::Window window =
            m_order.Restrict(KeyOfRecord(), m_comparator, low, high, 0, m_total);
        begin = window.begin;
        end = window.end;
        restricted = true;
    }
    if (m_rangeActive && m_activeIndex) {
        std::vector<KeyPart> low;
        std::vector<KeyPart> high;
        PrepareBufferKey(m_rangeStart, KeyPart::Class::Lowest, low);
        PrepareBufferKey(m_rangeEnd, KeyPart::Class::Highest, high);
        const RecordOrder::Window window =
            m_order.Restrict(KeyOfRecord(), m_comparator, low, high, begin, end);
        begin = window.begin;
        end = window.end;
    }
    m_masterRestricted = restricted;
    m_viewBegin = begin;
    m_count = end - begin;
    if (m_position >= m_count)
        m_position = -1;
    m_record = nullptr;
}

// ---------------------------------------------------------------------------------------------------------
// Navigation

// Every move starts on an open table whose files are whole, out of key entry and editing, with the
// before-scroll hook, and ends with telling the data sources and the after-scroll hook.
void Table::StartMove()
{
    CheckActive();
    CheckFaults();
    CheckBrowseMode();
    if (m_events.beforeScroll)
        RunEvent(&TableEvents::beforeScroll);
}

void Table::EndMove(DataEvent event, int64_t info)
{
    if (EventHeard(event))
        NotifyDataEvent(event, info);
    if (m_events.afterScroll)
        RunEvent(&TableEvents::afterScroll);
}

void Table::MoveTo(int64_t position)
{
    if (!HasPosition(position)) {
        m_record = nullptr;
        return;
    }
    m_position = position;
    // An index order jumps about the reader's record map: its entry for a record a few positions on is
    // fetched while this one is read.
    constexpr int64_t kLookAhead = 16;
    if (m_order.Sorted() && position + kLookAhead < m_count)
        m_source->PrefetchLookup(RecordAt(m_viewBegin + position + kLookAhead));
    m_record = m_source->Record(RecordAt(m_viewBegin + position));
}

void Table::PositionOn(int64_t position)
{
    if (position != 0)
        EnsureCount();
    if (!HasPosition(0)) {
        m_eof = m_bof = true;
        m_position = -1;
        m_record = nullptr;
        return;
    }
    m_eof = m_bof = false;
    MoveTo(m_countKnown ? std::clamp<int64_t>(position, 0, m_count - 1) : 0);
}

void Table::First()
{
    StartMove();
    PositionOn(0);
    m_bof = true;
    EndMove(DataEvent::DataSetChange, 0);
}

void Table::Last()
{
    StartMove();
    EnsureCount();
    PositionOn(m_count - 1);
    m_eof = true;
    EndMove(DataEvent::DataSetChange, 0);
}

void Table::Next()
{
    StartMove();
    if (m_eof)
        return;
    int64_t distance = 0;
    if (m_record && HasPosition(m_position + 1)) {
        m_bof = false;
        MoveTo(m_position + 1);
        distance = 1;
    } else {
        m_eof = true;
    }
    EndMove(DataEvent::DataSetScroll, distance);
}

void Table::Prior()
{
    StartMove();
    if (m_bof)
        return;
    int64_t distance = 0;
    if (m_record && m_position > 0) {
        m_eof = false;
        MoveTo(m_position - 1);
        distance = -1;
    } else {
        m_bof = true;
    }
    EndMove(DataEvent::DataSetScroll, distance);
}

void Table::MoveBy(int64_t distance)
{
    StartMove();
    int64_t moved = 0;
    if (distance > 0 && !m_eof) {
        if (!m_record) {
            m_eof = true;
        } else if (HasPosition(m_position + distance)) {
            m_bof = false;
            MoveTo(m_position + distance);
            moved = distance;
        } else {
            EnsureCount();
            moved = m_count - 1 - m_position;
            m_bof = false;
            MoveTo(m_count - 1);
            m_eof = true;
        }
    } else if (distance < 0 && !m_bof) {
        if (!m_record) {
            m_bof = true;
        } else if (m_position + distance >= 0) {
            m_eof = false;
            MoveTo(m_position + distance);
            moved = distance;
        } else {
            moved = -m_position;
            m_eof = false;
            MoveTo(0);
            m_bof = true;
        }
    }
    EndMove(DataEvent::DataSetScroll, moved);
}

bool Table::ReadDisplayTexts(int64_t position, const std::vector<Field*>& fields,
                             std::vector<std::string>& texts)
{
    texts.clear();
    if (!m_source || !HasPosition(position))
        return false;
    CheckFaults();
    texts.reserve(fields.size());
    if (m_record && position == m_position) {
        for (const Field* f : fields)
            texts.push_back(f->DisplayText());
        return true;
    }
    // The fields read the record the cursor points at: point it at the row for the moment, with no buffer
    // in the way, and put the cursor's own record back (the reader's record bytes last only until the next
    // record is fetched).
    const uint8_t* current = m_record;
    RecordBuffer* buffer = m_buffer;
    m_buffer = nullptr;
    m_record = m_source->Record(RecordAt(m_viewBegin + position));
    auto restore = [&] {
        m_buffer = buffer;
        m_record = current;
        RestoreCurrentRecord();
    };
    try {
        for (const Field* f : fields)
            texts.push_back(f->DisplayText());
    } catch (...) {
        restore();
        texts.clear();
        throw;
    }
    restore();
    return true;
}

void Table::FieldLayoutChanged()
{
    if (Active())
        NotifyDataEvent(DataEvent::LayoutChange, 0);
}

int32_t Table::RecordCount() const
{
    CheckActive();
    EnsureCount();
    CheckFaults();
    return m_count > INT32_MAX ? INT32_MAX : static_cast<int32_t>(m_count);
}

int64_t Table::RecNo() const
{
    return m_record ? m_position : -1;
}

Table::VisibleRecords Table::Visible() const
{
    VisibleRecords visible;
    if (!Active())
        return visible;
    EnsureCount();
    visible.order = m_order.Shared();
    visible.first = static_cast<uint32_t>(m_viewBegin);
    visible.count = static_cast<uint32_t>(std::min<int64_t>(m_count, UINT32_MAX));
    return visible;
}

int64_t Table::RecordNumber() const
{
    return m_record ? static_cast<int64_t>(RecordAt(m_viewBegin + m_position)) : -1;
}

TableSource& Table::Source()
{
    CheckActive();
    return *m_source;
}

const TableInfo& Table::Info() const
{
    CheckActive();
    return m_source->Info();
}

void Table::CheckFiles() const
{
    // The count is taken first and kept only once the files were found whole, so a table with a cut file
    // raises at every later look, not only at the first.
    const uint64_t faults = platform::MappingGuard::FaultCount();
    if (m_source)
        m_source->CheckFiles();
    m_faultsSeen = faults;
}

// ---------------------------------------------------------------------------------------------------------
// Field values written

void Table::WriteFieldValue(Field& field, const Value& value, uint8_t slot)
{
    if ((m_state == DataSetState::Edit || m_state == DataSetState::Insert) && m_buffer == &m_editBuffer) {
        const auto column = static_cast<size_t>(field.Column());
        m_editBuffer.values[column] = value;
        if (slot == kDefaulted) {
            // A starting value is stored with the record if the user changes it otherwise, but is no change
            // itself: a record nobody touched is neither written nor asked about.
            if (m_editBuffer.assigned[column] == kUnassigned)
                m_editBuffer.assigned[column] = kDefaulted;
        } else {
            m_editBuffer.assigned[column] = kAssigned;
            m_modified = true;
        }
        NotifyDataEvent(DataEvent::FieldChange, reinterpret_cast<int64_t>(&field));
        return;
    }
    if (m_state != DataSetState::SetKey || !m_buffer)
        throw EngineError(msg::kNotInKeyEntry);
    if (!IsIndexField(field))
        throw EngineError(tmsg::NotIndexed(field.FieldName()));
    const auto column = static_cast<size_t>(field.Column());
    m_buffer->values[column] = value;
    m_buffer->assigned[column] = slot == kLowestBound || slot == kHighestBound ? slot : kAssigned;
    m_buffer->modified = true;
    m_modified = true;
    NotifyDataEvent(DataEvent::FieldChange, reinterpret_cast<int64_t>(&field));
}

// ---------------------------------------------------------------------------------------------------------
// Data sources and notifications

void Table::NotifyDataEvent(DataEvent event, int64_t info)
{
    if (m_disableCount == 0) {
        // By index, without a copy: this runs for every move. A data source that leaves meanwhile only
        // shifts the ones after it.
        for (size_t i = 0; i < m_dataSources.size(); ++i)
            m_dataSources[i]->NotifyDataEvent(event, info);
    } else if ((event == DataEvent::UpdateState && m_state == DataSetState::Inactive) ||
               event == DataEvent::LayoutChange) {
        m_enableEvent = DataEvent::LayoutChange;
    } else if (m_enableEvent != DataEvent::LayoutChange) {
        m_enableEvent = DataEvent::DataSetChange;
    }
    if (m_events.onDataEvent)
        m_events.onDataEvent(*this, event, info);
}

void Table::RunEvent(TableEventSlot event)
{
    if (const TableEvent& hook = m_events.*event)
        hook(*this);
}

void Table::DisableControls()
{
    if (m_disableCount == 0) {
        m_disableState = m_state;
        m_enableEvent = DataEvent::DataSetChange;
    }
    ++m_disableCount;
}

void Table::EnableControls()
{
    if (m_disableCount == 0)
        return;
    if (--m_disableCount > 0)
        return;
    if (m_disableState != m_state)
        NotifyDataEvent(DataEvent::UpdateState, 0);
    if (m_disableState != DataSetState::Inactive && m_state != DataSetState::Inactive)
        NotifyDataEvent(m_enableEvent, 0);
}

} // namespace tabwell::data
