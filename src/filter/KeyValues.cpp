/*
 * Turns texts into typed key values, writes them into a table's key buffers, and supplies the
 * lowest and highest value of each kind for open ranges. KeyCategory reduces a field's class to a
 * KeyKind, and the switches below choose the conversion from it. A typed or empty text is assigned
 * as a plain value, while the open ends go in as bounds and can be recognised again from their
 * text. RefillKeyBuffer carries the index fields' texts over into a fresh buffer, and two small
 * helpers read semicolon-separated lists.
 */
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
// For a double, numeric_limits min() is the smallest positive normal number, so the pattern of the
// integer ends above would not give a negative start here.
constexpr double kLowestFloat = -1.0E308;
constexpr double kHighestFloat = 1.0E308;

const platform::FormatSettings& FormatOf(const Field& field)
{
    return field.DataSet().Format();
}

Value CalendarValue(ValueType type, platform::DateTime value)
{
    Value v;
    v.type = type;
    v.dateTime = value;
    return v;
}

void AssignCalendar(Field& field, ValueType type, platform::DateTime value)
{
    field.SetValue(CalendarValue(type, value));
}

Value WholeValue(int64_t number)
{
    Value v;
    v.type = ValueType::Integer;
    v.integer = number;
    return v;
}

Value FloatValue(double number)
{
    Value v;
    v.type = ValueType::Float;
    v.real = number;
    return v;
}

Value BooleanValue(bool on)
{
    Value v;
    v.type = ValueType::Boolean;
    // Booleans travel in the integer member as 0 or 1, which is why IsKeyBoundText compares them
    // there.
    v.integer = on ? 1 : 0;
    return v;
}

// A whole number in the 32-bit range of the key conversion.
int64_t ReadWholeNumber(const std::string& text)
{
    // The number is held in 64 bits so that the range test can see an overflow: 2147483647 passes,
    // 2147483648 is refused. SmallInt and Word texts get the same 32-bit test, so 70000 passes
    // here for them too.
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
    case KeyKind::String:
        field.SetAsString(std::string());
        break;
    case KeyKind::Integer:
    case KeyKind::SmallInt:
    case KeyKind::Word:
        // Zero is an ordinary value, not an open bound: on an ascending index a range started at
        // it leaves out the negative keys, unlike one started through SetKeyFieldLowest.
        field.SetAsInteger(0);
        break;
    case KeyKind::Float:
        field.SetAsFloat(0.0);
        break;
    case KeyKind::Boolean:
        field.SetAsBoolean(platform::TextToBoolean(kEmptyBooleanText));
        break;
    case KeyKind::DateTime:
        AssignCalendar(field, ValueType::DateTime, FixedDate(kLowestDateText));
        break;
    case KeyKind::Date:
        AssignCalendar(field, ValueType::Date, FixedDate(kLowestDateText));
        break;
    case KeyKind::Time:
        AssignCalendar(field, ValueType::Time, FixedTime(kLowestTimeText));
        break;
    case KeyKind::None:
        break;
    }
}

} // namespace

KeyKind KeyCategory(const Field* field)
{
    if (!field)
        return KeyKind::None;
    switch (field->Kind()) {
    case FieldKind::String:
        return KeyKind::String;
    case FieldKind::SmallInt:
        return KeyKind::SmallInt;
    case FieldKind::Word:
        return KeyKind::Word;
    case FieldKind::Integer:
        return KeyKind::Integer;
    // BCD and currency keys go through double as well, so their texts are read with TextToFloat
    // and the table's formats.
    case FieldKind::BCD:
    case FieldKind::Currency:
    case FieldKind::Float:
        return KeyKind::Float;
    case FieldKind::Boolean:
        return KeyKind::Boolean;
    case FieldKind::Date:
        return KeyKind::Date;
    case FieldKind::Time:
        return KeyKind::Time;
    case FieldKind::DateTime:
        return KeyKind::DateTime;
    // Fields of any other class get no key value: the setters leave them alone and IsKeyBoundText
    // answers false.
    default:
        return KeyKind::None;
    }
}

