/*
 * Decides the migration kind of a table field and turns stored or decoded values into the text
 * that CSV, JSON Lines and SQL output carry. The appending functions add to the end of the
 * caller's buffer and share no state, so they can be called in any order; those that return false
 * leave the buffer as it was. Doubles outside the quick path and damaged BCD values go through
 * ShortestDigits, which splits a number into digits and a point position.
 * AppendShortestDoubleFromDigits and AppendFixed lay these out, the first as short as possible,
 * the second with a set number of decimals.
 */
#include "export/MigrationValues.h"

#include "data/dbase/DbaseValues.h"
#include "platform/Convert.h"

#include <charconv>
#include <cmath>
#include <cstring>

namespace tabwell::exporting {

namespace {

constexpr int32_t kMsPerDay = 86'400'000;

// Fills the places from the last one backward, so short values get leading zeros: 7 with width 2
// gives "07". The width must not exceed the 8 bytes of the buffer, and digits that do not fit the
// width are lost, so callers check the range first.
void AppendDigits(unsigned value, int width, std::string& out)
{
    char buffer[8];
    for (int i = width - 1; i >= 0; --i) {
        buffer[i] = static_cast<char>('0' + value % 10);
        value /= 10;
    }
    out.append(buffer, static_cast<size_t>(width));
}

bool IsDigit(char c)
{
    return c >= '0' && c <= '9';
}

// The shortest round-trip digits of a finite, non-zero magnitude and the position of the decimal point:
// value = 0.DIGITS x 10^point.
void ShortestDigits(double magnitude, std::string& digits, int& point)
{
    // For 1500 the library writes "1.5e+03": the digits become "15" and the point 4, as 0.15 x
    // 10^4 is 1500.
    char buffer[64];
    const auto result =
        std::to_chars(buffer, buffer + sizeof buffer, magnitude, std::chars_format::scientific);
    const char* end = result.ptr;
    const char* e = static_cast<const char*>(std::memchr(buffer, 'e', static_cast<size_t>(end - buffer)));
    digits.clear();
    for (const char* p = buffer; p < e; ++p) {
        if (*p != '.')
            digits.push_back(*p);
    }
    int exponent = 0;
    // from_chars takes a minus but no plus sign, so the plus has to be stepped over.
    std::from_chars(e + 1 + (e[1] == '+' ? 1 : 0), end, exponent);
    while (digits.size() > 1 && digits.back() == '0')
        digits.pop_back();
    // The library puts the point after the first digit, this form before it, hence one more.
    point = exponent + 1;
}

// Digits d1 d2 ... with the decimal point after `point` of them, laid out with exactly `decimals` decimals,
// rounded half away from zero where digits are dropped.
void AppendFixed(std::string digits, int point, int decimals, std::string& out)
{
    // Bring the digits to cover [-(point) .. decimals): pad in front so that point >= 1.
    if (point < 1) {
        // 0.05 arrives as "5" with point -1; two zeros in front make it "005" with point 1, which
        // reads 0.05.
        digits.insert(0, static_cast<size_t>(1 - point), '0');
        point = 1;
    }
    const size_t wanted = static_cast<size_t>(point + decimals);
    if (digits.size() > wanted) {
        // Only the first dropped digit decides. The digits carry no sign, so negative values round
        // away from zero too.
        const bool up = digits[wanted] >= '5';
        digits.resize(wanted);
        if (up) {
            size_t i = digits.size();
            while (i > 0) {
                --i;
                // The carry runs left through the nines. 9.99 with one decimal is cut to "99",
                // turns into "00", and then gets a "1" in front and a point one further right:
                // "10.0".
                if (digits[i] == '9') {
                    digits[i] = '0';
                } else {
                    ++digits[i];
                    break;
                }
                if (i == 0) {
                    digits.insert(digits.begin(), '1');
                    ++point;
                }
            }
        }
    }
    // Fills up missing decimals with zeros. The length is worked out anew because a carry may have
    // moved the point.
    digits.resize(static_cast<size_t>(point + decimals), '0');
    size_t lead = 0;
    // Stops before the last digit of the whole part, so 0.05 keeps the zero in front of its point.
    while (lead + 1 < static_cast<size_t>(point) && digits[lead] == '0')
        ++lead;
    out.append(digits, lead, static_cast<size_t>(point) - lead);
    if (decimals > 0) {
        out.push_back('.');
        out.append(digits, static_cast<size_t>(point), static_cast<size_t>(decimals));
    }
}

} // namespace

MigrationKind MigrationKindOf(const data::FieldDef& field, bool dbase)
{
    using data::FieldKind;
    switch (field.kind) {
    case FieldKind::String:
        return MigrationKind::Text;
    case FieldKind::Memo:
        return MigrationKind::Memo;
    case FieldKind::SmallInt:
        return MigrationKind::SmallInt;
    case FieldKind::Integer:
    case FieldKind::Word:
        return field.typeChar == '+' ? MigrationKind::AutoIncrement : MigrationKind::Integer;
    case FieldKind::Float:
        // These digits are text in the record. A kind of their own lets them be copied as they
        // stand, where a double could change digits beyond its precision.
        if (dbase && (field.typeChar == 'N' || field.typeChar == 'F'))
            return MigrationKind::StoredNumber;
        return MigrationKind::Double;
    case FieldKind::Currency:
        // The Paradox $ is a double like N; the FoxPro Y a scaled integer.
        return dbase ? MigrationKind::Currency : MigrationKind::Double;
    case FieldKind::BCD:
        return MigrationKind::Bcd;
    case FieldKind::Boolean:
        return MigrationKind::Boolean;
    case FieldKind::Date:
        return MigrationKind::Date;
    case FieldKind::Time:
        return MigrationKind::Time;
    case FieldKind::DateTime:
        return MigrationKind::Timestamp;
    case FieldKind::Unknown:
    case FieldKind::Bytes:
    case FieldKind::VarBytes:
    case FieldKind::Blob:
    case FieldKind::Graphic:
        break;
    }
    // Kinds without a text form of their own end here and are written as raw bytes.
    return MigrationKind::Binary;
}

bool IsNumericKind(MigrationKind kind)
{
    switch (kind) {
    case MigrationKind::SmallInt:
    case MigrationKind::Integer:
    case MigrationKind::AutoIncrement:
    case MigrationKind::Double:
    case MigrationKind::StoredNumber:
    case MigrationKind::Bcd:
    case MigrationKind::Currency:
        return true;
    default:
        return false;
    }
}

bool AppendIsoDate(int32_t dayNumber, std::string& out)
{
    int year = 0;
    int month = 0;
    int day = 0;
    // The year has to be checked before anything is written: AppendDigits would turn 10000 into
    // "0000".
    if (!platform::DecodeDay(dayNumber, year, month, day) || year < 1 || year > 9999)
        return false;
    AppendDigits(static_cast<unsigned>(year), 4, out);
    out.push_back('-');
    AppendDigits(static_cast<unsigned>(month), 2, out);
    out.push_back('-');
    AppendDigits(static_cast<unsigned>(day), 2, out);
    return true;
}

bool AppendIsoTime(int32_t ms, std::string& out)
{
    // Within one day the hours stay below 24, so two digits hold them. 3,723,004 ms gives
    // 01:02:03.004.
    if (ms < 0 || ms >= kMsPerDay)
        return false;
    const auto total = static_cast<unsigned>(ms);
    AppendDigits(total / 3'600'000, 2, out);
    out.push_back(':');
    AppendDigits(total / 60'000 % 60, 2, out);
    out.push_back(':');
    AppendDigits(total / 1000 % 60, 2, out);
    if (total % 1000 != 0) {
        out.push_back('.');
        AppendDigits(total % 1000, 3, out);
    }
    return true;
}

bool AppendIsoTimestamp(int32_t dayNumber, int32_t ms, std::string& out)
{
    const size_t start = out.size();
    // The time is checked before the date is appended, so AppendIsoTime can no longer fail with a
    // date already in the buffer.
    if (ms < 0 || ms >= kMsPerDay || !AppendIsoDate(dayNumber, out)) {
        out.resize(start);
        return false;
    }
    out.push_back(' ');
    return AppendIsoTime(ms, out);
}

bool AppendShortestDouble(double value, std::string& out)
{
    if (!std::isfinite(value))
        return false;
    // Most values of a table lie where the text is plain decimal notation. Below 10^15 the shortest
    // round-trip text of the library (in decimal notation whenever that is not longer than the exponent
    // form) is the same text, written in one step; from about 2^53 on it writes a whole number with all its
    // exact digits rather than the shortest ones. Everything else is laid out from the digits.
    const double magnitude = std::fabs(value);
    if (magnitude >= 1e-5 && magnitude < 1e15) {
        char buffer[32];
        const auto result = std::to_chars(buffer, buffer + sizeof buffer, value);
        const auto length = static_cast<size_t>(result.ptr - buffer);
        // The library picks the exponent form where it is shorter, "1e+05" for 100000, which this
        // format does not want; such a text is dropped and laid out from the digits as "100000".
        // Zero lies below the range and goes that way as well, so that -0 loses its sign.
        if (result.ec == std::errc() && std::memchr(buffer, 'e', length) == nullptr) {
            out.append(buffer, length);
            return true;
        }
    }
    return AppendShortestDoubleFromDigits(value, out);
}

bool AppendShortestDoubleFromDigits(double value, std::string& out)
{
    if (!std::isfinite(value))
        return false;
    if (value == 0.0) {
        out.push_back('0'); // -0 as well
        return true;
    }
    if (value < 0)
        out.push_back('-');
    std::string digits;
    int point = 0;
    ShortestDigits(std::fabs(value), digits, point);
    const int k = static_cast<int>(digits.size());
    // The point position picks the layout: digits "15" with point 4 give "1500", "125" with point
    // 2 gives "12.5", and "1" with point -2 gives "0.001". 10^21 has point 22 and falls through to
    // the exponent form, "1e+21".
    if (k <= point && point <= 21) {
        out += digits;
        out.append(static_cast<size_t>(point - k), '0');
    } else if (0 < point && point <= 21) {
        out.append(digits, 0, static_cast<size_t>(point));
        out.push_back('.');
        out.append(digits, static_cast<size_t>(point), std::string::npos);
    } else if (-6 < point && point <= 0) {
        out += "0.";
        out.append(static_cast<size_t>(-point), '0');
        out += digits;
    } else {
        out.push_back(digits[0]);
        if (k > 1) {
            out.push_back('.');
            out.append(digits, 1, std::string::npos);
        }
        // The exponent form has one digit before its point, so 1.5e-7, held as "15" with point -6,
        // gets the exponent -7.
        const int exponent = point - 1;
        out.push_back('e');
        out.push_back(exponent < 0 ? '-' : '+');
        out += std::to_string(exponent < 0 ? -exponent : exponent);
    }
    return true;
}

bool AppendStoredNumber(std::string_view stored, std::string& out)
{
    // Zero bytes count as padding just as blanks do, at both ends.
    auto blank = [](char c) { return c == ' ' || c == '\0'; };
    while (!stored.empty() && blank(stored.front()))
        stored.remove_prefix(1);
    while (!stored.empty() && blank(stored.back()))
        stored.remove_suffix(1);
    size_t i = 0;
    bool negative = false;
    if (i < stored.size() && (stored[i] == '+' || stored[i] == '-')) {
        negative = stored[i] == '-';
        ++i;
    }
    // The scan takes sign, whole part, fraction and exponent in this order and only notes where
    // they lie. Nothing is appended until the whole text has passed.
    const size_t wholeStart = i;
    while (i < stored.size() && IsDigit(stored[i]))
        ++i;
    std::string_view whole = stored.substr(wholeStart, i - wholeStart);
    std::string_view fraction;
    bool point = false;
    if (i < stored.size() && stored[i] == '.') {
        point = true;
        const size_t fractionStart = ++i;
        while (i < stored.size() && IsDigit(stored[i]))
            ++i;
        fraction = stored.substr(fractionStart, i - fractionStart);
    }
    // A lone sign or a lone point has no digit on either side and is no number.
    if (whole.empty() && fraction.empty())
        return false;
    std::string_view exponent;
    if (i < stored.size() && (stored[i] == 'e' || stored[i] == 'E')) {
        const size_t exponentStart = i++;
        if (i < stored.size() && (stored[i] == '+' || stored[i] == '-'))
            ++i;
        const size_t digitsStart = i;
        while (i < stored.size() && IsDigit(stored[i]))
            ++i;
        // An "e" has to be followed by at least one digit, so "1e+" is refused.
        if (i == digitsStart)
            return false;
        exponent = stored.substr(exponentStart, i - exponentStart);
    }
    // Something is left over, such as the comma in "12,5", so the text is no plain number.
    if (i != stored.size())
        return false;
    // JSON allows no leading zeros. The last digit stays: "-007.50" becomes "-7.50" and "000"
    // becomes "0".
    while (whole.size() > 1 && whole.front() == '0')
        whole.remove_prefix(1);
    if (negative)
        out.push_back('-');
    if (whole.empty())
        out.push_back('0');
    else
        out += whole;
    // "5." keeps no point: neither JSON nor every SQL reader takes a point without digits after it.
    if (point && !fraction.empty()) {
        out.push_back('.');
        out += fraction;
    }
    out += exponent;
    return true;
}

void AppendBcd(const uint8_t* bytes, std::string& out)
{
    // The first byte holds the sign, with the top bit clear for a negative value, and the number
    // of decimals in its low six bits. The 16 bytes after it hold two digits each, the high half
    // first.
    const bool negative = (bytes[0] & 0x80) == 0;
    const int scale = std::min(bytes[0] & 0x3F, 32);
    std::string digits(32, '0');
    bool junk = false;
    bool any = false;
    for (int i = 0; i < 32; ++i) {
        unsigned nibble = (i % 2 == 0) ? (bytes[1 + i / 2] >> 4) : (bytes[1 + i / 2] & 0x0F);
        // A negative value is stored with its digit bits inverted: a stored nibble of 10 stands
        // for 5.
        if (negative)
            nibble ^= 0x0F;
        if (nibble > 9)
            junk = true;
        // Remembered so that a zero stored as negative is written without a minus.
        if (nibble != 0)
            any = true;
        digits[static_cast<size_t>(i)] = static_cast<char>('0' + (nibble > 9 ? 9 : nibble));
    }
    if (junk) {
        // A value the engine wrote from a double: the digits past its precision are noise, so the double
        // the digits stand for is written in its shortest form with the stored decimals.
        long double sum = 0;
        // Sums the nibbles at their full value, also those above 9, which the digit text above had
        // to cap at 9.
        for (int i = 0; i < 32; ++i) {
            unsigned nibble = (i % 2 == 0) ? (bytes[1 + i / 2] >> 4) : (bytes[1 + i / 2] & 0x0F);
            if (negative)
                nibble ^= 0x0F;
            sum = sum * 10 + nibble;
        }
        const double value = static_cast<double>(sum / std::pow(10.0L, static_cast<long double>(scale)));
        if (value == 0.0 || !std::isfinite(value)) {
            AppendFixed("0", 1, scale, out);
            return;
        }
        std::string shortest;
        int point = 0;
        ShortestDigits(value, shortest, point);
        if (negative)
            out.push_back('-');
        AppendFixed(std::move(shortest), point, scale, out);
        return;
    }
    if (negative && any)
        out.push_back('-');
    // With 2 decimals the point falls after digit 30. All 32 digits are kept, so nothing is
    // rounded, and the leading zeros go in AppendFixed.
    AppendFixed(std::move(digits), 32 - scale, scale, out);
}

void AppendCurrency(int64_t tenThousandths, std::string& out)
{
    // Negated as an unsigned number, because the smallest 64-bit value has no positive counterpart
    // in the signed type.
    uint64_t magnitude = tenThousandths < 0 ? 0 - static_cast<uint64_t>(tenThousandths)
                                            : static_cast<uint64_t>(tenThousandths);
    // The sign is written apart from the digits, since the whole part of -0.0001 is 0 and could
    // not carry it.
    if (tenThousandths < 0)
        out.push_back('-');
    out += std::to_string(magnitude / 10000);
    out.push_back('.');
    AppendDigits(static_cast<unsigned>(magnitude % 10000), 4, out);
}

std::optional<bool> StoredLogical(uint8_t byte, bool& invalid)
{
    // The reader's letters, and J (ja) for true besides.
    const std::optional<bool> value =
        byte == 'J' || byte == 'j' ? std::optional<bool>(true) : data::dbase::DecodeLogical(byte);
    // A question mark, a blank and a zero byte mean that nothing was entered; they are no damage.
    // The flag is set on every call, so the caller need not reset it.
    invalid = !value && byte != '?' && byte != ' ' && byte != 0;
    return value;
}

void AppendBase64(std::string_view bytes, std::string& out)
{
    static constexpr char kAlphabet[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";
    const auto* p = reinterpret_cast<const uint8_t*>(bytes.data());
    size_t n = bytes.size();
    // Every group of three bytes, also one only begun, takes four characters.
    out.reserve(out.size() + (n + 2) / 3 * 4);
    size_t i = 0;
    for (; i + 3 <= n; i += 3) {
        // Three bytes make 24 bits, cut into four indexes of six bits. The topmost needs no mask,
        // as nothing lies above it.
        const uint32_t v = (uint32_t{p[i]} << 16) | (uint32_t{p[i + 1]} << 8) | p[i + 2];
        out.push_back(kAlphabet[v >> 18]);
        out.push_back(kAlphabet[(v >> 12) & 63]);
        out.push_back(kAlphabet[(v >> 6) & 63]);
        out.push_back(kAlphabet[v & 63]);
    }
    // A single byte left over gives two characters, the second filled up with zero bits, and two
    // signs of padding: "M" becomes "TQ==". Two bytes give three characters and one sign.
    if (n - i == 1) {
        const uint32_t v = uint32_t{p[i]} << 16;
        out.push_back(kAlphabet[v >> 18]);
        out.push_back(kAlphabet[(v >> 12) & 63]);
        out += "==";
    } else if (n - i == 2) {
        const uint32_t v = (uint32_t{p[i]} << 16) | (uint32_t{p[i + 1]} << 8);
        out.push_back(kAlphabet[v >> 18]);
        out.push_back(kAlphabet[(v >> 12) & 63]);
        out.push_back(kAlphabet[(v >> 6) & 63]);
        out.push_back('=');
    }
}

} // namespace tabwell::exporting
