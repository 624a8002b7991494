#include "data/Field.h"

#include "data/Table.h"
#include "platform/Error.h"
#include "platform/Messages.h"

#include <cmath>

namespace tabwell::data {

namespace msg = platform::messages;

Field::Field(Table& table, FieldDef def, int position)
    : m_table(table), m_def(std::move(def)), m_column(position), m_position(position)
{
    if (IsIntegerKind(m_def.kind) || IsFloatKind(m_def.kind))
        m_alignment = Alignment::Right;
}

namespace {
thread_local Value t_value;
} // namespace

const Value& Field::AsValue() const
{
    const uint8_t* rec = m_table.CurrentRecord();
    if (!rec) {
        t_value.SetNull();
        return t_value;
    }
    m_table.Source().Read(rec, m_column, t_value);
    return t_value;
}

bool Field::IsNull() const
{
    const uint8_t* rec = m_table.CurrentRecord();
    if (!rec)
        return true;
    return m_table.Source().IsNull(rec, m_column);
}

void Field::AppendText(std::string& out) const
{
    const uint8_t* rec = m_table.CurrentRecord();
    if (!rec)
        return;
    m_table.Source().AppendText(rec, m_column, m_table.Format(), out);
}

std::string Field::AsString() const
{
    std::string out;
    AppendText(out);
    return out;
}

double Field::AsFloat() const
{
    const Value& v = AsValue();
    switch (v.type) {
    case ValueType::Null: return 0.0;
    case ValueType::Integer:
    case ValueType::Boolean: return static_cast<double>(v.integer);
    case ValueType::Float: return v.real;
    case ValueType::Date:
    case ValueType::Time:
    case ValueType::DateTime: return v.dateTime.day + v.dateTime.ms / 86400000.0;
    case ValueType::String:
    case ValueType::Bytes: return platform::TextToFloat(v.text, m_table.Format());
    }
    return 0.0;
}

int64_t Field::AsInteger() const
{
    const Value& v = AsValue();
    switch (v.type) {
    case ValueType::Null: return 0;
    case ValueType::Integer:
    case ValueType::Boolean: return v.integer;
    case ValueType::Float: return static_cast<int64_t>(std::llround(v.real));
    case ValueType::Date:
    case ValueType::DateTime: return v.dateTime.day;
    case ValueType::Time: return v.dateTime.ms;
    case ValueType::String:
    case ValueType::Bytes: return platform::TextToInteger(v.text);
    }
    return 0;
}

bool Field::AsBoolean() const
{
    const Value& v = AsValue();
    switch (v.type) {
    case ValueType::Null: return false;
    case ValueType::String: return platform::TextToBoolean(v.text);
    case ValueType::Float: return v.real != 0.0;
    default: return v.integer != 0;
    }
}

platform::DateTime Field::AsDateTime() const
{
    const Value& v = AsValue();
    switch (v.type) {
    case ValueType::Date:
    case ValueType::Time:
    case ValueType::DateTime: return v.dateTime;
    case ValueType::String: return platform::TextToDateTime(v.text, m_table.Format());
    case ValueType::Float: {
        platform::DateTime dt;
        dt.day = static_cast<int32_t>(std::floor(v.real));
        dt.ms = static_cast<int32_t>(std::llround((v.real - dt.day) * 86400000.0));
        return dt;
    }
    default: return {};
    }
}

std::string Field::DisplayText() const
{
    switch (m_def.kind) {
    case FieldKind::Memo: return "(Memo)";
    case FieldKind::Graphic: return "(Graphic)";
    case FieldKind::Blob: return "(Blob)";
    default: return AsString();
    }
}

std::string Field::EditText() const
{
    return AsString();
}

int Field::DisplayWidth() const
{
    if (m_displayWidth >= 0)
        return m_displayWidth;
    switch (m_def.kind) {
    case FieldKind::String:
    case FieldKind::Bytes: return m_def.size;
    case FieldKind::SmallInt: return 6;
    case FieldKind::Integer: return 11;
    case FieldKind::Word: return 5;
    case FieldKind::Boolean: return 5;
    case FieldKind::Date: return 10;
    case FieldKind::Time: return 8;
    case FieldKind::DateTime: return 19;
    default: return 10;
    }
}

void Field::SetIndex(int position)
{
    auto& order = m_table.m_fieldOrder;
    if (position < 0 || position >= static_cast<int>(order.size()) || position == m_position)
        return;
    order.erase(order.begin() + m_position);
    order.insert(order.begin() + position, this);
    for (size_t i = 0; i < order.size(); ++i)
        order[i]->m_position = static_cast<int>(i);
}

// Writes need an open key buffer or an edited record; the engine's later layers route them there.
void Field::SetValue(const Value&)
{
    throw EngineError(msg::kNotInKeyEntry);
}

void Field::SetAsString(const std::string& text)
{
    Value v;
    v.type = ValueType::String;
    v.text = text;
    SetValue(v);
}

void Field::SetAsFloat(double value)
{
    Value v;
    v.type = ValueType::Float;
    v.real = value;
    SetValue(v);
}

void Field::SetAsInteger(int64_t value)
{
    Value v;
    v.type = ValueType::Integer;
    v.integer = value;
    SetValue(v);
}

void Field::SetAsBoolean(bool value)
{
    Value v;
    v.type = ValueType::Boolean;
    v.integer = value ? 1 : 0;
    SetValue(v);
}

void Field::SetAsDateTime(platform::DateTime value)
{
    Value v;
    v.type = ValueType::DateTime;
    v.dateTime = value;
    SetValue(v);
}

void Field::Clear()
{
    SetValue(Value{});
}

} // namespace tabwell::data
