/*
 * Gives typed access to one column of a table's current record and converts values on their way
 * in. Reads look first at a computed key, then at the table's open buffer, then at the current
 * record, which the table's source decodes; without a record the field is null. Writes pass
 * through ConvertValue, which brings the value to the field's kind or throws, and then go to the
 * table with a mark telling what sort of write it is. Changes of label, width, visibility,
 * alignment or position are reported to the table as layout changes.
 */
#include "data/Field.h"

#include "data/Bytes.h"
#include "data/Table.h"
#include "data/TableMessages.h"
#include "platform/Error.h"
#include "platform/Messages.h"
#include "platform/Strings.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <string>
#include <utility>

namespace tabwell::data {

namespace msg = platform::messages;

// Column and position start out equal, but SetIndex later changes only the position. The
// definition is moved into m_def, so the body has to read the kind from there and not from the
// parameter.
Field::Field(Table& table, FieldDef def, int position)
    : m_table(table), m_def(std::move(def)), m_column(position), m_position(position)
{
    if (IsIntegerKind(m_def.kind) || IsFloatKind(m_def.kind))
        m_alignment = Alignment::Right;
}

namespace {
// One decoding slot per thread, shared by the fields of all tables. A reference from AsValue may
// point here and is overwritten by the next decoded read, so copy the value before reading a
// second field.
thread_local Value t_value;
} // namespace

const Value& Field::AsValue() const
{
    if (m_computedKey)
        return m_table.KeyFieldValue();
    // A buffered value hides the stored one, so a field written during editing or key entry reads
    // back what was written.
    if (const Value* buffered = m_table.BufferValue(m_column))
        return *buffered;
    const uint8_t* rec = m_table.CurrentRecord();
    if (!rec) {
        t_value.SetNull();
        return t_value;
    }
    m_table.Source().Read(rec, m_column, t_value);
    return t_value;
}

// Follows the same order of places as AsValue, but asks the source about the null directly instead
// of decoding the value into t_value.
bool Field::IsNull() const
{
    if (m_computedKey)
        return m_table.KeyFieldValue().IsNull();
    if (const Value* buffered = m_table.BufferValue(m_column))
        return buffered->IsNull();
    const uint8_t* rec = m_table.CurrentRecord();
    if (!rec)
        return true;
    return m_table.Source().IsNull(rec, m_column);
}

// Adds to what the caller's string already holds, and adds nothing when there is no current
// record. Stored values go from the record to text without passing through t_value.
void Field::AppendText(std::string& out) const
{
    if (m_computedKey) [[unlikely]] {
        AppendValueText(m_table.KeyFieldValue(), m_def.kind, m_table.Format(), out);
        return;
    }
    if (const Value* buffered = m_table.BufferValue(m_column)) [[unlikely]] {
        AppendValueText(*buffered, m_def.kind, m_table.Format(), out);
        return;
    }
    const uint8_t* rec = m_table.CurrentRecord();
    if (!rec)
        return;
    // A current record means the table is open, so the reader is there.
    m_table.m_source->AppendText(rec, m_column, m_table.m_format, out);
}

// AppendValueText writes only to a string, so the text is built in one and then copied to p, where
// the caller must have provided the room.
char* Field::PutBufferedText(const Value& buffered, char* p) const
{
    std::string text;
    AppendValueText(buffered, m_def.kind, m_table.Format(), text);
    return PutCopy(text, p);
}

std::string Field::AsString() const
{
    std::string out;
    AppendText(out);
    return out;
}

// Dates and times become days with a fraction: day 2 with 43,200,000 ms gives 2.5. A null gives
// 0.0, so only IsNull tells it from a real zero.
double ValueAsFloat(const Value& v, const platform::FormatSettings& format)
{
    switch (v.type) {
    case ValueType::Null:
        return 0.0;
    case ValueType::Integer:
    case ValueType::Boolean:
        return static_cast<double>(v.integer);
    case ValueType::Float:
        return v.real;
    case ValueType::Date:
    case ValueType::Time:
    case ValueType::DateTime:
        return v.dateTime.day + v.dateTime.ms / 86400000.0;
    case ValueType::String:
    case ValueType::Bytes:
        return platform::TextToFloat(v.text, format);
    }
    return 0.0;
}

double Field::AsFloat() const
{
    return ValueAsFloat(AsValue(), m_table.Format());
}

int64_t Field::AsInteger() const
{
    const Value& v = AsValue();
    switch (v.type) {
    case ValueType::Null:
        return 0;
    case ValueType::Integer:
    case ValueType::Boolean:
        return v.integer;
    case ValueType::Float:
        return static_cast<int64_t>(std::llround(v.real));
    case ValueType::Date:
    case ValueType::DateTime:
        return v.dateTime.day;
    case ValueType::Time:
        return v.dateTime.ms;
    case ValueType::String:
    case ValueType::Bytes:
        return platform::TextToInteger(v.text);
    }
    return 0;
}

bool Field::AsBoolean() const
{
    const Value& v = AsValue();
    switch (v.type) {
    case ValueType::Null:
        return false;
    case ValueType::String:
        return platform::TextToBoolean(v.text);
    case ValueType::Float:
        return v.real != 0.0;
    default:
        return v.integer != 0;
    }
}

platform::DateTime ValueAsDateTime(const Value& v, const platform::FormatSettings& format)
{
    switch (v.type) {
    case ValueType::Date:
    case ValueType::Time:
    case ValueType::DateTime:
        return v.dateTime;
    case ValueType::String:
        return platform::TextToDateTime(v.text, format);
    case ValueType::Float: {
        platform::DateTime dt;
        // Rounding down rather than towards zero keeps the time part from going negative: -1.25
        // becomes day -2 with 64,800,000 ms, which is three quarters of a day.
        dt.day = static_cast<int32_t>(std::floor(v.real));
        dt.ms = static_cast<int32_t>(std::llround((v.real - dt.day) * 86400000.0));
        return dt;
    }
    default:
        return {};
    }
}

platform::DateTime Field::AsDateTime() const
{
    return ValueAsDateTime(AsValue(), m_table.Format());
}

std::string Field::DisplayText() const
{
    // The large kinds show a fixed placeholder; their content is reached through AsString or
    // EditText.
    switch (m_def.kind) {
    case FieldKind::Memo:
        return "(Memo)";
    case FieldKind::Graphic:
        return "(Graphic)";
    case FieldKind::Blob:
        return "(Blob)";
    default:
        return AsString();
    }
}

std::string Field::EditText() const
{
    return AsString();
}

int Field::DisplayWidth() const
{
    // A negative width means that none was set, so the kind decides; setting -1 returns to that.
    // The integer widths fit the longest value with its sign: 6 for -32768, 11 for -2147483648.
    if (m_displayWidth >= 0)
        return m_displayWidth;
    switch (m_def.kind) {
    case FieldKind::String:
    case FieldKind::Bytes:
        return m_def.size;
    case FieldKind::SmallInt:
        return 6;
    case FieldKind::Integer:
        return 11;
    case FieldKind::Word:
        return 5;
    case FieldKind::Boolean:
        return 5;
    case FieldKind::Date:
        return 10;
    case FieldKind::Time:
        return 8;
    case FieldKind::DateTime:
        return 19;
    default:
        return 10;
    }
}

// Moves the field to its final place in the order; a position out of range or equal to the present
// one is ignored. With A, B, C, D, moving A to 2 first leaves B, C, D and then gives B, C, A, D.
void Field::SetIndex(int position)
{
    auto& order = m_table.m_fieldOrder;
    if (position < 0 || position >= static_cast<int>(order.size()) || position == m_position)
        return;
    order.erase(order.begin() + m_position);
    order.insert(order.begin() + position, this);
    // The positions must match the vector again before the table reports the change, since
    // listeners may ask for Index and the next move erases by m_position.
    for (size_t i = 0; i < order.size(); ++i)
        order[i]->m_position = static_cast<int>(i);
    m_table.FieldLayoutChanged();
}

namespace {

// Sets a display attribute to `value`; false when it held that already.
template <class T>
bool TakeNew(T& attribute, const T& value)
{
    if (value == attribute)
        return false;
    attribute = value;
    return true;
}

} // namespace

void Field::SetDisplayLabel(std::string label)
{
    if (TakeNew(m_displayLabel, label))
        m_table.FieldLayoutChanged();
}

void Field::SetDisplayWidth(int width)
{
    if (TakeNew(m_displayWidth, width))
        m_table.FieldLayoutChanged();
}

void Field::SetVisible(bool visible)
{
    if (TakeNew(m_visible, visible))
        m_table.FieldLayoutChanged();
}

void Field::SetAlignment(Alignment alignment)
{
    if (TakeNew(m_alignment, alignment))
        m_table.FieldLayoutChanged();
}

// Chooses first by the field's kind, then by the type of the incoming value. Null and empty text
// give null for every kind. The setters convert before they call WriteFieldValue, so a conversion
// that throws leaves the buffer as it was.
Value Field::ConvertValue(const Value& in) const
{
    const platform::FormatSettings& fs = m_table.Format();
    Value out;
    if (in.IsNull())
        return out;
    const bool text = in.type == ValueType::String || in.type == ValueType::Bytes;
    if (text && in.text.empty())
        return out; // an empty text leaves the field empty
    switch (m_def.kind) {
    case FieldKind::String:
    case FieldKind::Memo: {
        out.type = ValueType::String;
        if (text)
            out.text = in.text;
        else
            AppendValueText(in, m_def.kind, fs, out.text);
        // Text too long for a String field is cut to the field's size, not refused; memos are kept
        // whole.
        if (m_def.kind == FieldKind::String && m_def.size > 0)
            out.text = std::string(platform::Utf8Left(out.text, m_def.size));
        // A text result that ends up empty becomes null, so these kinds yield no empty string as a
        // value of its own.
        if (out.text.empty())
            out.SetNull();
        return out;
    }
    case FieldKind::SmallInt:
    case FieldKind::Integer:
    case FieldKind::Word: {
        int64_t v = 0;
        switch (in.type) {
        case ValueType::String:
        case ValueType::Bytes:
            v = platform::TextToInteger(in.text);
            // A whole number beyond 32 bits is no integer text at all.
            if (v < INT32_MIN || v > INT32_MAX)
                throw ConversionError(msg::NotAnInteger(in.text));
            break;
        case ValueType::Float:
            v = static_cast<int64_t>(std::llround(in.real));
            break;
        case ValueType::Date:
        case ValueType::DateTime:
            v = in.dateTime.day;
            break;
        case ValueType::Time:
            v = in.dateTime.ms;
            break;
        default:
            v = in.integer;
            break;
        }
        // The range is checked after rounding: 32767.4 fits a SmallInt, while 32767.5 becomes
        // 32768 and throws. The full 32-bit range applies unless the kind narrows it, so 40000
        // passes for a Word but not for a SmallInt.
        int64_t low = INT32_MIN;
        int64_t high = INT32_MAX;
        if (m_def.kind == FieldKind::SmallInt) {
            low = -32768;
            high = 32767;
        } else if (m_def.kind == FieldKind::Word) {
            low = 0;
            high = 65535;
        }
        if (v < low || v > high)
            throw ConversionError(tablemessages::ValueOutOfRange(v, m_def.name, low, high));
        out.type = ValueType::Integer;
        out.integer = v;
        return out;
    }
    case FieldKind::Float:
    case FieldKind::Currency:
    case FieldKind::BCD:
        out.type = ValueType::Float;
        switch (in.type) {
        case ValueType::String:
        case ValueType::Bytes:
            out.real = platform::TextToFloat(in.text, fs);
            break;
        case ValueType::Float:
            out.real = in.real;
            break;
        case ValueType::Date:
        case ValueType::Time:
        case ValueType::DateTime:
            // The cast is needed because both operands are integers; without it the division would
            // drop the fraction and turn 06:00 into 0 instead of 0.25.
            out.real = in.dateTime.day + static_cast<double>(in.dateTime.ms) / kMsPerDay;
            break;
        default:
            out.real = static_cast<double>(in.integer);
            break;
        }
        return out;
    case FieldKind::Boolean:
        out.type = ValueType::Boolean;
        if (text)
            out.integer = platform::TextToBoolean(in.text) ? 1 : 0;
        else if (in.type == ValueType::Float)
            out.integer = in.real != 0.0 ? 1 : 0;
        else
            out.integer = in.integer != 0 ? 1 : 0;
        return out;
    case FieldKind::Date:
    case FieldKind::Time:
    case FieldKind::DateTime: {
        platform::DateTime dt;
        switch (in.type) {
        case ValueType::String:
        case ValueType::Bytes:
            if (m_def.kind == FieldKind::Date)
                dt.day = platform::TextToDate(in.text, fs);
            else if (m_def.kind == FieldKind::Time)
                dt.ms = platform::TextToTime(in.text, fs);
            else
                dt = platform::TextToDateTime(in.text, fs);
            break;
        case ValueType::Float:
            dt.day = static_cast<int32_t>(std::floor(in.real));
            dt.ms = static_cast<int32_t>(std::llround((in.real - dt.day) * kMsPerDay));
            break;
        case ValueType::Date:
        case ValueType::Time:
        case ValueType::DateTime:
            dt = in.dateTime;
            break;
        default:
            dt.day = static_cast<int32_t>(in.integer);
            break;
        }
        // The part that the kind does not hold is zeroed. From the float 5.75 a Date keeps day 5
        // with 0 ms, a Time keeps day 0 with 64,800,000 ms, and a DateTime keeps both.
        if (m_def.kind == FieldKind::Date) {
            out.type = ValueType::Date;
            dt.ms = 0;
        } else if (m_def.kind == FieldKind::Time) {
            out.type = ValueType::Time;
            dt.day = 0;
        } else {
            out.type = ValueType::DateTime;
        }
        out.dateTime = dt;
        return out;
    }
    case FieldKind::Bytes:
    case FieldKind::VarBytes:
    case FieldKind::Blob:
    case FieldKind::Graphic:
    case FieldKind::Unknown:
        // Text is taken over byte for byte and only marked as Bytes; a value of another type goes
        // through unchanged, with its own type.
        if (text) {
            out.type = ValueType::Bytes;
            out.text = in.text;
            return out;
        }
        return in;
    }
    return in;
}

namespace {

// A value of `type` whose member `member` holds `x`, the others left empty.
template <class Member, class X>
Value Holding(ValueType type, Member Value::*member, X x)
{
    Value v;
    v.type = type;
    v.*member = std::move(x);
    return v;
}

} // namespace

// Writes go to the table's open buffer (a key buffer, later an edited record); the table refuses them
// in browse state.
void Field::SetValue(const Value& value)
{
    m_table.WriteFieldValue(*this, ConvertValue(value), Table::kAssigned);
}

void Field::SetAsString(const std::string& text)
{
    SetValue(Holding(ValueType::String, &Value::text, text));
}

void Field::SetAsFloat(double value)
{
    SetValue(Holding(ValueType::Float, &Value::real, value));
}

void Field::SetAsInteger(int64_t value)
{
    SetValue(Holding(ValueType::Integer, &Value::integer, value));
}

void Field::SetAsBoolean(bool value)
{
    SetValue(Holding(ValueType::Boolean, &Value::integer, value ? 1 : 0));
}

void Field::SetAsDateTime(platform::DateTime value)
{
    // Marked as DateTime whatever the field's kind; ConvertValue then removes the part a Date or
    // Time field lacks.
    SetValue(Holding(ValueType::DateTime, &Value::dateTime, value));
}

void Field::Clear()
{
    SetValue(Value{});
}

void Field::SetAsKeyBound(KeyBound bound, const Value& value)
{
    // The bound's value is converted like any other; only the mark passed along tells the table
    // that it stands for an open end.
    m_table.WriteFieldValue(*this, ConvertValue(value),
                            bound == KeyBound::Lowest ? Table::kLowestBound : Table::kHighestBound);
}

void Field::SetDefault(const Value& value)
{
    m_table.WriteFieldValue(*this, ConvertValue(value), Table::kDefaulted);
}

} // namespace tabwell::data