std::string EmptyKeyText(KeyKind kind)
{
    switch (kind) {
    case KeyKind::Integer:
    case KeyKind::SmallInt:
    case KeyKind::Word:
    case KeyKind::Float:
        return kEmptyNumberText;
    case KeyKind::Boolean:
        return kEmptyBooleanText;
    case KeyKind::DateTime:
    case KeyKind::Date:
        return kLowestDateText;
    case KeyKind::Time:
        return kLowestTimeText;
    case KeyKind::String:
    case KeyKind::None:
        return {};
    }
    return {};
}

void SetKeyFieldText(const std::string& text, Field& field)
{
    const KeyKind kind = KeyCategory(&field);
    // An empty text is a real value for a string field and goes on to the switch below; for the
    // other kinds AssignEmpty supplies the value.
    if (text.empty() && kind != KeyKind::String) {
        AssignEmpty(kind, field);
        return;
    }
    const platform::FormatSettings& fs = FormatOf(field);
    switch (kind) {
    case KeyKind::String:
        field.SetAsString(text);
        break;
    case KeyKind::Integer:
    case KeyKind::SmallInt:
    case KeyKind::Word:
        field.SetAsInteger(ReadWholeNumber(text));
        break;
    case KeyKind::Float:
        field.SetAsFloat(platform::TextToFloat(text, fs));
        break;
    case KeyKind::Boolean:
        field.SetAsBoolean(platform::TextToBoolean(text));
        break;
    case KeyKind::DateTime:
        AssignCalendar(field, ValueType::DateTime, platform::TextToDateTime(text, fs));
        break;
    case KeyKind::Date:
        // The half a kind does not use is 0, as in FixedDate and FixedTime, so equal days or times
        // give equal values whichever way they were read.
        AssignCalendar(field, ValueType::Date, {platform::TextToDate(text, fs), 0});
        break;
    case KeyKind::Time:
        AssignCalendar(field, ValueType::Time, {0, platform::TextToTime(text, fs)});
        break;
    case KeyKind::None:
        break;
    }
}

namespace {

// The lowest or the highest value of every key kind.
struct KeyEnd
{
    // The three whole-number members have the same type, so swapping two of them in the
    // initialisers below would compile without complaint. The order here and there must agree.
    const char* text;
    int64_t integer;
    int64_t smallInt;
    int64_t word;
    double real;
    bool boolean;
    const char* date; // also the day of a date-time, at midnight
    const char* time;
};

constexpr KeyEnd kLowestEnd{"",           kLowestInteger, kLowestSmallInt, kLowestWord,
                            kLowestFloat, false,          kLowestDateText, kLowestTimeText};
// The highest date-time is midnight at the start of the last day, so a date-time later on that day lies
// beyond it.
constexpr KeyEnd kHighestEnd{kHighestString, kHighestInteger,  kHighestSmallInt, kHighestWord, kHighestFloat,
                             true,           kHighestDateText, kHighestTimeText};

// Picks the member that belongs to the kind and wraps it in a Value of the matching type. The
// three whole-number kinds all become Integer values and differ only in size. Kind none leaves the
// default Value untouched.
Value KeyEndValue(KeyKind kind, const KeyEnd& end)
{
    Value v;
    switch (kind) {
    case KeyKind::String:
        v.type = ValueType::String;
        v.text = end.text;
        break;
    case KeyKind::Integer:
        v = WholeValue(end.integer);
        break;
    case KeyKind::SmallInt:
        v = WholeValue(end.smallInt);
        break;
    case KeyKind::Word:
        v = WholeValue(end.word);
        break;
    case KeyKind::Float:
        v = FloatValue(end.real);
        break;
    case KeyKind::Boolean:
        v = BooleanValue(end.boolean);
        break;
    case KeyKind::DateTime:
        v = CalendarValue(ValueType::DateTime, FixedDate(end.date));
        break;
    case KeyKind::Date:
        v = CalendarValue(ValueType::Date, FixedDate(end.date));
        break;
    case KeyKind::Time:
        v = CalendarValue(ValueType::Time, FixedTime(end.time));
        break;
    case KeyKind::None:
        break;
    }
    return v;
}

} // namespace

Value LowestKeyValue(KeyKind kind)
{
    return KeyEndValue(kind, kLowestEnd);
}

Value HighestKeyValue(KeyKind kind)
{
    return KeyEndValue(kind, kHighestEnd);
}

