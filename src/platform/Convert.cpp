#include "platform/Convert.h"

#include "platform/Error.h"
#include "platform/Messages.h"
#include "platform/Strings.h"

#include <array>
#include <charconv>
#include <cmath>
#include <cstring>
#include <ctime>
#include <limits>

namespace tabwell::platform {

namespace {

// Day number of 0001-01-01 counted from 1970-01-01, so that day number 1 is 0001-01-01.
constexpr int32_t kEpochShift = 719163;
constexpr int32_t kMaxDayNumber = 3652059; // 9999-12-31
constexpr int32_t kMsPerDay = 86400000;

// Days since 1970-01-01 of a proleptic Gregorian date (the well-known era-based civil calendar formulas).
int64_t DaysFromCivil(int64_t y, unsigned m, unsigned d)
{
    y -= m <= 2;
    const int64_t era = (y >= 0 ? y : y - 399) / 400;
    const unsigned yoe = static_cast<unsigned>(y - era * 400);
    const unsigned doy = (153 * (m > 2 ? m - 3 : m + 9) + 2) / 5 + d - 1;
    const unsigned doe = yoe * 365 + yoe / 4 - yoe / 100 + doy;
    return era * 146097 + static_cast<int64_t>(doe) - 719468;
}

void CivilFromDays(int64_t z, int& year, int& month, int& day)
{
    z += 719468;
    const int64_t era = (z >= 0 ? z : z - 146096) / 146097;
    const unsigned doe = static_cast<unsigned>(z - era * 146097);
    const unsigned yoe = (doe - doe / 1460 + doe / 36524 - doe / 146096) / 365;
    const int64_t y = static_cast<int64_t>(yoe) + era * 400;
    const unsigned doy = doe - (365 * yoe + yoe / 4 - yoe / 100);
    const unsigned mp = (5 * doy + 2) / 153;
    day = static_cast<int>(doy - (153 * mp + 2) / 5 + 1);
    month = static_cast<int>(mp < 10 ? mp + 3 : mp - 9);
    year = static_cast<int>(y + (month <= 2));
}

bool IsBlank(char c)
{
    return c == ' ' || c == '\t';
}

std::string_view TrimView(std::string_view text)
{
    while (!text.empty() && IsBlank(text.front()))
        text.remove_prefix(1);
    while (!text.empty() && IsBlank(text.back()))
        text.remove_suffix(1);
    return text;
}

bool IsDigit(char c)
{
    return c >= '0' && c <= '9';
}

// "00" to "99", so that two digits are one copy.
constexpr auto kDigitPairs = [] {
    std::array<char, 200> pairs{};
    for (int i = 0; i < 100; ++i) {
        pairs[static_cast<size_t>(2 * i)] = static_cast<char>('0' + i / 10);
        pairs[static_cast<size_t>(2 * i + 1)] = static_cast<char>('0' + i % 10);
    }
    return pairs;
}();

// Two digits, zero-padded, written at p (value 0 to 99).
char* PutTwo(char* p, int value)
{
    std::memcpy(p, kDigitPairs.data() + 2 * value, 2);
    return p + 2;
}

// A number with at least `width` digits (1, 2 or 4).
char* PutNumber(char* p, int value, int width)
{
    if (width >= 4) {
        p[0] = static_cast<char>('0' + value / 1000 % 10);
        p[1] = static_cast<char>('0' + value / 100 % 10);
        return PutTwo(p + 2, value % 100);
    }
    if (width == 2 || value >= 10)
        return PutTwo(p, value % 100);
    *p = static_cast<char>('0' + value);
    return p + 1;
}

// The length of the run of the same character starting at i.
size_t RunLength(std::string_view format, size_t i)
{
    size_t n = 1;
    while (i + n < format.size() && format[i + n] == format[i])
        ++n;
    return n;
}

bool IsLetter(char c)
{
    return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z');
}

// Digits of a decimal number as the formatter handles it: value = 0.d1 d2 ... dn * 10^(exponent + 1).
struct Decimal
{
    char digits[24];
    int count = 0;
    int exponent = 0; // of the first digit
};

// Splits the output of to_chars in scientific form ("d.ddde+XX") into digits and exponent, dropping
// trailing zeros of the mantissa.
void ParseScientific(const char* begin, const char* end, Decimal& dec)
{
    const char* p = begin;
    dec.count = 0;
    while (p < end && *p != 'e') {
        if (*p != '.')
            dec.digits[dec.count++] = *p;
        ++p;
    }
    while (dec.count > 1 && dec.digits[dec.count - 1] == '0')
        --dec.count;
    int exponent = 0;
    if (p < end) {
        ++p; // 'e'
        bool negative = false;
        if (p < end && (*p == '+' || *p == '-')) {
            negative = *p == '-';
            ++p;
        }
        for (; p < end; ++p)
            exponent = exponent * 10 + (*p - '0');
        if (negative)
            exponent = -exponent;
    }
    dec.exponent = exponent;
}

// The numbers of a date or time text, in text order, with the count of digits of each. False when the text
// is not one to three runs of at most maxDigits digits joined by the separator.
bool SplitNumbers(std::string_view text, char separator, size_t maxDigits, int values[3], int digits[3],
                  int& count)
{
    count = 0;
    size_t i = 0;
    while (true) {
        if (count == 3)
            return false;
        size_t start = i;
        int value = 0;
        while (i < text.size() && IsDigit(text[i])) {
            if (i - start >= maxDigits)
                return false;
            value = value * 10 + (text[i] - '0');
            ++i;
        }
        if (i == start)
            return false;
        values[count] = value;
        digits[count] = static_cast<int>(i - start);
        ++count;
        if (i == text.size())
            return true;
        if (text[i] != separator)
            return false;
        ++i;
    }
}

int CurrentYear()
{
    std::time_t now = std::time(nullptr);
    std::tm local{};
    localtime_r(&now, &local);
    return local.tm_year + 1900;
}

bool ParseDate(std::string_view text, const FormatSettings& fs, int32_t& dayNumber)
{
    text = TrimView(text);
    // The order of day, month and year comes from the short date format (dd.MM.yyyy: day, month, year).
    char order[3] = {'d', 'M', 'y'};
    int seen = 0;
    for (char c : fs.shortDateFormat) {
        char kind = c == 'D' ? 'd' : c == 'm' ? 'M' : c == 'Y' ? 'y' : c;
        if (kind != 'd' && kind != 'M' && kind != 'y')
            continue;
        bool known = false;
        for (int k = 0; k < seen; ++k)
            known = known || order[k] == kind;
        if (!known && seen < 3)
            order[seen++] = kind;
    }
    if (seen != 3) {
        order[0] = 'd';
        order[1] = 'M';
        order[2] = 'y';
    }
    int values[3] = {};
    int digits[3] = {};
    int count = 0;
    if (!SplitNumbers(text, fs.dateSeparator, 4, values, digits, count) || count < 2)
        return false;
    int day = 0;
    int month = 0;
    int year = 0;
    bool haveYear = false;
    int slot = 0;
    for (int k = 0; k < 3; ++k) {
        // With two numbers the year is left out, wherever the format puts it, and is the current year.
        if (count == 2 && order[k] == 'y')
            continue;
        if (slot >= count)
            return false;
        if (order[k] == 'd')
            day = values[slot];
        else if (order[k] == 'M')
            month = values[slot];
        else {
            year = values[slot];
            haveYear = true;
            // A year of one or two digits lies in 1950 to 2049: 00 to 49 are 2000 to 2049, 50 to 99 are
            // 1950 to 1999. A fixed window keeps a stored text meaning the same date in every year.
            if (digits[slot] <= 2)
                year += year < 50 ? 2000 : 1900;
        }
        ++slot;
    }
    if (!haveYear)
        year = CurrentYear();
    dayNumber = DayNumber(year, month, day);
    return dayNumber != 0;
}

bool ParseTime(std::string_view text, const FormatSettings& fs, int32_t& ms)
{
    text = TrimView(text);
    int values[3] = {};
    int digits[3] = {};
    int count = 0;
    if (!SplitNumbers(text, fs.timeSeparator, 2, values, digits, count) || count < 2)
        return false;
    if (values[0] > 23 || values[1] > 59 || values[2] > 59)
        return false;
    ms = ((values[0] * 60 + values[1]) * 60 + values[2]) * 1000;
    return true;
}

bool ParseInteger(std::string_view text, int64_t& out)
{
    text = TrimView(text);
    bool negative = false;
    if (!text.empty() && (text.front() == '+' || text.front() == '-')) {
        negative = text.front() == '-';
        text.remove_prefix(1);
    }
    if (text.empty())
        return false;
    uint64_t magnitude = 0;
    if (text.front() == '$') {
        // Hexadecimal: up to 16 digits, the bit pattern of the 64-bit value.
        text.remove_prefix(1);
        if (!TryHexToUnsigned(text, magnitude))
            return false;
        int64_t value = static_cast<int64_t>(magnitude);
        out = negative ? static_cast<int64_t>(0 - magnitude) : value;
        return true;
    }
    const uint64_t limit = negative ? uint64_t{1} << 63 : (uint64_t{1} << 63) - 1;
    for (char c : text) {
        if (!IsDigit(c))
            return false;
        const uint64_t digit = static_cast<uint64_t>(c - '0');
        if (magnitude > (limit - digit) / 10)
            return false;
        magnitude = magnitude * 10 + digit;
    }
    out = negative ? static_cast<int64_t>(0 - magnitude) : static_cast<int64_t>(magnitude);
    return true;
}

bool ParseFloat(std::string_view text, const FormatSettings& fs, double& out)
{
    text = TrimView(text);
    // Rewritten into the C form (point, no plus sign) for from_chars, after checking the regional form:
    // [sign] digits [separator digits] [E [sign] digits], at least one digit in the mantissa.
    char buffer[128];
    size_t n = 0;
    size_t i = 0;
    if (text.size() >= sizeof buffer)
        return false;
    if (i < text.size() && (text[i] == '+' || text[i] == '-')) {
        if (text[i] == '-')
            buffer[n++] = '-';
        ++i;
    }
    size_t mantissaDigits = 0;
    while (i < text.size() && IsDigit(text[i])) {
        buffer[n++] = text[i++];
        ++mantissaDigits;
    }
    if (i < text.size() && text[i] == fs.decimalSeparator) {
        buffer[n++] = '.';
        ++i;
        while (i < text.size() && IsDigit(text[i])) {
            buffer[n++] = text[i++];
            ++mantissaDigits;
        }
    }
    if (mantissaDigits == 0)
        return false;
    if (i < text.size() && (text[i] == 'e' || text[i] == 'E')) {
        buffer[n++] = 'e';
        ++i;
        if (i < text.size() && (text[i] == '+' || text[i] == '-')) {
            buffer[n++] = text[i];
            ++i;
        }
        size_t exponentDigits = 0;
        while (i < text.size() && IsDigit(text[i])) {
            buffer[n++] = text[i++];
            ++exponentDigits;
        }
        if (exponentDigits == 0)
            return false;
    }
    if (i != text.size())
        return false;
    double value = 0;
    auto [end, ec] = std::from_chars(buffer, buffer + n, value);
    if (ec != std::errc() || end != buffer + n)
        return false;
    if (!std::isfinite(value))
        return false;
    out = value;
    return true;
}

} // namespace

bool IsValidDate(int year, int month, int day)
{
    if (year < 1 || year > 9999 || month < 1 || month > 12 || day < 1)
        return false;
    static constexpr int kDays[12] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
    int last = kDays[month - 1];
    if (month == 2 && (year % 4 == 0 && (year % 100 != 0 || year % 400 == 0)))
        last = 29;
    return day <= last;
}

int32_t DayNumber(int year, int month, int day)
{
    if (!IsValidDate(year, month, day))
        return 0;
    return static_cast<int32_t>(
        DaysFromCivil(year, static_cast<unsigned>(month), static_cast<unsigned>(day)) + kEpochShift);
}

bool DecodeDay(int32_t dayNumber, int& year, int& month, int& day)
{
    if (dayNumber < 1 || dayNumber > kMaxDayNumber)
        return false;
    CivilFromDays(static_cast<int64_t>(dayNumber) - kEpochShift, year, month, day);
    return true;
}

namespace {

// The number of decimal digits of v (1 for 0).
int DigitCount(uint64_t v)
{
    int count = 1;
    for (;;) {
        if (v < 10)
            return count;
        if (v < 100)
            return count + 1;
        if (v < 1000)
            return count + 2;
        if (v < 10000)
            return count + 3;
        v /= 10000;
        count += 4;
    }
}

// Writes the decimal digits of v at p, two at a time from the end; returns the end.
char* PutUnsigned(char* p, uint64_t v)
{
    char* end = p + DigitCount(v);
    char* q = end;
    while (v >= 100) {
        q -= 2;
        std::memcpy(q, kDigitPairs.data() + 2 * (v % 100), 2);
        v /= 100;
    }
    if (v >= 10) {
        q -= 2;
        std::memcpy(q, kDigitPairs.data() + 2 * v, 2);
    } else {
        *--q = static_cast<char>('0' + v);
    }
    return end;
}

} // namespace

char* PutInteger(char* p, int64_t value)
{
    uint64_t magnitude = static_cast<uint64_t>(value);
    if (value < 0) {
        *p++ = '-';
        magnitude = 0 - magnitude;
    }
    return PutUnsigned(p, magnitude);
}

namespace {

// Appends what a Put function writes, by way of a buffer on the stack.
template <typename Put>
void AppendPut(std::string& out, Put put)
{
    char buffer[kPutRoom];
    out.append(buffer, static_cast<size_t>(put(buffer) - buffer));
}

// The text a Put function writes, as a string of its own.
template <typename Put>
std::string TextOf(Put put)
{
    std::string out;
    AppendPut(out, put);
    return out;
}

} // namespace

void AppendInteger(int64_t value, std::string& out)
{
    AppendPut(out, [&](char* p) { return PutInteger(p, value); });
}

char* PutFloat(char* p, double value, const FormatSettings& fs)
{
    if (std::isnan(value)) {
        std::memcpy(p, "NAN", 3);
        return p + 3;
    }
    if (std::isinf(value)) {
        if (value < 0)
            *p++ = '-';
        std::memcpy(p, "INF", 3);
        return p + 3;
    }
    // Whole numbers below 10^15 are written as integers; this also turns negative zero into "0".
    if (value > -1e15 && value < 1e15) {
        const auto whole = static_cast<int64_t>(value);
        if (static_cast<double>(whole) == value)
            return PutInteger(p, whole);
    }

    if (value < 0) {
        *p++ = '-';
        value = -value;
    }
    // Fast path for the common short decimals (amounts, measures) in the range written without exponent:
    // the smallest k for which value * 10^k rounds to an integer r that divides back to exactly the same
    // double. Such an r has at most 15 digits and lies within half a unit in the last place of the value,
    // so it is the value rounded to 15 significant digits (see below); no general conversion needed.
    if (value >= 1e-5 && value < 1e15) {
        static constexpr double kPow10[] = {1e0,  1e1,  1e2,  1e3,  1e4,  1e5,  1e6,  1e7,  1e8,  1e9, 1e10,
                                            1e11, 1e12, 1e13, 1e14, 1e15, 1e16, 1e17, 1e18, 1e19, 1e20};
        int k = 0;
        double r = 0;
        for (int candidate = 1; candidate <= 20; ++candidate) {
            const double scaled = value * kPow10[candidate];
            if (scaled >= 1e15)
                break;
            r = static_cast<double>(static_cast<int64_t>(scaled + 0.5));
            if (r / kPow10[candidate] == value) {
                k = candidate;
                break;
            }
        }
        if (k > 0) {
            char digits[40] = {};
            char* end = PutUnsigned(digits, static_cast<uint64_t>(r));
            int count = static_cast<int>(end - digits);
            int decimals = k;
            while (decimals > 0 && digits[count - 1] == '0') {
                --count;
                --decimals;
            }
            // At most 15 digits: the copies move a fixed 16 bytes (well within the room) and the pointer
            // only as far as the digits go.
            const int whole = count - decimals;
            if (whole <= 0) {
                *p++ = '0';
            } else {
                std::memcpy(p, digits, 16);
                p += whole;
            }
            if (decimals > 0) {
                *p++ = fs.decimalSeparator;
                for (int z = whole; z < 0; ++z)
                    *p++ = '0';
                const int from = whole > 0 ? whole : 0;
                std::memcpy(p, digits + from, 16);
                p += count - from;
            }
            return p;
        }
    }
    // The shortest form that reads back as the same double is the 15-digit rounding whenever it has at most
    // 15 digits (a double's half unit in the last place is below half a unit of the 15th digit). Only
    // longer forms, and subnormal numbers with their coarser spacing, need the slower conversion.
    Decimal dec;
    char digits[40];
    auto shortest = std::to_chars(digits, digits + sizeof digits, value, std::chars_format::scientific);
    ParseScientific(digits, shortest.ptr, dec);
    if (dec.count > 15 || value < std::numeric_limits<double>::min()) {
        auto rounded =
            std::to_chars(digits, digits + sizeof digits, value, std::chars_format::scientific, 14);
        ParseScientific(digits, rounded.ptr, dec);
    }

    const int e = dec.exponent;
    if (e >= 15 || e < -5) {
        *p++ = dec.digits[0];
        if (dec.count > 1) {
            *p++ = fs.decimalSeparator;
            std::memcpy(p, dec.digits + 1, static_cast<size_t>(dec.count - 1));
            p += dec.count - 1;
        }
        *p++ = 'E';
        int magnitude = e;
        if (magnitude < 0) {
            *p++ = '-';
            magnitude = -magnitude;
        }
        p = std::to_chars(p, p + 8, magnitude).ptr;
    } else if (e >= 0) {
        const int whole = e + 1;
        for (int k = 0; k < whole; ++k)
            *p++ = k < dec.count ? dec.digits[k] : '0';
        if (dec.count > whole) {
            *p++ = fs.decimalSeparator;
            std::memcpy(p, dec.digits + whole, static_cast<size_t>(dec.count - whole));
            p += dec.count - whole;
        }
    } else {
        *p++ = '0';
        *p++ = fs.decimalSeparator;
        for (int k = -1; k > e; --k)
            *p++ = '0';
        std::memcpy(p, dec.digits, static_cast<size_t>(dec.count));
        p += dec.count;
    }
    return p;
}

void AppendFloat(double value, const FormatSettings& fs, std::string& out)
{
    AppendPut(out, [&](char* p) { return PutFloat(p, value, fs); });
}

namespace {

// The text of a date at p, within room bytes; nothing for a day number outside the calendar.
char* WriteCalendarDate(char* p, size_t room, int year, int month, int day, const FormatSettings& fs)
{
    const std::string_view format = fs.shortDateFormat;
    // The German default (and every "dd?MM?yyyy") is by far the most common: written without the token walk.
    if (format.size() == 10 && format[0] == 'd' && format[1] == 'd' && format[3] == 'M' && format[4] == 'M' &&
        format[6] == 'y' && format[7] == 'y' && format[8] == 'y' && format[9] == 'y' && year >= 0 &&
        year <= 9999) {
        PutTwo(p, day);
        p[2] = fs.dateSeparator;
        PutTwo(p + 3, month);
        p[5] = fs.dateSeparator;
        PutTwo(p + 6, year / 100);
        PutTwo(p + 8, year % 100);
        return p + 10;
    }
    // Tokens d, dd, M, MM, yy, yyyy of the short date format; any other character stands for the date
    // separator, so "dd.MM.yyyy" and "dd/MM/yyyy" both follow dateSeparator.
    const char* const end = p + room;
    for (size_t i = 0; i < format.size() && p < end - 8;) {
        const char c = format[i];
        const size_t run = RunLength(format, i);
        if (c == 'd' || c == 'D') {
            p = PutNumber(p, day, run >= 2 ? 2 : 1);
        } else if (c == 'M' || c == 'm') {
            p = PutNumber(p, month, run >= 2 ? 2 : 1);
        } else if (c == 'y' || c == 'Y') {
            p = run >= 3 ? PutNumber(p, year, 4) : PutTwo(p, year % 100);
        } else {
            for (size_t k = 0; k < run; ++k)
                *p++ = IsLetter(c) ? c : fs.dateSeparator;
        }
        i += run;
    }
    return p;
}

char* WriteDate(char* p, size_t room, int32_t dayNumber, const FormatSettings& fs)
{
    int year = 0;
    int month = 0;
    int day = 0;
    if (!DecodeDay(dayNumber, year, month, day))
        return p;
    return WriteCalendarDate(p, room, year, month, day, fs);
}

// The text of a time of day at p, within room bytes; nothing for milliseconds outside a day.
char* WriteTime(char* p, size_t room, int32_t ms, const FormatSettings& fs)
{
    if (ms < 0 || ms >= kMsPerDay)
        return p;
    const int hours = ms / 3600000;
    const int minutes = ms / 60000 % 60;
    const int seconds = ms / 1000 % 60;
    const int millis = ms % 1000;
    const std::string_view format = fs.longTimeFormat;
    if (format.size() == 8 && format[0] == 'h' && format[1] == 'h' && format[3] == 'm' && format[4] == 'm' &&
        format[6] == 's' && format[7] == 's') {
        PutTwo(p, hours);
        p[2] = fs.timeSeparator;
        PutTwo(p + 3, minutes);
        p[5] = fs.timeSeparator;
        PutTwo(p + 6, seconds);
        return p + 8;
    }
    // Tokens h, hh, m, mm (n, nn), s, ss, z, zzz of the time format; other characters stand for the
    // time separator.
    char* const end = p + room;
    for (size_t i = 0; i < format.size() && p < end - 8;) {
        const char c = format[i];
        const size_t run = RunLength(format, i);
        if (c == 'h' || c == 'H') {
            p = PutNumber(p, hours, run >= 2 ? 2 : 1);
        } else if (c == 'm' || c == 'M' || c == 'n' || c == 'N') {
            p = PutNumber(p, minutes, run >= 2 ? 2 : 1);
        } else if (c == 's' || c == 'S') {
            p = PutNumber(p, seconds, run >= 2 ? 2 : 1);
        } else if (c == 'z' || c == 'Z') {
            if (run >= 3) {
                *p++ = static_cast<char>('0' + millis / 100);
                p = PutTwo(p, millis % 100);
            } else {
                p = std::to_chars(p, end, millis).ptr;
            }
        } else {
            for (size_t k = 0; k < run; ++k)
                *p++ = IsLetter(c) ? c : fs.timeSeparator;
        }
        i += run;
    }
    return p;
}

constexpr size_t kPartRoom = 64;
static_assert(2 * kPartRoom + 1 <= kPutRoom);

} // namespace

char* PutDate(char* p, int32_t dayNumber, const FormatSettings& fs)
{
    return WriteDate(p, kPartRoom, dayNumber, fs);
}

char* PutCalendarDate(char* p, int year, int month, int day, const FormatSettings& fs)
{
    return WriteCalendarDate(p, kPartRoom, year, month, day, fs);
}

char* PutTime(char* p, int32_t ms, const FormatSettings& fs)
{
    return WriteTime(p, kPartRoom, ms, fs);
}

char* PutDateTime(char* p, DateTime value, const FormatSettings& fs)
{
    p = WriteDate(p, kPartRoom, value.day, fs);
    if (value.ms != 0) {
        *p++ = ' ';
        p = WriteTime(p, kPartRoom, value.ms, fs);
    }
    return p;
}

char* PutBoolean(char* p, bool value)
{
    if (value) {
        std::memcpy(p, "True", 4);
        return p + 4;
    }
    std::memcpy(p, "False", 5);
    return p + 5;
}

void AppendDate(int32_t dayNumber, const FormatSettings& fs, std::string& out)
{
    AppendPut(out, [&](char* p) { return PutDate(p, dayNumber, fs); });
}

void AppendTime(int32_t ms, const FormatSettings& fs, std::string& out)
{
    AppendPut(out, [&](char* p) { return PutTime(p, ms, fs); });
}

void AppendDateTime(DateTime value, const FormatSettings& fs, std::string& out)
{
    AppendPut(out, [&](char* p) { return PutDateTime(p, value, fs); });
}

void AppendBoolean(bool value, std::string& out)
{
    AppendPut(out, [&](char* p) { return PutBoolean(p, value); });
}

std::string IntegerToText(int64_t value)
{
    return TextOf([&](char* q) { return PutInteger(q, value); });
}

std::string FloatToText(double value, const FormatSettings& fs)
{
    return TextOf([&](char* q) { return PutFloat(q, value, fs); });
}

std::string DateToText(int32_t dayNumber, const FormatSettings& fs)
{
    return TextOf([&](char* q) { return PutDate(q, dayNumber, fs); });
}

std::string TimeToText(int32_t ms, const FormatSettings& fs)
{
    return TextOf([&](char* q) { return PutTime(q, ms, fs); });
}

std::string DateTimeToText(DateTime value, const FormatSettings& fs)
{
    return TextOf([&](char* q) { return PutDateTime(q, value, fs); });
}

bool TryTextToInteger(std::string_view text, int64_t& out)
{
    return ParseInteger(text, out);
}

bool TryTextToFloat(std::string_view text, const FormatSettings& fs, double& out)
{
    return ParseFloat(text, fs, out);
}

bool TryHexToUnsigned(std::string_view digits, uint64_t& out)
{
    if (digits.empty() || digits.size() > 16)
        return false;
    uint64_t value = 0;
    for (char c : digits) {
        unsigned digit;
        if (c >= '0' && c <= '9')
            digit = static_cast<unsigned>(c - '0');
        else if (c >= 'a' && c <= 'f')
            digit = static_cast<unsigned>(c - 'a' + 10);
        else if (c >= 'A' && c <= 'F')
            digit = static_cast<unsigned>(c - 'A' + 10);
        else
            return false;
        value = value << 4 | digit;
    }
    out = value;
    return true;
}

namespace {

// The value `parse` reads from the text; text it cannot read raises ConversionError with `message`'s words.
template <typename T, typename Parse>
T ParsedOrThrow(std::string_view text, Parse parse, std::string (*message)(std::string_view))
{
    T value{};
    if (!parse(text, value))
        throw ConversionError(message(text));
    return value;
}

} // namespace

int64_t TextToInteger(std::string_view text)
{
    return ParsedOrThrow<int64_t>(text, ParseInteger, messages::NotAnInteger);
}

double TextToFloat(std::string_view text, const FormatSettings& fs)
{
    return ParsedOrThrow<double>(
        text, [&fs](std::string_view t, double& value) { return ParseFloat(t, fs, value); },
        messages::NotAFloat);
}

int32_t TextToDate(std::string_view text, const FormatSettings& fs)
{
    return ParsedOrThrow<int32_t>(
        text, [&fs](std::string_view t, int32_t& day) { return ParseDate(t, fs, day); }, messages::NotADate);
}

int32_t TextToTime(std::string_view text, const FormatSettings& fs)
{
    return ParsedOrThrow<int32_t>(
        text, [&fs](std::string_view t, int32_t& ms) { return ParseTime(t, fs, ms); }, messages::NotATime);
}

DateTime TextToDateTime(std::string_view text, const FormatSettings& fs)
{
    const std::string_view trimmed = TrimView(text);
    const size_t blank = trimmed.find(' ');
    DateTime value;
    bool ok = ParseDate(trimmed.substr(0, blank), fs, value.day);
    if (ok && blank != std::string_view::npos)
        ok = ParseTime(trimmed.substr(blank + 1), fs, value.ms);
    if (!ok)
        throw ConversionError(messages::NotADateTime(text));
    return value;
}

bool TextToBoolean(std::string_view text)
{
    const std::string_view t = TrimView(text);
    auto is = [t](std::string_view word) { return EqualsIgnoreAsciiCase(t, word); };
    if (is("true") || is("t") || is("y") || is("j") || is("1"))
        return true;
    if (is("false") || is("f") || is("n") || is("0"))
        return false;
    throw ConversionError(messages::NotABoolean(text));
}

} // namespace tabwell::platform
