/*
 * Checks how typed texts, extreme values and existing records end up as values in a table's key
 * buffer, with one category of behaviour per field kind. Most tests take a row from a case table,
 * have the fixture choose that column's index and open the range start, let a setter write to the
 * field, then read it back with AsValue. The small builders make the expected Value, and
 * ExpectValue compares type first and content second. The last tests need no key buffer: they
 * cover splitting semicolon lists and asking whether an index has a visible field.
 */
#include "filter/KeyValues.h"

#include "data/Field.h"
#include "data/Table.h"
#include "platform/Convert.h"
#include "platform/Error.h"
#include "support/MemoryTable.h"

#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <string>

using namespace tabwell;
using namespace tabwell::filter;
using data::FieldKind;
using data::Value;
using data::ValueType;

namespace {

struct Column
{
    const char* name;
    FieldKind kind;
};

// The order matters: SetUp's record supplies its values by position, so a column inserted in the
// middle would shift every later value onto the wrong field.
const Column kColumns[] = {
    {"S", FieldKind::String},    {"I", FieldKind::Integer}, {"SI", FieldKind::SmallInt},
    {"W", FieldKind::Word},      {"F", FieldKind::Float},   {"C", FieldKind::Currency},
    {"B", FieldKind::Boolean},   {"D", FieldKind::Date},    {"T", FieldKind::Time},
    {"DT", FieldKind::DateTime}, {"M", FieldKind::Memo},
};

// A table with one field of every kind and one index per field, so each can take key values.
class KeyTable : public ::testing::Test
{
protected:
    void SetUp() override
    {
        auto source = std::make_unique<test::MemoryTableSource>();
        for (const Column& c : kColumns)
            source->AddField(c.name, c.kind, c.kind == FieldKind::String ? 20 : 0);
        // KeyField rebuilds these names from the column name, "DT" becoming "ByDT", so the prefix
        // has to be the same in both places.
        for (const Column& c : kColumns)
            source->AddIndex(std::string("By") + c.name, c.name);
        source->AddRecord({test::Text("Kunde"), test::Int(-7), test::Int(3), test::Int(4), test::Real(2.5),
                           test::Real(1), test::Null(), test::Date(2024, 2, 29), test::Time(13, 5, 9)});
        // The source is moved away here, so fields, indexes and records must all be added before
        // this call.
        test::OpenMemoryTable(m_table, std::move(source));
    }

    // The field, with its index chosen and the range start open, so assignments land in the key buffer.
    data::Field& KeyField(const std::string& name)
    {
        m_table.SetIndexName("By" + name);
        m_table.SetRangeStart();
        return m_table.FieldByName(name);
    }

    data::Table m_table;
};

// Serves the Integer, SmallInt and Word columns alike, since all three are expected to read back
// with the same value type.
Value Whole(int64_t v)
{
    Value out;
    out.type = ValueType::Integer;
    out.integer = v;
    return out;
}
Value Real(double v)
{
    Value out;
    out.type = ValueType::Float;
    out.real = v;
    return out;
}
// The truth value sits in the integer member as 1 or 0, which is why ExpectValue can treat Boolean
// and Integer in one branch.
Value Boolean(bool v)
{
    Value out;
    out.type = ValueType::Boolean;
    out.integer = v ? 1 : 0;
    return out;
}
// Shared by the three calendar builders. A pure date leaves the milliseconds at 0 and a pure time
// leaves the day at 0, and ExpectValue compares both halves for each type.
Value Calendar(ValueType type, int32_t day, int32_t ms)
{
    Value out;
    out.type = type;
    out.dateTime = {day, ms};
    return out;
}
Value Day(int y, int m, int d)
{
    return Calendar(ValueType::Date, platform::DayNumber(y, m, d), 0);
}
// Milliseconds since midnight: Clock(23, 59, 59) gives ((23 * 60 + 59) * 60 + 59) * 1000 =
// 86399000, which fits the int32_t parameter.
Value Clock(int h, int m, int s)
{
    return Calendar(ValueType::Time, 0, ((h * 60 + m) * 60 + s) * 1000);
}
Value Moment(int y, int mo, int d, int h, int mi, int s)
{
    return Calendar(ValueType::DateTime, platform::DayNumber(y, mo, d), ((h * 60 + mi) * 60 + s) * 1000);
}
Value Str(const std::string& s)
{
    Value out;
    out.type = s.empty() ? ValueType::Null : ValueType::String; // the engine keeps an empty text as empty
    out.text = s;
    return out;
}

void ExpectValue(const Value& actual, const Value& expected, const std::string& what)
{
    SCOPED_TRACE(what);
    // The type decides which member is compared below, so a mismatch ends this helper at once.
    // ASSERT_EQ returns only from the helper, so the calling loop still goes on to its next case.
    ASSERT_EQ(actual.type, expected.type);
    switch (expected.type) {
    case ValueType::Integer:
    case ValueType::Boolean:
        EXPECT_EQ(actual.integer, expected.integer);
        break;
    case ValueType::Float:
        // The tolerance scales with the size of the numbers, so it suits the bounds around 1.0E308
        // as well as -1.25.
        EXPECT_DOUBLE_EQ(actual.real, expected.real);
        break;
    case ValueType::Date:
    case ValueType::Time:
    case ValueType::DateTime:
        EXPECT_EQ(actual.dateTime.day, expected.dateTime.day);
        EXPECT_EQ(actual.dateTime.ms, expected.dateTime.ms);
        break;
    // Reached by String and also by Null, the type Str gives an empty text; both then compare the
    // text member.
    default:
        EXPECT_EQ(actual.text, expected.text);
        break;
    }
}

} // namespace

