#include "filter/KeyValues.h"

#include "data/Field.h"
#include "data/Table.h"
#include "platform/Convert.h"
#include "platform/Error.h"
#include "platform/FormatSettings.h"
#include "platform/Messages.h"

#include <cstdint>
#include <limits>
#include <vector>

namespace tabwell::filter {

namespace msg = platform::messages;
using data::Field;
using data::FieldKind;
using data::Value;
using data::ValueType;

namespace {

// The lowest values of the numeric kinds are the bottom of each kind's range, so an open start takes in
// negative keys too.
constexpr int64_t kLowestInteger = std::numeric_limits<int32_t>::min();
constexpr int64_t kHighestInteger = std::numeric_limits<int32_t>::max();
constexpr int64_t kLowestSmallInt = std::numeric_limits<int16_t>::min();
constexpr int64_t kHighestSmallInt = std::numeric_limits<int16_t>::max();
constexpr int64_t kLowestWord = 0;
constexpr int64_t kHighestWord = 65534;
constexpr double kLowestFloat = -1.0E308;
constexpr double kHighestFloat = 1.0E308;

const platform::FormatSettings& FormatOf(const Field& field)
{
    return field.DataSet().Format();
}

void AssignCalendar(Field& field, ValueType type, platform::DateTime value)
{
    Value v;
    v.type = type;
    v.dateTime = value;
    field.SetValue(v);
}

// A whole number in the 32-bit range of the key conversion.
int64_t ReadWholeNumber(const std::string& text)
{
    const int64_t value = platform::TextToInteger(text);
    if (value < std::numeric_limits<int32_t>::min() || value > std::numeric_limits<int32_t>::max())
        throw ConversionError(msg::NotAnInteger(text));
    return value;
}

// Reads one of the fixed German calendar texts.
platform::DateTime FixedDate(const char* text)
{
    return {platform::TextToDate(text, platform::FormatSettings::German()), 0};
}

platform::DateTime FixedTime(const char* text)
{
    return {0, platform::TextToTime(text, platform::FormatSettings::German())};
}

// Assigns an empty entry's value. The calendar kinds read their fixed German text, whatever the regional
// formats of the table say.
void AssignEmpty(KeyKind kind, Field& field)
{
    switch (kind) {
    case KeyKind::String: field.SetAsString(std::string()); break;
    case KeyKind::Integer:
    case KeyKind::SmallInt:
    case KeyKind::Word: field.SetAsInteger(0); break;
    case KeyKind::Float: field.SetAsFloat(0.0); break;
    case KeyKind::Boolean: field.SetAsBoolean(platform::TextToBoolean(kEmptyBooleanText)); break;
    case KeyKind::DateTime: AssignCalendar(field, ValueType::DateTime, FixedDate(kLowestDateText)); break;
    case KeyKind::Date: AssignCalendar(field, ValueType::Date, FixedDate(kLowestDateText)); break;
    case KeyKind::Time: AssignCalendar(field, ValueType::Time, FixedTime(kLowestTimeText)); break;
    case KeyKind::None: break;
    }
}

} // namespace

KeyKind KeyCategory(const Field* field)
{
    if (!field)
        return KeyKind::None;
    switch (field->Kind()) {
    case FieldKind::String: return KeyKind::String;
    case FieldKind::SmallInt: return KeyKind::SmallInt;
    case FieldKind::Word: return KeyKind::Word;
    case FieldKind::Integer: return KeyKind::Integer;
    case FieldKind::BCD:
    case FieldKind::Currency:
    case FieldKind::Float: return KeyKind::Float;
    case FieldKind::Boolean: return KeyKind::Boolean;
    case FieldKind::Date: return KeyKind::Date;
    case FieldKind::Time: return KeyKind::Time;
    case FieldKind::DateTime: return KeyKind::DateTime;
    default: return KeyKind::None;
    }
}

std::string EmptyKeyText(KeyKind kind)
{
    switch (kind) {
    case KeyKind::Integer:
    case KeyKind::SmallInt:
    case KeyKind::Word:
    case KeyKind::Float: return kEmptyNumberText;
    case KeyKind::Boolean: return kEmptyBooleanText;
    case KeyKind::DateTime:
    case KeyKind::Date: return kLowestDateText;
    case KeyKind::Time: return kLowestTimeText;
    case KeyKind::String:
    case KeyKind::None: return {};
    }
    return {};
}

void SetKeyFieldText(const std::string& text, Field& field)
{
    const KeyKind kind = KeyCategory(&field);
    if (text.empty() && kind != KeyKind::String) {
        AssignEmpty(kind, field);
        return;
    }
    const platform::FormatSettings& fs = FormatOf(field);
    switch (kind) {
    case KeyKind::String: field.SetAsString(text); break;
    case KeyKind::Integer:
    case KeyKind::SmallInt:
    case KeyKind::Word: field.SetAsInteger(ReadWholeNumber(text)); break;
    case KeyKind::Float: field.SetAsFloat(platform::TextToFloat(text, fs)); break;
    case KeyKind::Boolean: field.SetAsBoolean(platform::TextToBoolean(text)); break;
    case KeyKind::DateTime:
        AssignCalendar(field, ValueType::DateTime, platform::TextToDateTime(text, fs));
        break;
    case KeyKind::Date: AssignCalendar(field, ValueType::Date, {platform::TextToDate(text, fs), 0}); break;
    case KeyKind::Time: AssignCalendar(field, ValueType::Time, {0, platform::TextToTime(text, fs)}); break;
    case KeyKind::None: break;
    }
}

void SetKeyFieldLowest(Field& field)
{
    switch (KeyCategory(&field)) {
    case KeyKind::String: field.SetAsString(std::string()); break;
    case KeyKind::Integer: field.SetAsInteger(kLowestInteger); break;
    case KeyKind::SmallInt: field.SetAsInteger(kLowestSmallInt); break;
    case KeyKind::Word: field.SetAsInteger(kLowestWord); break;
    case KeyKind::Float: field.SetAsFloat(kLowestFloat); break;
    case KeyKind::Boolean: field.SetAsBoolean(false); break;
    case KeyKind::DateTime: AssignCalendar(field, ValueType::DateTime, FixedDate(kLowestDateText)); break;
    case KeyKind::Date: AssignCalendar(field, ValueType::Date, FixedDate(kLowestDateText)); break;
    case KeyKind::Time: AssignCalendar(field, ValueType::Time, FixedTime(kLowestTimeText)); break;
    case KeyKind::None: break;
    }
}

void SetKeyFieldHighest(Field& field)
{
    switch (KeyCategory(&field)) {
    case KeyKind::String: field.SetAsString(kHighestString); break;
    case KeyKind::Integer: field.SetAsInteger(kHighestInteger); break;
    case KeyKind::SmallInt: field.SetAsInteger(kHighestSmallInt); break;
    case KeyKind::Word: field.SetAsInteger(kHighestWord); break;
    case KeyKind::Float: field.SetAsFloat(kHighestFloat); break;
    case KeyKind::Boolean: field.SetAsBoolean(true); break;
    // Midnight at the start of the last day, so a date-time later on that day lies beyond it.
    case KeyKind::DateTime: AssignCalendar(field, ValueType::DateTime, FixedDate(kHighestDateText)); break;
    case KeyKind::Date: AssignCalendar(field, ValueType::Date, FixedDate(kHighestDateText)); break;
    case KeyKind::Time: AssignCalendar(field, ValueType::Time, FixedTime(kHighestTimeText)); break;
    case KeyKind::None: break;
    }
}

void RefillKeyBuffer(data::Table* table, data::KeyBufferKind kind)
{
    if (!table)
        return;
    struct KeyText
    {
        std::string name;
        std::string text;
    };
    std::vector<KeyText> texts;
    const int count = table->IndexFieldCount();
    texts.reserve(static_cast<size_t>(count));
    for (int i = 0; i < count; ++i) {
        Field& field = table->IndexField(i);
        texts.push_back({field.FieldName(), field.EditText()});
    }
    switch (kind) {
    case data::KeyBufferKind::SearchKey: table->SetKey(); break;
    case data::KeyBufferKind::RangeStart: table->SetRangeStart(); break;
    case data::KeyBufferKind::RangeEnd: table->SetRangeEnd(); break;
    }
    for (const KeyText& key : texts) {
        if (Field* field = table->FindField(key.name))
            SetKeyFieldText(key.text, *field);
    }
    switch (kind) {
    case data::KeyBufferKind::SearchKey: table->EditKey(); break;
    case data::KeyBufferKind::RangeStart: table->EditRangeStart(); break;
    case data::KeyBufferKind::RangeEnd: table->EditRangeEnd(); break;
    }
}

void RefillSearchKey(data::Table* table)
{
    RefillKeyBuffer(table, data::KeyBufferKind::SearchKey);
}

void RefillRangeStart(data::Table* table)
{
    RefillKeyBuffer(table, data::KeyBufferKind::RangeStart);
}

void RefillRangeEnd(data::Table* table)
{
    RefillKeyBuffer(table, data::KeyBufferKind::RangeEnd);
}

int GetPiece(const std::string& text, int n, std::string& piece)
{
    piece.clear();
    if (n < 1)
        return -1;
    size_t start = 0;
    for (int k = 1; k < n; ++k) {
        const size_t semicolon = text.find(';', start);
        if (semicolon == std::string::npos)
            return -1;
        start = semicolon + 1;
    }
    const size_t end = text.find(';', start);
    piece = text.substr(start, end == std::string::npos ? std::string::npos : end - start);
    return 0;
}

int IndexHasVisibleField(data::Table* table, const std::string& indexName)
{
    if (!table)
        return -1;
    for (const data::IndexDef& def : table->IndexDefs()) {
        if (def.name != indexName)
            continue;
        std::string name;
        for (int k = 1; GetPiece(def.fieldNames, k, name) == 0; ++k) {
            const Field* field = table->FindField(name);
            if (field && field->Visible())
                return 0;
        }
    }
    return -1;
}

} // namespace tabwell::filter
