#include "data/Table.h"

#include "platform/CodePage.h"
#include "platform/Collation.h"
#include "platform/Error.h"
#include "platform/Messages.h"
#include "platform/Strings.h"

#include <algorithm>
#include <filesystem>
#include <numeric>

namespace tabwell::data {

namespace msg = platform::messages;

Table::Table() = default;
Table::~Table() = default;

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

void Table::SetActive(bool active)
{
    if (active == Active())
        return;
    if (!active) {
        m_fields.clear();
        m_fieldOrder.clear();
        m_order.clear();
        m_useOrder = false;
        m_activeIndex = nullptr;
        m_source.reset();
        m_record = nullptr;
        m_position = -1;
        m_count = 0;
        m_eof = m_bof = true;
        m_state = DataSetState::Inactive;
        return;
    }
    std::unique_ptr<TableSource> source = OpenTableSource(FilePath(), m_options);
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
    m_state = DataSetState::Browse;
    try {
        BuildOrder();
    } catch (...) {
        SetActive(false);
        throw;
    }
    First();
}

void Table::CheckActive() const
{
    if (!Active())
        throw EngineError(msg::kDataSetClosed);
}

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
    for (const auto& def : IndexDefs()) {
        if (!def.name.empty())
            names.push_back(def.name);
    }
}

void Table::SetIndexName(const std::string& name)
{
    if (!Active()) {
        m_indexName = name;
        return;
    }
    std::string previous = m_indexName;
    m_indexName = name;
    try {
        BuildOrder();
    } catch (...) {
        m_indexName = previous;
        BuildOrder();
        throw;
    }
    First();
}

namespace {

// One record's key, prepared for comparison.
struct KeyPart
{
    ValueType type = ValueType::Null;
    int64_t integer = 0;
    double real = 0.0;
    int64_t stamp = 0;
    std::string text;
};

int CompareNumbers(double a, double b)
{
    return a < b ? -1 : (a > b ? 1 : 0);
}

} // namespace

void Table::BuildOrder()
{
    m_order.clear();
    m_useOrder = false;
    m_activeIndex = nullptr;
    const auto& indexes = m_source->Indexes();
    if (m_indexName.empty()) {
        // The primary order: the natural order, which for a keyed Paradox table is already key order.
        for (const auto& def : indexes) {
            if (def.primary) {
                m_activeIndex = &def;
                break;
            }
        }
        m_count = m_source->RecordCount();
        return;
    }
    const IndexDef* def = FindIndexDef(m_indexName);
    if (!def)
        throw EngineError(msg::IndexNotFound(m_indexName));
    if (!def->computable)
        throw EngineError("Index '" + def->name + "' kann nicht verwendet werden: der Schlüsselausdruck '" +
                          def->expression + "' wird nicht unterstützt");
    m_activeIndex = def;
    const uint32_t count = m_source->RecordCount();
    const size_t parts = def->fields.size();
    const SortOrder sortOrder = m_source->Info().sortOrder;
    const platform::CodePage* codePage = platform::CodePage::Find(m_source->Info().codePage);
    std::vector<KeyPart> keys(static_cast<size_t>(count) * parts);
    Value value;
    for (uint32_t r = 0; r < count; ++r) {
        const uint8_t* rec = m_source->Record(r);
        for (size_t p = 0; p < parts; ++p) {
            m_source->Read(rec, def->fields[p], value);
            KeyPart& k = keys[static_cast<size_t>(r) * parts + p];
            k.type = value.type;
            switch (value.type) {
            case ValueType::Null: break;
            case ValueType::Integer:
            case ValueType::Boolean: k.real = static_cast<double>(value.integer); break;
            case ValueType::Float: k.real = value.real; break;
            case ValueType::Date:
            case ValueType::Time:
            case ValueType::DateTime:
                k.real = static_cast<double>(value.dateTime.day) * 86400000.0 + value.dateTime.ms;
                break;
            case ValueType::String:
            case ValueType::Bytes:
                if (value.type == ValueType::String && sortOrder == SortOrder::Binary && codePage) {
                    // The binary order is the order of the table's own code page bytes.
                    k.text = codePage->FromUtf8(value.text);
                    if (def->caseInsensitive)
                        k.text = platform::UpperAscii(k.text);
                } else {
                    k.text = value.text;
                }
                break;
            }
        }
    }
    const bool intl = sortOrder == SortOrder::International;
    const bool ci = def->caseInsensitive;
    auto comparePart = [&](const KeyPart& a, const KeyPart& b) -> int {
        if (a.type == ValueType::Null || b.type == ValueType::Null)
            return (a.type == ValueType::Null ? 0 : 1) - (b.type == ValueType::Null ? 0 : 1);
        if (a.type == ValueType::String || a.type == ValueType::Bytes) {
            if (intl && a.type == ValueType::String)
                return platform::CompareInternational(a.text, b.text, ci);
            return platform::CompareBinary(a.text, b.text);
        }
        return CompareNumbers(a.real, b.real);
    };
    m_order.resize(count);
    std::iota(m_order.begin(), m_order.end(), 0u);
    const bool descending = def->descending;
    std::stable_sort(m_order.begin(), m_order.end(), [&](uint32_t x, uint32_t y) {
        for (size_t p = 0; p < parts; ++p) {
            int c = comparePart(keys[static_cast<size_t>(x) * parts + p], keys[static_cast<size_t>(y) * parts + p]);
            if (c != 0)
                return descending ? c > 0 : c < 0;
        }
        return false;
    });
    m_useOrder = true;
    m_count = count;
}