// BCD, Currency and Float fall together into one category, while memo and binary kinds, like a
// null field pointer, give None.
TEST(KeyCategory, FollowsTheFieldClass)
{
    data::Table table;
    auto source = std::make_unique<test::MemoryTableSource>();
    const struct
    {
        FieldKind kind;
        KeyKind expected;
    } cases[] = {
        {FieldKind::String, KeyKind::String},     {FieldKind::SmallInt, KeyKind::SmallInt},
        {FieldKind::Word, KeyKind::Word},         {FieldKind::Integer, KeyKind::Integer},
        {FieldKind::BCD, KeyKind::Float},         {FieldKind::Currency, KeyKind::Float},
        {FieldKind::Float, KeyKind::Float},       {FieldKind::Boolean, KeyKind::Boolean},
        {FieldKind::Date, KeyKind::Date},         {FieldKind::Time, KeyKind::Time},
        {FieldKind::DateTime, KeyKind::DateTime}, {FieldKind::Memo, KeyKind::None},
        {FieldKind::Blob, KeyKind::None},         {FieldKind::Graphic, KeyKind::None},
        {FieldKind::Bytes, KeyKind::None},
    };
    int n = 0;
    // Fields are added in case order, so field number i belongs to cases[i] in the loop further
    // down.
    for (const auto& c : cases)
        source->AddField("F" + std::to_string(n++), c.kind, c.kind == FieldKind::String ? 10 : 0);
    test::OpenMemoryTable(table, std::move(source));
    for (int i = 0; i < n; ++i)
        EXPECT_EQ(KeyCategory(&table.Fields(i)), cases[i].expected) << i;
    EXPECT_EQ(KeyCategory(nullptr), KeyKind::None);
}

// A date-time text without a time part means midnight: "31.12.2999" gives 0 milliseconds, and the
// same day with 00:00:01 gives 1000.
TEST_F(KeyTable, TextsByCategory)
{
    const struct
    {
        const char* field;
        const char* text;
        Value expected;
    } cases[] = {
        // Empty texts stand for the category's empty value.
        {"S", "", Str("")},
        {"I", "", Whole(0)},
        {"SI", "", Whole(0)},
        {"W", "", Whole(0)},
        {"F", "", Real(0)},
        {"C", "", Real(0)},
        {"B", "", Boolean(false)},
        {"D", "", Day(1, 1, 1)},
        {"T", "", Clock(0, 0, 0)},
        {"DT", "", Moment(1, 1, 1, 0, 0, 0)},
        // Texts read by the category's conversion with the regional (German) formats.
        {"S", "Müller", Str("Müller")},
        {"I", "-42", Whole(-42)},
        {"SI", "32767", Whole(32767)},
        {"W", "65534", Whole(65534)},
        {"F", "-1,25", Real(-1.25)},
        {"D", "29.02.2024", Day(2024, 2, 29)},
        {"T", "23:59:59", Clock(23, 59, 59)},
        {"DT", "31.12.2999", Moment(2999, 12, 31, 0, 0, 0)},
        {"DT", "31.12.2999 00:00:01", Moment(2999, 12, 31, 0, 0, 1)},
        // Boolean texts: what the platform's reading takes, including what a boolean field shows.
        {"B", "True", Boolean(true)},
        {"B", "False", Boolean(false)},
        {"B", "FALSE", Boolean(false)},
        {"B", "j", Boolean(true)},
        {"B", "0", Boolean(false)},
    };
    for (const auto& c : cases) {
        data::Field& field = KeyField(c.field);
        SetKeyFieldText(c.text, field);
        ExpectValue(field.AsValue(), c.expected, std::string(c.field) + " <- '" + c.text + "'");
    }
}