// The values are written as open bounds: the buffer shows the value of the table above, but the engine
// places the bound before or after every key of the order. Taken literally, "±±±" would sort before most
// keys of the international order, and the lowest number would leave out the records whose key is empty.
void SetKeyFieldLowest(Field& field)
{
    const KeyKind kind = KeyCategory(&field);
    if (kind != KeyKind::None)
        field.SetAsKeyBound(data::KeyBound::Lowest, LowestKeyValue(kind));
}

void SetKeyFieldHighest(Field& field)
{
    const KeyKind kind = KeyCategory(&field);
    if (kind != KeyKind::None)
        field.SetAsKeyBound(data::KeyBound::Highest, HighestKeyValue(kind));
}

// Both sides pass through the field's ConvertValue before they are compared, so spelling does not
// matter: on an integer field a text read as -2147483648 is the lowest bound. The test sees values
// only, so a user who types exactly the extreme gets the same answer as an open bound. On a
// Boolean field that holds for a text read as false (lowest) or true (highest).
bool IsKeyBoundText(const std::string& text, const Field& field, data::KeyBound bound)
{
    const KeyKind kind = KeyCategory(&field);
    if (kind == KeyKind::None)
        return false;
    // Compared as the field stores them, so a short string field's cut "±" still counts.
    const Value extreme =
        field.ConvertValue(bound == data::KeyBound::Lowest ? LowestKeyValue(kind) : HighestKeyValue(kind));
    Value given;
    given.type = ValueType::String;
    given.text = text;
    // A text that cannot be converted is an answer here, not an error, so the exception ends in
    // this function.
    try {
        given = field.ConvertValue(given);
    } catch (const Error&) {
        return false;
    }
    // Differing types, such as null against a number, are unequal; the comparisons below then read
    // just the member that belongs to the shared type.
    if (given.type != extreme.type)
        return false;
    switch (given.type) {
    case ValueType::Null:
        return true;
    case ValueType::Integer:
    case ValueType::Boolean:
        return given.integer == extreme.integer;
    case ValueType::Float:
        return given.real == extreme.real;
    case ValueType::Date:
    case ValueType::Time:
    case ValueType::DateTime:
        return given.dateTime.day == extreme.dateTime.day && given.dateTime.ms == extreme.dateTime.ms;
    case ValueType::String:
    case ValueType::Bytes:
        return given.text == extreme.text;
    }
    return false;
}

// The order of the steps matters. The texts are read first, because EditText shows the buffer
// being edited or the current record, and starting a new buffer changes what it would show. If an
// assignment raises, the closing Edit call is not reached and the buffer stays partly filled.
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
    case data::KeyBufferKind::SearchKey:
        table->SetKey();
        break;
    case data::KeyBufferKind::RangeStart:
        table->SetRangeStart();
        break;
    case data::KeyBufferKind::RangeEnd:
        table->SetRangeEnd();
        break;
    }
    for (const KeyText& key : texts) {
        // The field is looked up again by name; one the table does not find is skipped, and its
        // key part keeps what the fresh buffer holds.
        if (Field* field = table->FindField(key.name))
            SetKeyFieldText(key.text, *field);
    }
    switch (kind) {
    case data::KeyBufferKind::SearchKey:
        table->EditKey();
        break;
    case data::KeyBufferKind::RangeStart:
        table->EditRangeStart();
        break;
    case data::KeyBufferKind::RangeEnd:
        table->EditRangeEnd();
        break;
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

// Skips n - 1 semicolons and takes the text up to the next one or the end. With "A;;C", piece 2 is
// empty with result 0, piece 3 is "C" and piece 4 gives -1. An empty text still has a piece 1, the
// empty one.
int GetPiece(const std::string& text, int n, std::string& piece)
{
    // Cleared first, so a caller may ignore the result and still get an empty text for a missing
    // piece, as the filter dialog does.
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
        // One visible field is enough. The loop ends at the first -1, past the last field name,
        // and names the table does not find are passed over.
        for (int k = 1; GetPiece(def.fieldNames, k, name) == 0; ++k) {
            const Field* field = table->FindField(name);
            if (field && field->Visible())
                return 0;
        }
    }
    return -1;
}

} // namespace tabwell::filter