int Table::IndexFieldCount() const
{
    return m_activeIndex ? static_cast<int>(m_activeIndex->fields.size()) : 0;
}

Field& Table::IndexField(int keyPosition)
{
    CheckActive();
    if (!m_activeIndex || keyPosition < 0 || keyPosition >= IndexFieldCount())
        throw EngineError("Feldindex außerhalb des gültigen Bereichs");
    return *m_fields[static_cast<size_t>(m_activeIndex->fields[static_cast<size_t>(keyPosition)])];
}

Field& Table::Fields(int position)
{
    CheckActive();
    if (position < 0 || position >= FieldCount())
        throw EngineError("Feldindex außerhalb des gültigen Bereichs");
    return *m_fieldOrder[static_cast<size_t>(position)];
}

Field* Table::FindField(const std::string& name)
{
    for (Field* f : m_fieldOrder) {
        if (platform::EqualsIgnoreAsciiCase(f->FieldName(), name))
            return f;
    }
    return nullptr;
}

Field& Table::FieldByName(const std::string& name)
{
    Field* f = FindField(name);
    if (!f)
        throw EngineError(msg::FieldNotFound(name));
    return *f;
}

void Table::MoveTo(int64_t position)
{
    if (position < 0 || position >= m_count) {
        m_record = nullptr;
        return;
    }
    m_position = position;
    uint32_t recNo = m_useOrder ? m_order[static_cast<size_t>(position)] : static_cast<uint32_t>(position);
    m_record = m_source->Record(recNo);
}

void Table::First()
{
    CheckActive();
    m_bof = true;
    if (m_count == 0) {
        m_eof = true;
        m_position = -1;
        m_record = nullptr;
        return;
    }
    m_eof = false;
    MoveTo(0);
}

void Table::Last()
{
    CheckActive();
    m_eof = true;
    if (m_count == 0) {
        m_bof = true;
        m_position = -1;
        m_record = nullptr;
        return;
    }
    m_bof = false;
    MoveTo(m_count - 1);
}

void Table::Next()
{
    CheckActive();
    if (m_count == 0 || m_position + 1 >= m_count) {
        m_eof = true;
        return;
    }
    m_bof = false;
    MoveTo(m_position + 1);
}

void Table::Prior()
{
    CheckActive();
    if (m_count == 0 || m_position <= 0) {
        m_bof = true;
        return;
    }
    m_eof = false;
    MoveTo(m_position - 1);
}

int32_t Table::RecordCount() const
{
    CheckActive();
    return m_count > INT32_MAX ? INT32_MAX : static_cast<int32_t>(m_count);
}

int64_t Table::RecNo() const
{
    return m_record ? m_position : -1;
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

const uint8_t* Table::CurrentRecord()
{
    return m_record;
}

} // namespace tabwell::data