TEST_F(KeyTable, FixedCalendarTextsIgnoreTheRegionalFormats)
{
    // Month first, with slashes: "12/31/2000" reads as 31 December only under these settings, so
    // the last case shows that typed text does follow the table's format while the empty and
    // highest values do not depend on it.
    platform::FormatSettings us;
    us.dateSeparator = '/';
    us.shortDateFormat = "MM/dd/yyyy";
    us.decimalSeparator = '.';
    m_table.SetFormat(us);
    const struct
    {
        const char* field;
        // A callable per row lets typed texts and the highest value share one loop.
        std::function<void(data::Field&)> assign;
        Value expected;
    } cases[] = {
        {"D", [](data::Field& f) { SetKeyFieldText("", f); }, Day(1, 1, 1)},
        {"D", [](data::Field& f) { SetKeyFieldHighest(f); }, Day(2999, 12, 31)},
        {"DT", [](data::Field& f) { SetKeyFieldHighest(f); }, Moment(2999, 12, 31, 0, 0, 0)},
        {"D", [](data::Field& f) { SetKeyFieldText("12/31/2000", f); }, Day(2000, 12, 31)},
    };
    for (const auto& c : cases) {
        data::Field& field = KeyField(c.field);
        c.assign(field);
        ExpectValue(field.AsValue(), c.expected, c.field);
    }
}

// The Word maximum is 65534, one below the 16-bit limit, and the highest date-time is midnight at
// the start of its last day. The Integer minimum is written as a subtraction because 2147483648
// does not fit a 32-bit int literal.
TEST_F(KeyTable, LowestAndHighestByCategory)
{
    const struct
    {
        const char* field;
        Value lowest;
        Value highest;
    } cases[] = {
        {"S", Str(""), Str("±±±")},
        {"I", Whole(-2147483647 - 1), Whole(2147483647)},
        {"SI", Whole(-32768), Whole(32767)},
        {"W", Whole(0), Whole(65534)},
        {"F", Real(-1.0E308), Real(1.0E308)},
        {"C", Real(-1.0E308), Real(1.0E308)},
        {"B", Boolean(false), Boolean(true)},
        {"D", Day(1, 1, 1), Day(2999, 12, 31)},
        {"T", Clock(0, 0, 0), Clock(23, 59, 59)},
        {"DT", Moment(1, 1, 1, 0, 0, 0), Moment(2999, 12, 31, 0, 0, 0)},
    };
    for (const auto& c : cases) {
        data::Field& field = KeyField(c.field);
        SetKeyFieldLowest(field);
        ExpectValue(field.AsValue(), c.lowest, std::string(c.field) + " lowest");
        // Written to the same field without reopening the range, so the highest value must replace
        // the lowest one already in the buffer.
        SetKeyFieldHighest(field);
        ExpectValue(field.AsValue(), c.highest, std::string(c.field) + " highest");
    }
}

// The integer case 2147483648 is one above the largest accepted value, so overflow gets the same
// message as text that is no number.
TEST_F(KeyTable, ConversionErrorsCarryThePlatformMessages)
{
    const struct
    {
        const char* field;
        const char* text;
        const char* message;
    } cases[] = {
        {"I", "abc", "'abc' ist kein gültiger Integerwert"},
        {"I", "2147483648", "'2147483648' ist kein gültiger Integerwert"},
        {"SI", "1,5", "'1,5' ist kein gültiger Integerwert"},
        {"W", "x", "'x' ist kein gültiger Integerwert"},
        {"F", "1.5.3", "'1.5.3' ist kein gültiger Gleitkommawert"},
        {"D", "31.02.2024", "'31.02.2024' ist kein gültiges Datum"},
        {"T", "25:00:00", "'25:00:00' ist keine gültige Zeit"},
        {"DT", "morgen", "'morgen' ist kein gültiges Datum und Zeit"},
        {"B", "vielleicht", "'vielleicht' ist kein gültiger boolescher Wert"},
    };
    for (const auto& c : cases) {
        data::Field& field = KeyField(c.field);
        try {
            SetKeyFieldText(c.text, field);
            // Reached only when no exception came. The failure is non-fatal, so the remaining
            // cases still run; a plain EXPECT_THROW could not compare the message as well.
            ADD_FAILURE() << c.field << " took '" << c.text << "'";
        } catch (const ConversionError& e) {
            EXPECT_STREQ(e.what(), c.message);
        }
    }
}

