#include "export/MigrationValues.h"

#include "platform/Convert.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <limits>
#include <random>
#include <string>
#include <vector>

namespace tabwell::exporting {
namespace {

std::string Date(int32_t day)
{
    std::string out;
    return AppendIsoDate(day, out) ? out : "<none>";
}

TEST(MigrationValues, DatesHaveFourDigitYearsAndInvalidDaysNone)
{
    // Day numbers count from 1 at 0001-01-01, which is why 0 and -5 below have no date.
    EXPECT_EQ(Date(1), "0001-01-01");
    EXPECT_EQ(Date(platform::DayNumber(1850, 1, 2)), "1850-01-02");
    EXPECT_EQ(Date(platform::DayNumber(2040, 6, 30)), "2040-06-30");
    EXPECT_EQ(Date(platform::DayNumber(2024, 2, 29)), "2024-02-29");
    EXPECT_EQ(Date(platform::DayNumber(9999, 12, 31)), "9999-12-31");
    EXPECT_EQ(Date(0), "<none>");
    EXPECT_EQ(Date(-5), "<none>");
    // The day after 9999-12-31 would need a five-digit year, so the range ends there.
    EXPECT_EQ(Date(platform::DayNumber(9999, 12, 31) + 1), "<none>");
}

TEST(MigrationValues, TimesShowMillisecondsOnlyWhenThereAreAny)
{
    struct Case
    {
        int32_t ms;
        const char* time;
    };
    // The second row is 46,800,000 + 2,700,000 + 30,250 = 49,530,250 ms, that is 13:45:30 and 250
    // ms over. The valid range is 0 to 86,399,999; a full day of 86,400,000 ms is refused and does
    // not wrap to midnight.
    const Case cases[] = {
        {0, "00:00:00"},        {13 * 3'600'000 + 45 * 60'000 + 30'250, "13:45:30.250"},
        {1, "00:00:00.001"},    {86'399'999, "23:59:59.999"},
        {86'400'000, "<none>"}, {-1, "<none>"},
    };
    for (const Case& c : cases) {
        std::string out;
        EXPECT_EQ(AppendIsoTime(c.ms, out) ? out : "<none>", c.time) << c.ms;
    }
    std::string stamp;
    // 3,601,000 ms is one hour and one second with no milliseconds left, so the stamp has no
    // fraction.
    ASSERT_TRUE(AppendIsoTimestamp(platform::DayNumber(2020, 2, 1), 3'601'000, stamp));
    EXPECT_EQ(stamp, "2020-02-01 01:00:01");
    stamp.clear();
    // The time of 5 ms is valid by itself; day 0 alone makes the whole stamp fail.
    EXPECT_FALSE(AppendIsoTimestamp(0, 5, stamp));
    EXPECT_EQ(stamp, ""); // nothing of a half-written value stays
}

TEST(MigrationValues, DoublesAreShortestRoundTripWithExponentsOnlyAtTheEnds)
{
    struct Case
    {
        double value;
        const char* text;
    };
    // Plain notation runs from 0.000001 to just below 1e21, padding with zeros once the
    // significant digits run out, as in 123456789012345680000. Outside that range an exponent is
    // written with its sign but without leading zeros: 1e+21, 1e-7. Negative zero loses its sign.
    const Case cases[] = {
        {0.0, "0"},
        {-0.0, "0"},
        {1.0, "1"},
        {-1234.56, "-1234.56"},
        {0.1, "0.1"},
        {12.5, "12.5"},
        {50.00000000000001, "50.00000000000001"},
        {8401000000.0, "8401000000"},
        {1e20, "100000000000000000000"},
        {123456789012345680000.0, "123456789012345680000"},
        {1e21, "1e+21"},
        {1.5e21, "1.5e+21"},
        {-2.5e300, "-2.5e+300"},
        {0.000001, "0.000001"},
        {0.0000015, "0.0000015"},
        {1e-7, "1e-7"},
        {-2.5e-8, "-2.5e-8"},
        {5e-324, "5e-324"},
        {std::numeric_limits<double>::max(), "1.7976931348623157e+308"},
    };
    for (const Case& c : cases) {
        std::string out;
        ASSERT_TRUE(AppendShortestDouble(c.value, out)) << c.text;
        EXPECT_EQ(out, c.text);
        EXPECT_EQ(std::strtod(out.c_str(), nullptr), c.value == 0 ? 0.0 : c.value)
            << "reads back as the same double";
    }
    // NaN and the infinities have no decimal form, so they are refused and the output stays empty.
    for (double bad :
         {std::nan(""), std::numeric_limits<double>::infinity(), -std::numeric_limits<double>::infinity()}) {
        std::string out;
        EXPECT_FALSE(AppendShortestDouble(bad, out));
        EXPECT_EQ(out, "");
    }
}

// The quick way of plain decimal notation gives the text laid out from the digits, over values of every
// magnitude, the decimals tables hold, and the edges where the notation changes.
TEST(MigrationValues, DoublesTheQuickWayAreTheDigitsLaidOut)
{
    // Fixed values on both sides of the notation edges at 1e-6 and 1e21, and around the size where
    // doubles stop holding every integer. Some literals are not representable: 9007199254740993 is
    // 2^53 + 1 and is held as 9007199254740992.
    std::vector<double> values = {1e-5,
                                  9.999999999999999e-6,
                                  1e-6,
                                  1.5e-6,
                                  1e21,
                                  9.999999999999999e20,
                                  1e20,
                                  123456789012345680000.0,
                                  0.1,
                                  0.30000000000000004,
                                  1e15,
                                  1e16,
                                  1e17,
                                  4503599627370496.5,
                                  9007199254740993.0,
                                  0.00001234,
                                  0.0001234};
    // The constant seed gives the same values on each run, so a failure repeats. Each round takes
    // five numbers from the generator, and adding or reordering a draw changes all values after
    // it.
    std::mt19937_64 random(20261224);
    for (int i = 0; i < 200000; ++i) {
        // Any bit pattern, and decimals of up to six places as tables hold them.
        const uint64_t bits = random();
        // Copying the bits reaches subnormals, NaNs and infinities too, so the refusal path of
        // both functions is compared as well.
        double any = 0;
        std::memcpy(&any, &bits, sizeof any);
        values.push_back(any);
        const auto places = static_cast<int>(random() % 7);
        // The remainder is made signed before the subtraction; in unsigned arithmetic, small
        // remainders would wrap instead of going negative. The range is -10^12 to 10^12 - 1, so
        // 123456 with two places becomes 1234.56.
        const auto whole = static_cast<int64_t>(random() % 2000000000000) - 1000000000000;
        values.push_back(static_cast<double>(whole) / std::pow(10.0, places));
        // Around the edges of the notations.
        const double scale = std::pow(10.0, static_cast<double>(random() % 44) - 22);
        // The scale is a power of ten from -22 to 21 and the factor lies from 1 to just under 2,
        // so these values cross both notation edges.
        values.push_back(scale * (1.0 + static_cast<double>(random() % 1000000) / 1e6));
    }
    for (double value : values) {
        std::string quick;
        std::string laidOut;
        const bool ok = AppendShortestDouble(value, quick);
        // Both ways must agree on refusing a value before their texts are compared. The assertions
        // stop at the first mismatch, which keeps one fault from being reported thousands of
        // times.
        ASSERT_EQ(ok, AppendShortestDoubleFromDigits(value, laidOut)) << value;
        ASSERT_EQ(quick, laidOut) << "for the double of bits " << std::hexfloat << value;
        if (ok) {
            ASSERT_EQ(std::strtod(quick.c_str(), nullptr), value == 0 ? 0.0 : value) << quick;
        }
    }
}

TEST(MigrationValues, StoredNumbersKeepTheirDigitsAndAreMadeValidOnlyWhereNeeded)
{
    struct Case
    {
        const char* stored;
        const char* text; // nullptr: not a number
    };
    // Leading spaces, a plus sign, surplus leading zeros and a bare trailing point go, and a zero
    // is put before a leading point: "-007.10" becomes "-7.10" and "-.5" becomes "-0.5". Trailing
    // zeros, exponents and digits beyond the precision of a double stay, so the text cannot have
    // passed through a double.
    const Case cases[] = {
        {"8401000000", "8401000000"},
        {"      1.50", "1.50"},
        {"  -0.25", "-0.25"},
        {"0.00", "0.00"},
        {"+5", "5"},
        {".5", "0.5"},
        {"-.5", "-0.5"},
        {"007", "7"},
        {"-007.10", "-7.10"},
        {"000", "0"},
        {"5.", "5"},
        {"1.5E+10", "1.5E+10"},
        {"123456789012345678901234", "123456789012345678901234"},
        {"******", nullptr},
        {"1,5", nullptr},
        {"- 5", nullptr},
        {"1.2.3", nullptr},
        {"12abc", nullptr},
        {".", nullptr},
        {"-", nullptr},
        {"1e", nullptr},
    };
    for (const Case& c : cases) {
        std::string out;
        const bool ok = AppendStoredNumber(c.stored, out);
        EXPECT_EQ(ok, c.text != nullptr) << c.stored;
        // For refused input only the return value is checked; what the output then holds is left
        // open.
        if (c.text) {
            EXPECT_EQ(out, c.text) << c.stored;
        }
    }
}

// The 17 bytes of a BCD holding the digits of `number` ("-12.3456") with that many decimals.
std::string Bcd(const std::string& number)
{
    // The input must be plain digits with at most one point and one leading minus, and no more
    // than 32 digits in all; nothing here checks that.
    const bool negative = number[0] == '-';
    const std::string body = negative ? number.substr(1) : number;
    const size_t point = body.find('.');
    std::string whole = point == std::string::npos ? body : body.substr(0, point);
    // A lone zero before the point takes no digit. With 32 decimals it would be a 33rd, and the
    // unsigned padding length below would wrap to a huge number.
    if (whole == "0")
        whole.clear();
    const std::string fraction = point == std::string::npos ? "" : body.substr(point + 1);
    // Digits are right-aligned in 32 places: "12.3456" becomes 26 zeros followed by 123456. The
    // point survives only as the count of decimals in the first byte.
    std::string digits = std::string(32 - fraction.size() - whole.size(), '0') + whole + fraction;
    std::string bytes(17, '\0');
    // The top two bits carry the sign and the low bits the number of decimals, so "-12.3456"
    // starts with 0x44 and "12.3456" with 0xC4.
    bytes[0] = static_cast<char>((negative ? 0x40 : 0xC0) | fraction.size());
    for (int i = 0; i < 32; ++i) {
        unsigned nibble = static_cast<unsigned>(digits[static_cast<size_t>(i)] - '0');
        // Negative values store each digit with its four bits inverted, padding zeros included.
        // For "-12.3456" the last three bytes are 0xED, 0xCB and 0xA9, and the padding before them
        // is 0xFF.
        if (negative)
            nibble ^= 0x0F;
        bytes[static_cast<size_t>(1 + i / 2)] |= static_cast<char>(i % 2 == 0 ? nibble << 4 : nibble);
    }
    return bytes;
}

TEST(MigrationValues, BcdKeepsItsDigitsAndDecimals)
{
    struct Case
    {
        std::string bytes;
        const char* text;
    };
    std::string junk = Bcd("0.12300000000000000000000000000000");
    // This replaces the last two digits with the nibbles B and F; the expected text shows both
    // read as 0.
    junk[16] = static_cast<char>(0xBF); // nibbles above 9, as values written from a double carry
    // "-0.00" has the negative sign bits and inverted zeros, yet must come out without a minus.
    const Case cases[] = {
        {Bcd("12.3456"), "12.3456"},
        {Bcd("-12.3456"), "-12.3456"},
        {Bcd("0.0001"), "0.0001"},
        {Bcd("-1234.56"), "-1234.56"},
        {Bcd("0.0000"), "0.0000"},
        {Bcd("-0.00"), "0.00"},
        {Bcd("42"), "42"},
        {Bcd("99999999999999999999999999999999"), "99999999999999999999999999999999"},
        {Bcd("0.12345678901234567890123456789012"), "0.12345678901234567890123456789012"},
        {junk, "0.12300000000000000000000000000000"},
    };
    for (const Case& c : cases) {
        std::string out;
        // Only a pointer is passed, so the buffer has to hold the full 17 bytes that Bcd builds.
        AppendBcd(reinterpret_cast<const uint8_t*>(c.bytes.data()), out);
        EXPECT_EQ(out, c.text);
    }
}

TEST(MigrationValues, CurrencyHasFourDecimals)
{
    struct Case
    {
        int64_t stored;
        const char* text;
    };
    // The stored integer counts ten-thousandths, so -1 is -0.0001 and needs zeros filled in. The
    // smallest int64_t has no positive counterpart, so its text cannot come from simply negating
    // the value.
    const Case cases[] = {
        {10000, "1.0000"},
        {0, "0.0000"},
        {-1, "-0.0001"},
        {-8'589'934'592, "-858993.4592"},
        {std::numeric_limits<int64_t>::min(), "-922337203685477.5808"},
        {std::numeric_limits<int64_t>::max(), "922337203685477.5807"},
    };
    for (const Case& c : cases) {
        std::string out;
        AppendCurrency(c.stored, out);
        EXPECT_EQ(out, c.text);
    }
}

TEST(MigrationValues, LogicalLetters)
{
    for (char c : std::string("TtYyJj")) {
        // The flag starts at the opposite of what is expected, which proves that StoredLogical
        // clears it and does not just leave it alone.
        bool invalid = true;
        EXPECT_EQ(StoredLogical(static_cast<uint8_t>(c), invalid), std::optional<bool>(true)) << c;
        EXPECT_FALSE(invalid);
    }
    for (char c : std::string("FfNn")) {
        bool invalid = true;
        EXPECT_EQ(StoredLogical(static_cast<uint8_t>(c), invalid), std::optional<bool>(false)) << c;
        EXPECT_FALSE(invalid);
    }
    for (uint8_t c : {uint8_t{'?'}, uint8_t{' '}, uint8_t{0}}) {
        bool invalid = true;
        EXPECT_FALSE(StoredLogical(c, invalid).has_value());
        EXPECT_FALSE(invalid) << "no value, not damage";
    }
    // Here the flag starts false, so an unknown letter has to set it. An empty result alone does
    // not tell damage from a missing value.
    bool invalid = false;
    EXPECT_FALSE(StoredLogical('X', invalid).has_value());
    EXPECT_TRUE(invalid);
}

TEST(MigrationValues, Base64OfTheStandardsVectors)
{
    // The inputs cover one, two and no padding characters. The last one needs its explicit length
    // because it ends in a zero byte; FF FE 00 splits into the six-bit groups 63, 63, 56 and 0,
    // which gives "//4A" and covers the slash.
    const std::pair<std::string, const char*> cases[] = {
        {"", ""},
        {"f", "Zg=="},
        {"fo", "Zm8="},
        {"foo", "Zm9v"},
        {"foob", "Zm9vYg=="},
        {"fooba", "Zm9vYmE="},
        {"foobar", "Zm9vYmFy"},
        {std::string("\xff\xfe\x00", 3), "//4A"},
    };
    for (const auto& [bytes, text] : cases) {
        std::string out;
        AppendBase64(bytes, out);
        EXPECT_EQ(out, text);
    }
}

TEST(MigrationValues, KindsFollowTheFileTypeLetter)
{
    using data::FieldKind;
    struct Case
    {
        FieldKind kind;
        char type;
        bool dbase;
        MigrationKind expected;
    };
    // The letter alone does not decide: 'B' is a Double for a Float field but Binary for a Blob,
    // and 'Y' is Currency or Binary depending on the kind. The dbase flag matters too, since a
    // Float of type 'N' is a StoredNumber with it and a Double without it.
    const Case cases[] = {
        {FieldKind::Float, 'N', true, MigrationKind::StoredNumber},
        {FieldKind::Float, 'F', true, MigrationKind::StoredNumber},
        {FieldKind::Float, 'O', true, MigrationKind::Double},
        {FieldKind::Float, 'B', true, MigrationKind::Double},
        {FieldKind::Float, 'N', false, MigrationKind::Double},
        {FieldKind::Currency, '$', false, MigrationKind::Double},
        {FieldKind::Currency, 'Y', true, MigrationKind::Currency},
        {FieldKind::Integer, '+', false, MigrationKind::AutoIncrement},
        {FieldKind::Integer, 'I', true, MigrationKind::Integer},
        {FieldKind::SmallInt, 'S', false, MigrationKind::SmallInt},
        {FieldKind::BCD, '#', false, MigrationKind::Bcd},
        {FieldKind::Blob, 'B', true, MigrationKind::Binary},
        {FieldKind::Graphic, 'G', false, MigrationKind::Binary},
        {FieldKind::Bytes, 'Y', false, MigrationKind::Binary},
        {FieldKind::Memo, 'M', true, MigrationKind::Memo},
        {FieldKind::DateTime, '@', false, MigrationKind::Timestamp},
        {FieldKind::Unknown, '?', true, MigrationKind::Binary},
    };
    for (const Case& c : cases) {
        data::FieldDef def;
        def.kind = c.kind;
        def.typeChar = c.type;
        EXPECT_EQ(MigrationKindOf(def, c.dbase), c.expected) << c.type;
    }
}

} // namespace
} // namespace tabwell::exporting
