/*
 * Implements a table reader over vectors of values, with helpers that make such values and work
 * out a reference order for an index. The set-up calls return the source so that they can be
 * chained, but their order matters: fields come first, because records are sized to them and index
 * fields are looked up among them. For reading, Record gives the address of a stored record as a
 * byte pointer and Read casts it back. Such a pointer holds only until another record is added,
 * which may move them all.
 */
#include "support/MemoryTable.h"

#include "data/KeyComparator.h"
#include "platform/Error.h"

#include <algorithm>
#include <numeric>

namespace tabwell::test {

MemoryTableSource::MemoryTableSource()
{
    m_info.format = "Memory";
    m_info.version = "1";
    m_info.codePage = 1252;
}

MemoryTableSource& MemoryTableSource::AddField(const std::string& name, data::FieldKind kind, uint16_t size)
{
    data::FieldDef def;
    def.name = name;
    def.kind = kind;
    def.size = size;
    // Field numbers count from 1, while Read and IndexDef::fields use positions from 0.
    def.fieldNo = static_cast<int>(m_fields.size()) + 1;
    m_fields.push_back(def);
    return *this;
}

MemoryTableSource& MemoryTableSource::AddRecord(std::vector<data::Value> values)
{
    // A short row is filled up with default values, the same as Null() gives, and a long one is
    // cut. Fields added later do not reach records already stored, and reading them there throws
    // std::out_of_range.
    values.resize(m_fields.size());
    m_records.push_back({std::move(values), {}});
    m_info.headerRecordCount = RecordCount();
    return *this;
}

MemoryTableSource& MemoryTableSource::FailRecord(uint32_t n, std::string message)
{
    // Records count from 0 and must exist already, or at() throws. An empty message leaves the
    // record readable, since Read takes empty to mean no failure.
    m_records.at(n).failure = std::move(message);
    return *this;
}

MemoryTableSource& MemoryTableSource::AddIndex(data::IndexDef def)
{
    m_indexes.push_back(std::move(def));
    return *this;
}

MemoryTableSource& MemoryTableSource::AddIndex(const std::string& name, const std::string& fieldNames,
                                               bool descending, bool caseInsensitive)
{
    data::IndexDef def;
    def.name = name;
    def.fieldNames = fieldNames;
    def.descending = descending;
    def.caseInsensitive = caseInsensitive;
    // An index without a name is the primary one.
    def.primary = name.empty();
    size_t start = 0;
    // With <= an empty last piece is looked up too, so "A;" asks for "A" and then for "". For
    // "A;B" start goes 0, 2, 4 and the loop ends past size 3.
    while (start <= fieldNames.size()) {
        size_t end = fieldNames.find(';', start);
        if (end == std::string::npos)
            end = fieldNames.size();
        const std::string field = fieldNames.substr(start, end - start);
        int position = -1;
        // Names must match exactly, case included; if two fields share a name, the later one is
        // taken.
        for (size_t i = 0; i < m_fields.size(); ++i) {
            if (m_fields[i].name == field)
                position = static_cast<int>(i);
        }
        if (position < 0)
            throw EngineError("MemoryTableSource: no field " + field);
        def.fields.push_back(position);
        start = end + 1;
    }
    return AddIndex(std::move(def));
}

MemoryTableSource& MemoryTableSource::SetSortOrder(data::SortOrder order, int codePage)
{
    m_info.sortOrder = order;
    m_info.codePage = codePage;
    return *this;
}

const uint8_t* MemoryTableSource::Record(uint32_t n)
{
    return reinterpret_cast<const uint8_t*>(&m_records.at(n));
}

void MemoryTableSource::Read(const uint8_t* record, int field, data::Value& out)
{
    // The pointer must come from Record, as nothing here can check it. The failure is tested
    // before the field is looked at, so even a field that does not exist raises the record's own
    // error.
    const auto& r = *reinterpret_cast<const StoredRecord*>(record);
    if (!r.failure.empty())
        throw EngineError(r.failure);
    out = r.values.at(static_cast<size_t>(field));
}

data::Value Text(const std::string& text)
{
    data::Value v;
    v.type = data::ValueType::String;
    v.text = text;
    return v;
}

data::Value Int(int64_t value)
{
    data::Value v;
    v.type = data::ValueType::Integer;
    v.integer = value;
    return v;
}

data::Value Real(double value)
{
    data::Value v;
    v.type = data::ValueType::Float;
    v.real = value;
    return v;
}

data::Value Date(int year, int month, int day)
{
    data::Value v;
    v.type = data::ValueType::Date;
    v.dateTime.day = platform::DayNumber(year, month, day);
    return v;
}

data::Value Time(int hour, int minute, int second)
{
    data::Value v;
    v.type = data::ValueType::Time;
    // Milliseconds since midnight: 01:02:03 gives 3723 seconds, so 3723000.
    v.dateTime.ms = ((hour * 60 + minute) * 60 + second) * 1000;
    return v;
}

data::Value Null()
{
    return {};
}

data::Value Bool(bool value)
{
    data::Value v;
    v.type = data::ValueType::Boolean;
    // A truth value travels in the integer member, as 1 or 0.
    v.integer = value ? 1 : 0;
    return v;
}

data::Value Stamp(int year, int month, int day, int hour, int minute, int second)
{
    data::Value v;
    v.type = data::ValueType::DateTime;
    v.dateTime.day = platform::DayNumber(year, month, day);
    v.dateTime.ms = ((hour * 60 + minute) * 60 + second) * 1000;
    return v;
}

void OpenMemoryTable(data::Table& table, std::unique_ptr<MemoryTableSource> source)
{
    table.OpenSource(std::move(source));
}

// Prepares the key parts of each record once, then sorts record numbers instead of records. Equal
// keys stay in record order: the keys b, a, b, a give 1, 3, 0, 2. A record set to fail makes this
// throw, as its fields are read like any other's, unless the index has no fields.
std::vector<uint32_t> StableOrder(data::TableSource& source, const data::IndexDef& def)
{
    const data::KeyComparator comparator(source.Info(), def);
    const uint32_t count = source.RecordCount();
    std::vector<std::vector<data::KeyPart>> keys(count, std::vector<data::KeyPart>(def.fields.size()));
    data::Value value;
    for (uint32_t r = 0; r < count; ++r) {
        for (size_t p = 0; p < def.fields.size(); ++p) {
            source.Read(source.Record(r), def.fields[p], value);
            comparator.Prepare(value, keys[r][p]);
        }
    }
    std::vector<uint32_t> order(count);
    std::iota(order.begin(), order.end(), 0u);
    std::stable_sort(order.begin(), order.end(), [&](uint32_t a, uint32_t b) {
        return comparator.CompareKeys(keys[a].data(), keys[b].data(), def.fields.size()) < 0;
    });
    return order;
}

} // namespace tabwell::test
