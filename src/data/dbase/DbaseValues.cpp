#include "data/dbase/DbaseValues.h"

#include "data/WriteMessages.h"
#include "platform/Error.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <cstdio>
#include <cstring>

namespace tabwell::data::dbase {

namespace {

// What the fast path of ParseNumber leaves: thousands separators, a comma as decimal point, exponents.
bool ParseNumberSlowly(const uint8_t* p, size_t begin, size_t n, double& out)
{
    bool hasPoint = false;
    for (size_t i = begin; i < n; ++i) {
        if (p[i] == '.')
            hasPoint = true;
    }
    char buffer[72];
    size_t length = 0;
    size_t i = begin;
    if (p[i] == '+')
        ++i;
    for (; i < n; ++i) {
        char c = static_cast<char>(p[i]);
        if (c == ',') {
            // With a point as well the commas group thousands ("1,200.00"); alone it is the decimal point.
            if (hasPoint)
                continue;
            c = '.';
        }
        bool allowed = (c >= '0' && c <= '9') || c == '.' || c == '-' || c == '+' || c == 'e' || c == 'E';
        if (!allowed || length + 1 >= sizeof buffer)
            return false;
        buffer[length++] = c;
    }
    if (length == 0)
        return false;
    auto [end, ec] = std::from_chars(buffer, buffer + length, out);
    return ec == std::errc() && end == buffer + length && std::isfinite(out);
}

} // namespace

bool ParseNumber(const uint8_t* p, size_t n, double& out)
{
    size_t begin = 0;
    while (begin < n && IsBlank(p[begin]))
        ++begin;
    while (n > begin && IsBlank(p[n - 1]))
        --n;
    if (begin == n)
        return false;
    // The common form, [-]digits[.digits] with at most 15 digits, is exact as an integer over a power of ten,
    // and one division rounds it correctly.
    static constexpr double kPowers[] = {1e0,  1e1,  1e2,  1e3,  1e4,  1e5,  1e6,  1e7,
                                         1e8,  1e9,  1e10, 1e11, 1e12, 1e13, 1e14, 1e15,
                                         1e16, 1e17, 1e18, 1e19, 1e20, 1e21, 1e22};
    size_t i = begin;
    bool negative = p[i] == '-';
    if (negative)
        ++i;
    uint64_t mantissa = 0;
    int digits = 0;
    int decimals = -1;
    for (; i < n; ++i) {
        uint8_t c = p[i];
        if (c >= '0' && c <= '9') {
            mantissa = mantissa * 10 + (c - '0');
            if (mantissa != 0 || decimals >= 0)
                ++digits;
            if (decimals >= 0)
                ++decimals;
        } else if (c == '.' && decimals < 0) {
            decimals = 0;
        } else {
            break;
        }
    }
    bool sawDigit = i > begin + (negative ? 1u : 0u) + (decimals >= 0 ? 1u : 0u);
    if (i == n && sawDigit && digits <= 15 && decimals <= 22) {
        double value = static_cast<double>(mantissa);
        if (decimals > 0)
            value /= kPowers[decimals];
        out = negative ? -value : value;
        return true;
    }
    return ParseNumberSlowly(p, begin, n, out);
}

bool ParseDate(const uint8_t* p, size_t n, int32_t& day)
{
    int y = 0;
    int m = 0;
    int d = 0;
    if (!ParseDateParts(p, n, y, m, d))
        return false;
    day = platform::DayNumber(y, m, d);
    return day != 0;
}

void EncodeNumber(uint8_t* p, uint32_t length, int decimals, double value, const std::string& field)
{
    decimals = std::min(decimals, 15);
    char text[64];
    const int n = std::snprintf(text, sizeof text, "%.*f", decimals, value);
    if (n <= 0 || static_cast<uint32_t>(n) > length || !std::isfinite(value))
        throw ConversionError(writemessages::ValueTooLarge(text, field));
    std::memset(p, ' ', length);
    std::memcpy(p + (length - static_cast<uint32_t>(n)), text, static_cast<size_t>(n));
}

void EncodeDate(uint8_t* p, int32_t day, const std::string& field)
{
    int year = 0, month = 0, dayOfMonth = 0;
    if (!platform::DecodeDay(day, year, month, dayOfMonth))
        throw ConversionError(writemessages::ValueTooLarge(std::to_string(day), field));
    char text[16];
    std::snprintf(text, sizeof text, "%04d%02d%02d", year % 10000, month % 100, dayOfMonth % 100);
    std::memcpy(p, text, 8);
}

double DecodeSignFlippedDouble(const uint8_t* p)
{
    uint64_t bits = LoadBigU64(p);
    if (bits != 0)
        bits ^= uint64_t{1} << 63;
    return BitsDouble(bits);
}

bool DecodeLevel7Timestamp(const uint8_t* p, platform::DateTime& out)
{
    // Real level-7 files store the double in two ways: in the sort form of the other level-7 doubles (top
    // bit set) and as the plain double (top bit clear: 42 CB 40 62 AA 88 00 00 = 59,926,694,400,000 ms =
    // 01.01.1900 in two real files). A timestamp is never negative, so the top bit tells the two apart, and
    // clearing it gives the value of either.
    if (AllZero(p, 8))
        return false;
    const double ms = BitsDouble(LoadBigU64(p) & ~(uint64_t{1} << 63));
    if (!std::isfinite(ms) || ms < kMsPerDay || ms > 1e15)
        return false;
    auto total = static_cast<int64_t>(std::llround(ms));
    out.day = static_cast<int32_t>(total / kMsPerDay);
    out.ms = static_cast<int32_t>(total % kMsPerDay);
    return true;
}

void EncodeLevel7Timestamp(uint8_t* p, const platform::DateTime& value)
{
    StoreSortDouble(p, static_cast<double>(value.day) * kMsPerDay + value.ms);
}

bool DecodeFoxDateTime(const uint8_t* p, platform::DateTime& out)
{
    const int64_t julian = LoadU32(p);
    const uint32_t ms = LoadU32(p + 4);
    if (julian <= kJulianDayOfDayZero || ms >= static_cast<uint32_t>(kMsPerDay) ||
        julian - kJulianDayOfDayZero > 3652059)
        return false;
    out.day = static_cast<int32_t>(julian - kJulianDayOfDayZero);
    out.ms = static_cast<int32_t>(ms);
    return true;
}

void EncodeFoxDateTime(uint8_t* p, const platform::DateTime& value)
{
    StoreU32(p, static_cast<uint32_t>(value.day + kJulianDayOfDayZero));
    StoreU32(p + 4, static_cast<uint32_t>(value.ms));
}

void EncodeCurrency(uint8_t* p, double value)
{
    StoreU64(p, static_cast<uint64_t>(std::llround(value * 10000.0)));
}

std::optional<uint64_t> DecodeMemoBlock(const uint8_t* p, size_t length)
{
    if (length == 4)
        return LoadU32(p);
    uint64_t block = 0;
    size_t i = 0;
    size_t n = length;
    while (i < n && IsBlank(p[i]))
        ++i;
    while (n > i && IsBlank(p[n - 1]))
        --n;
    if (n - i > 19)
        return std::nullopt;
    for (; i < n; ++i) {
        if (p[i] < '0' || p[i] > '9')
            return std::nullopt;
        block = block * 10 + (p[i] - '0');
    }
    return block;
}

void EncodeMemoBlock(uint8_t* p, size_t length, uint64_t block, const std::string& field)
{
    if (length == 4) {
        StoreU32(p, static_cast<uint32_t>(block));
        return;
    }
    // A damaged header may give a memo field fewer places than the block number needs; the digits would
    // then land before the field.
    const std::string digits = std::to_string(block);
    if (digits.size() > length)
        throw ConversionError(writemessages::ValueTooLarge(digits, field));
    std::memset(p, ' ', length);
    std::memcpy(p + (length - digits.size()), digits.data(), digits.size());
}

} // namespace tabwell::data::dbase
