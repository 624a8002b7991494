/*
 * Checks how numbers, dates, times and booleans are turned into text and read back, mostly under
 * the German settings that De() returns. Most tests walk a table of rows, and readings that must
 * fail are compared by the exact message that MessageOf catches. The Append functions add to the
 * string they are given, so a test that reuses one clears it first. The last test compares
 * AppendFloat with ReferenceFloatText, a second formatter built on snprintf, over a long series of
 * random values.
 */
#include "platform/Convert.h"

#include "platform/Error.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <cstring>
#include <limits>
#include <random>
#include <string>

using namespace tabwell;
using namespace tabwell::platform;

namespace {

const FormatSettings& De()
{
    return FormatSettings::German();
}

// The message a conversion raises, or "" when it raised nothing.
template <typename F>
std::string MessageOf(F&& f)
{
    // Only ConversionError is turned into text. An exception of another type leaves this function
    // and fails the test that called it.
    try {
        f();
    } catch (const ConversionError& e) {
        return e.what();
    }
    return "";
}

} // namespace

TEST(Convert, FloatTextForms)
{
    struct Case
    {
        double value;
        const char* text;
    };
    // The rows fix a general format of at most fifteen significant digits. The exponent form
    // starts at 1E15 and again below 0,00001, negative zero loses its sign, and trailing zeros are
    // dropped: 0.1 + 0.2 is 0.30000000000000004 as a double and rounds to 0,3. The literals
    // 0.99999999999999999 and 9.9999999999999999e14 are already exactly 1 and 1E15 once stored as
    // doubles.
    const Case cases[] = {
        {0.0, "0"},
        {-0.0, "0"},
        {1.0, "1"},
        {-1.0, "-1"},
        {0.5, "0,5"},
        {-2.25, "-2,25"},
        {1.5e20, "1,5E20"},
        {1e15, "1E15"},
        {-1e15, "-1E15"},
        {1e14, "100000000000000"},
        {999999999999999.0, "999999999999999"},
        {1.5e-7, "1,5E-7"},
        {1.23456789012345678e-7, "1,23456789012346E-7"},
        {0.0001, "0,0001"},
        {0.00001, "0,00001"},
        {0.000001, "1E-6"},
        {123456789012345678.0, "1,23456789012346E17"},
        {1.0 / 3.0, "0,333333333333333"},
        {2.0 / 3.0, "0,666666666666667"},
        {0.1 + 0.2, "0,3"},
        {123.45, "123,45"},
        {1e300, "1E300"},
        {5e-324, "4,94065645841247E-324"},
        {12345.678901234567, "12345,6789012346"},
        {0.99999999999999999, "1"},
        {9.9999999999999999e14, "1E15"},
        {std::numeric_limits<double>::infinity(), "INF"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(FloatToText(c.value, De()), c.text) << c.text;
}

TEST(Convert, FloatFollowsDecimalSeparatorAndAppends)
{
    FormatSettings fs;
    fs.decimalSeparator = '.';
    // The text already in the string must survive both calls, since AppendFloat adds at the end
    // and does not replace.
    std::string out = "x=";
    AppendFloat(1.5e-7, fs, out);
    out += ';';
    AppendFloat(2.5, fs, out);
    EXPECT_EQ(out, "x=1.5E-7;2.5");
}

TEST(Convert, FloatTextReadsBackToTheSameFifteenDigits)
{
    const double values[] = {1.0 / 7.0, 123456.789, -9.87654321e-3, 6.02214076e23, 1e-5};
    for (double v : values) {
        // Fifteen digits do not always give back the same bits, so the comparison allows a
        // tolerance. Rounding at the fifteenth digit moves a value by at most 5e-15 of its size,
        // which lies within the 1e-14 allowed here.
        const double back = TextToFloat(FloatToText(v, De()), De());
        EXPECT_NEAR(back, v, std::fabs(v) * 1e-14) << v;
    }
}

TEST(Convert, IntegerTextForms)
{
    EXPECT_EQ(IntegerToText(0), "0");
    EXPECT_EQ(IntegerToText(-42), "-42");
    EXPECT_EQ(IntegerToText(std::numeric_limits<int64_t>::min()), "-9223372036854775808");
    // Every digit count, at and around each power of ten, against the standard conversion.
    for (int digits = 1; digits <= 19; ++digits) {
        int64_t power = 1;
        // Leaves 10^(digits - 1) in power. The largest value tried is 7 * 10^18 + 3, which still
        // fits in int64_t, so neither the products nor the negation below can overflow.
        for (int d = 1; d < digits; ++d)
            power *= 10;
        for (int64_t v : {power - 1, power, power + 1, 7 * power + 3}) {
            for (int64_t signedValue : {v, -v}) {
                std::string out;
                AppendInteger(signedValue, out);
                EXPECT_EQ(out, std::to_string(signedValue));
            }
        }
    }
    std::string max;
    AppendInteger(std::numeric_limits<int64_t>::max(), max);
    EXPECT_EQ(max, "9223372036854775807");
}

TEST(Convert, IntegerReadings)
{
    struct Case
    {
        const char* text;
        bool ok;
        int64_t value;
    };
    // Blanks are accepted around the number but not inside it, and a sign may stand before the $
    // of a hexadecimal number. The range is not symmetric: 9223372036854775808 is refused while
    // the same digits with a minus sign are the smallest int64_t.
    const Case cases[] = {
        {"0", true, 0},
        {"  17 ", true, 17},
        {"-5", true, -5},
        {"+5", true, 5},
        {"$FF", true, 255},
        {"-$10", true, -16},
        {"9223372036854775807", true, std::numeric_limits<int64_t>::max()},
        {"-9223372036854775808", true, std::numeric_limits<int64_t>::min()},
        {"9223372036854775808", false, 0},
        {"", false, 0},
        {"-", false, 0},
        {"1,5", false, 0},
        {"12a", false, 0},
        {"$", false, 0},
        {"$G1", false, 0},
        {"1 2", false, 0},
    };
    for (const Case& c : cases) {
        int64_t value = 0;
        EXPECT_EQ(TryTextToInteger(c.text, value), c.ok) << c.text;
        if (c.ok) {
            EXPECT_EQ(value, c.value) << c.text;
        }
    }
    EXPECT_EQ(MessageOf([] { TextToInteger("abc"); }), "'abc' ist kein gültiger Integerwert");
}

TEST(Convert, FloatReadings)
{
    struct Case
    {
        const char* text;
        bool ok;
        double value;
    };
    // Digits may be missing on one side of the comma but not on both, so ",5" and "3," are read
    // while "," is refused. The point is no substitute for the comma, and 1E999 is refused instead
    // of becoming infinity.
    const Case cases[] = {
        {"0", true, 0},     {" 1,5 ", true, 1.5},     {"-0,25", true, -0.25}, {",5", true, 0.5},
        {"3,", true, 3},    {"1,5E20", true, 1.5e20}, {"1e-3", true, 0.001},  {"+2E+2", true, 200},
        {"1.5", false, 0},  {"", false, 0},           {",", false, 0},        {"1E", false, 0},
        {"1,5x", false, 0}, {"1E999", false, 0},
    };
    for (const Case& c : cases) {
        double value = 0;
        EXPECT_EQ(TryTextToFloat(c.text, De(), value), c.ok) << c.text;
        if (c.ok) {
            EXPECT_DOUBLE_EQ(value, c.value) << c.text;
        }
    }
    EXPECT_EQ(MessageOf([] { TextToFloat("abc", De()); }), "'abc' ist kein gültiger Gleitkommawert");
}

TEST(Convert, DayNumbersCountFromYearOne)
{
    // Day 1 is 1 January of year 1, and 0 is the answer for a date that does not exist, such as 29
    // February 1900.
    EXPECT_EQ(DayNumber(1, 1, 1), 1);
    EXPECT_EQ(DayNumber(1, 12, 31), 365);
    EXPECT_EQ(DayNumber(1900, 1, 1), 693596);
    EXPECT_EQ(DayNumber(2000, 2, 29) + 1, DayNumber(2000, 3, 1));
    EXPECT_EQ(DayNumber(1900, 2, 29), 0);
    EXPECT_EQ(DayNumber(2023, 13, 1), 0);
    int y = 0, m = 0, d = 0;
    // Covers both ends of the range and the days around a year change: 366 is 1 January of year 2,
    // 730179 is 29 February 2000, and 3652059 is 31 December 9999, the last day DecodeDay accepts.
    for (int32_t n : {1, 365, 366, 693596, 730179, 3652059}) {
        ASSERT_TRUE(DecodeDay(n, y, m, d));
        EXPECT_EQ(DayNumber(y, m, d), n);
    }
    EXPECT_FALSE(DecodeDay(0, y, m, d));
    EXPECT_FALSE(DecodeDay(3652060, y, m, d));
}

TEST(Convert, DateAndTimeTextForms)
{
    EXPECT_EQ(DateToText(DayNumber(2024, 3, 7), De()), "07.03.2024");
    EXPECT_EQ(DateToText(1, De()), "01.01.0001");
    EXPECT_EQ(TimeToText(0, De()), "00:00:00");
    // Milliseconds are cut off, not rounded: 86399999 is one millisecond before midnight and still
    // shows 23:59:59.
    EXPECT_EQ(TimeToText(86399999, De()), "23:59:59");
    // A time of zero leaves only the date in the text, without 00:00:00.
    EXPECT_EQ(DateTimeToText({DayNumber(1999, 12, 31), 0}, De()), "31.12.1999");
    EXPECT_EQ(DateTimeToText({DayNumber(1999, 12, 31), 13 * 3600000 + 5 * 60000 + 9000}, De()),
              "31.12.1999 13:05:09");

    FormatSettings us;
    // Single letters in the pattern give numbers without a leading zero, and yy gives the last two
    // digits of the year.
    us.shortDateFormat = "M/d/yy";
    us.dateSeparator = '/';
    us.longTimeFormat = "h:mm";
    EXPECT_EQ(DateToText(DayNumber(2024, 3, 7), us), "3/7/24");
    EXPECT_EQ(TimeToText(9 * 3600000 + 5 * 60000, us), "9:05");
}

TEST(Convert, DateReadings)
{
    struct Case
    {
        const char* text;
        int year; // 0: invalid
        int month;
        int day;
    };
    // A year of two digits falls between 1950 and 2049, so 49 is read as 2049 and 50 as 1950. The
    // number of digits written decides, not the value: 0049 stays the year 49.
    const Case cases[] = {
        {"07.03.2024", 2024, 3, 7},
        {"7.3.2024", 2024, 3, 7},
        {" 01.01.0001 ", 1, 1, 1},
        {"31.12.2999", 2999, 12, 31},
        {"29.02.2000", 2000, 2, 29},
        {"1.2.49", 2049, 2, 1},
        {"1.2.50", 1950, 2, 1},
        {"1.2.0049", 49, 2, 1},
        {"29.02.1900", 0, 0, 0},
        {"32.01.2000", 0, 0, 0},
        {"01.13.2000", 0, 0, 0},
        {"01.01.0000", 0, 0, 0},
        {"2000-01-01", 0, 0, 0},
        {"01.01.2000.", 0, 0, 0},
        {"1.1.1.1", 0, 0, 0},
        {"", 0, 0, 0},
        {"abc", 0, 0, 0},
    };
    for (const Case& c : cases) {
        // For an invalid row TextToDate throws before EXPECT_EQ can compare, so the zero date of
        // that row is never checked. If it returned instead, the empty message would differ from
        // the expected one.
        const std::string message = MessageOf(
            [&] { EXPECT_EQ(TextToDate(c.text, De()), DayNumber(c.year, c.month, c.day)) << c.text; });
        const std::string expected =
            c.year == 0 ? "'" + std::string(c.text) + "' ist kein gültiges Datum" : "";
        EXPECT_EQ(message, expected) << c.text;
    }
}

TEST(Convert, DateReadingFollowsFormatOrder)
{
    FormatSettings iso;
    // The order of year, month and day in a reading is taken from this pattern, which is why the
    // text refused under the German settings is accepted here.
    iso.shortDateFormat = "yyyy-MM-dd";
    iso.dateSeparator = '-';
    EXPECT_EQ(TextToDate("2024-03-07", iso), DayNumber(2024, 3, 7));
    EXPECT_EQ(DateToText(DayNumber(2024, 3, 7), iso), "2024-03-07");
}

TEST(Convert, TimeReadings)
{
    struct Case
    {
        const char* text;
        int32_t ms; // -1: invalid
    };
    // Hours and minutes are required and seconds are optional. 24:00 is refused, so the largest
    // time in the table is 23:59:59.
    const Case cases[] = {
        {"00:00", 0},
        {"00:00:00", 0},
        {"23:59:59", 86399000},
        {" 8:05 ", 8 * 3600000 + 5 * 60000},
        {"24:00", -1},
        {"12:60", -1},
        {"12:00:60", -1},
        {"12", -1},
        {"12:00:00:00", -1},
        {"12.00", -1},
        {"", -1},
    };
    for (const Case& c : cases) {
        const std::string message = MessageOf([&] { EXPECT_EQ(TextToTime(c.text, De()), c.ms) << c.text; });
        const std::string expected = c.ms < 0 ? "'" + std::string(c.text) + "' ist keine gültige Zeit" : "";
        EXPECT_EQ(message, expected) << c.text;
    }
}

TEST(Convert, DateTimeReadingsRoundTrip)
{
    // The times are whole seconds because the text form carries no milliseconds; 45296000 is
    // 12:34:56. The first value has no time part in its text and must come back with ms 0.
    const DateTime values[] = {{DayNumber(2999, 12, 31), 0}, {DayNumber(1970, 1, 1), 45296000}, {1, 1000}};
    for (DateTime v : values) {
        const DateTime back = TextToDateTime(DateTimeToText(v, De()), De());
        EXPECT_EQ(back.day, v.day);
        EXPECT_EQ(back.ms, v.ms);
    }
    // The message quotes the whole text, even though only the time part is wrong.
    EXPECT_EQ(MessageOf([] { TextToDateTime("31.12.1999 25:00", De()); }),
              "'31.12.1999 25:00' ist kein gültiges Datum und Zeit");
    EXPECT_EQ(MessageOf([] { TextToDateTime("x", De()); }), "'x' ist kein gültiges Datum und Zeit");
}

TEST(Convert, Booleans)
{
    std::string out;
    AppendBoolean(true, out);
    AppendBoolean(false, out);
    EXPECT_EQ(out, "TrueFalse");
    for (const char* text : {"True", "TRUE", "true", "t", "Y", "j", "1"})
        EXPECT_TRUE(TextToBoolean(text)) << text;
    for (const char* text : {"False", "FALSE", "f", "N", "n", "0"})
        EXPECT_FALSE(TextToBoolean(text)) << text;
    // The single letter j is accepted but the word it begins is not.
    EXPECT_EQ(MessageOf([] { TextToBoolean("ja"); }), "'ja' ist kein gültiger boolescher Wert");
    EXPECT_EQ(MessageOf([] { TextToBoolean(""); }), "'' ist kein gültiger boolescher Wert");
}

namespace {

// The general format built from the C library's correctly rounded 15 significant digits, as a reference
// that shares nothing with the formatter under test.
std::string ReferenceFloatText(double value, char separator)
{
    char text[64];
    // One digit before the point and fourteen after it make fifteen significant digits. For 1234.5
    // the text is 1.23450000000000e+03, which leaves the digits 12345 and the exponent 3, and the
    // result is 1234,5.
    std::snprintf(text, sizeof text, "%.14e", value);
    std::string s(text);
    const size_t e = s.find('e');
    std::string digits;
    for (size_t i = 0; i < e; ++i) {
        if (s[i] >= '0' && s[i] <= '9')
            digits += s[i];
    }
    const bool negative = s[0] == '-';
    const int exponent = std::stoi(s.substr(e + 1));
    while (digits.size() > 1 && digits.back() == '0')
        digits.pop_back();
    // Returns before the sign is added, so negative zero also gives 0.
    if (digits == "0")
        return "0";
    std::string out = negative ? "-" : "";
    if (exponent >= 15 || exponent < -5) {
        out += digits[0];
        if (digits.size() > 1)
            out += separator + digits.substr(1);
        out += "E" + std::to_string(exponent);
    } else if (exponent >= 0) {
        const size_t whole = static_cast<size_t>(exponent) + 1;
        // Puts back zeros stripped above that belong to the whole part: 1e14 has the single digit
        // 1 but needs fifteen places.
        while (digits.size() < whole)
            digits += '0';
        out += digits.substr(0, whole);
        if (digits.size() > whole)
            out += separator + digits.substr(whole);
    } else {
        out += "0";
        out += separator;
        // For 0.05 the exponent is -2, so one zero goes between the separator and the digit 5.
        out += std::string(static_cast<size_t>(-exponent - 1), '0') + digits;
    }
    return out;
}

} // namespace

// Random bit patterns, short decimals as amounts and measures hold them, and their neighbours one unit in
// the last place away, where a shortcut in the formatter would first go wrong.
TEST(Convert, FloatTextMatchesFifteenDigitRoundingOverMillionsOfValues)
{
    // The fixed seed gives the same generator sequence on each run, so a failure can be repeated.
    std::mt19937_64 random(20240611);
    std::uniform_int_distribution<int> decimals(1, 12);
    std::uniform_int_distribution<int64_t> mantissa(-999999999999999, 999999999999999);
    static const double kPowers[] = {1e0, 1e1, 1e2, 1e3, 1e4, 1e5, 1e6, 1e7, 1e8, 1e9, 1e10, 1e11, 1e12};
    std::string text;
    int mismatches = 0;
    for (int i = 0; i < 1000000 && mismatches < 10; ++i) {
        double values[3];
        uint64_t bits = random();
        std::memcpy(&values[0], &bits, sizeof bits);
        // Shifting by 0 to 49 bits varies the size of the number, so short amounts occur as well
        // as fifteen-digit ones.
        const int64_t m = mantissa(random) >> (random() % 50);
        values[1] = static_cast<double>(m) / kPowers[decimals(random)];
        values[2] = std::nextafter(values[1], (random() & 1) ? HUGE_VAL : -HUGE_VAL);
        for (double v : values) {
            // Random bits can form an infinity or a NaN, whose snprintf text has no exponent for
            // ReferenceFloatText to find.
            if (!std::isfinite(v))
                continue;
            text.clear();
            AppendFloat(v, De(), text);
            const std::string expected = ReferenceFloatText(v, ',');
            if (text != expected) {
                ++mismatches;
                // The hexadecimal form shows the exact double, which a rounded decimal would hide.
                ADD_FAILURE() << std::hexfloat << v << ": " << text << " instead of " << expected;
            }
        }
    }
}