// Memo belongs to category None, so all three setters must return without assigning or throwing,
// even with the key buffer open.
TEST_F(KeyTable, MemoFieldsReceiveNothing)
{
    data::Field& memo = KeyField("M");
    SetKeyFieldText("abc", memo);
    SetKeyFieldLowest(memo);
    SetKeyFieldHighest(memo);
    EXPECT_TRUE(memo.AsValue().IsNull());
}

TEST_F(KeyTable, RefillCopiesTheCurrentRecordsKeyAndReopensTheBuffer)
{
    // KeyField is not used here because it would open the buffer itself; the refill has to start
    // from browsing a record to show that it copies that record's key.
    m_table.SetIndexName("ByI");
    m_table.First();
    RefillRangeStart(&m_table);
    EXPECT_EQ(m_table.State(), data::DataSetState::SetKey);
    EXPECT_EQ(m_table.FieldByName("I").AsInteger(), -7);
    // Refilling again in key entry reads the buffer being edited, not the record.
    SetKeyFieldText("12", m_table.FieldByName("I"));
    // The buffer holds 12 and the record -7, so reading 12 afterwards shows which of them was the
    // source.
    RefillRangeEnd(&m_table);
    EXPECT_EQ(m_table.FieldByName("I").AsInteger(), 12);
    RefillSearchKey(nullptr); // no table: nothing happens
}

TEST_F(KeyTable, RefillTurnsEmptyKeyTextsIntoTheCategorysEmptyValue)
{
    m_table.SetIndexName("ByB"); // the record's boolean is empty
    m_table.First();
    RefillSearchKey(&m_table);
    // The type check carries this test: a null value could also hold 0 in its integer member, and
    // only the Boolean type tells the two apart.
    ExpectValue(m_table.FieldByName("B").AsValue(), Boolean(false), "B");
}

// Pieces count from 1 and a trailing separator opens one more, empty piece: "a;" has a piece 2 but
// no piece 3, and the empty text has exactly one piece. The result is 0 when the piece exists and
// -1 otherwise, which separates an empty piece from an absent one.
TEST(KeyPieces, GetPiece)
{
    const struct
    {
        const char* text;
        int n;
        int result;
        const char* piece;
    } cases[] = {
        {"A;B;C", 2, 0, "B"}, {"A;B;C", 4, -1, ""}, {"A;B;C", 0, -1, ""}, {"", 1, 0, ""},
        {"a;", 2, 0, ""},     {"a;", 3, -1, ""},    {"A;B;C", 3, 0, "C"}, {"x", -1, -1, ""},
    };
    for (const auto& c : cases) {
        // The old content shows that the output is overwritten in every case, and emptied when the
        // piece does not exist.
        std::string piece = "stale";
        EXPECT_EQ(GetPiece(c.text, c.n, piece), c.result) << c.text << " " << c.n;
        EXPECT_EQ(piece, c.piece) << c.text << " " << c.n;
    }
}

// The answer is 0 for yes and -1 for no, so it must not be tested as a bool. One visible field is
// enough: Mixed passes although _KENN is hidden. An unknown index and a null table also give -1.
TEST(KeyPieces, IndexHasVisibleField)
{
    data::Table table;
    auto source = std::make_unique<test::MemoryTableSource>();
    source->AddField("_KENN", FieldKind::Integer).AddField("Name", FieldKind::String, 10);
    source->AddIndex("Hidden", "_KENN").AddIndex("Mixed", "_KENN;Name");
    test::OpenMemoryTable(table, std::move(source));
    table.FieldByName("_KENN").SetVisible(false);
    EXPECT_EQ(IndexHasVisibleField(&table, "Mixed"), 0);
    EXPECT_EQ(IndexHasVisibleField(&table, "mixed"), -1); // the name compares with case
    EXPECT_EQ(IndexHasVisibleField(&table, "Hidden"), -1);
    EXPECT_EQ(IndexHasVisibleField(&table, "Missing"), -1);
    EXPECT_EQ(IndexHasVisibleField(nullptr, "Mixed"), -1);
}
