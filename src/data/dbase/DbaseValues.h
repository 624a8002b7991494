#pragma once

#include "data/Bytes.h"
#include "platform/Convert.h"

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>

// The values of a dBASE record, each field type's decoding beside its encoding, for the reader and the
// writer alike. The classic types are text (numbers right-aligned, dates as YYYYMMDD); the binary types of
// level 7 are big-endian in a sort form, those of FoxPro little-endian.
namespace tabwell::data::dbase {

inline bool IsBlank(uint8_t c)
{
    return c == ' ' || c == 0;
}
inline bool IsDigit(uint8_t c)
{
    return static_cast<unsigned>(c - '0') <= 9;
}

inline constexpr uint64_t kEightBlanks = 0x2020202020202020ull;

// The length of a text without its trailing blanks (and the NULs some writers pad with).
inline size_t TrimmedLength(const uint8_t* p, size_t n)
{
    while (n >= 8 && LoadWord(p + n - 8) == kEightBlanks)
        n -= 8;
    while (n > 0 && IsBlank(p[n - 1]))
        --n;
    return n;
}

// N and F fields: the text of a number, blanks around it, '.' or ',' as decimal point, a sign, maybe an
// exponent. A blank field, "*" overflow fill and text that is no number give false: the value is empty.
bool ParseNumber(const uint8_t* p, size_t n, double& out);
// The text form of a number field written as [-]digits[.digits] with a non-zero whole part and at most 15
// significant digits, copied from the field's own digits; nullptr for any other text (the caller then
// parses the number). Such a decimal is the shortest one that reads back as its double, so its digits are
// what the number's text form would give, without going through the double. Inline, as a scan puts every
// number through it.
inline char* PutPlainNumber(const uint8_t* p, size_t n, char decimalSeparator, char* out)
{
    size_t i = 0;
    // Numbers stand right-aligned in their field: skip the leading blanks eight at a time.
    while (i + 8 <= n && LoadWord(p + i) == kEightBlanks)
        i += 8;
    while (i < n && IsBlank(p[i]))
        ++i;
    while (n > i && IsBlank(p[n - 1]))
        --n;
    // One pass that checks the digits while it copies them.
    char* q = out;
    if (i < n && p[i] == '-') {
        *q++ = '-';
        ++i;
    }
    while (i < n && p[i] == '0')
        ++i;
    const size_t wholeBegin = i;
    for (; i < n && IsDigit(p[i]); ++i)
        *q++ = static_cast<char>(p[i]);
    size_t digits = i - wholeBegin;
    if (digits == 0)
        return nullptr;
    if (i < n && p[i] == '.') {
        // Trailing zeros of the fraction are dropped, and the separator with them when nothing else is left.
        char* kept = q;
        *q++ = decimalSeparator;
        for (++i; i < n && IsDigit(p[i]); ++i, ++digits) {
            *q++ = static_cast<char>(p[i]);
            if (p[i] != '0')
                kept = q;
        }
        q = kept;
    }
    if (i != n || digits > 15)
        return nullptr;
    return q;
}

// The value right-aligned in length bytes with the given decimals; raises ConversionError naming the field
// when it does not fit.
void EncodeNumber(uint8_t* p, uint32_t length, int decimals, double value, const std::string& field);

// D fields: YYYYMMDD. False for a blank, zero-filled or impossible date, which is empty.
inline bool ParseDateParts(const uint8_t* p, size_t n, int& year, int& month, int& day)
{
    if (n < 8)
        return false;
    int parts[3] = {0, 0, 0};
    const int widths[3] = {4, 2, 2};
    size_t pos = 0;
    bool digits = true;
    for (int k = 0; k < 3; ++k) {
        for (int j = 0; j < widths[k]; ++j, ++pos) {
            const auto digit = static_cast<unsigned>(p[pos] - '0');
            digits = digits && digit <= 9;
            parts[k] = parts[k] * 10 + static_cast<int>(digit);
        }
    }
    year = parts[0];
    month = parts[1];
    day = parts[2];
    // Blank and zero-filled dates fail here too: no month 0.
    return digits && platform::IsValidDate(year, month, day);
}
bool ParseDate(const uint8_t* p, size_t n, int32_t& day);
// Raises ConversionError naming the field for a day outside the calendar.
void EncodeDate(uint8_t* p, int32_t day, const std::string& field);

// L fields: 'T', 't', 'Y', 'y' true; 'F', 'f', 'N', 'n' false; ' ', '?', 0x00 and anything else not set.
inline std::optional<bool> DecodeLogical(uint8_t c)
{
    switch (c) {
    case 'T':
    case 't':
    case 'Y':
    case 'y':
        return true;
    case 'F':
    case 'f':
    case 'N':
    case 'n':
        return false;
    default:
        return std::nullopt;
    }
}
inline uint8_t EncodeLogical(bool value)
{
    return value ? 'T' : 'F';
}

// Level-7 integers ('I', '+'): big-endian with the top bit flipped, so the bytes sort like the numbers; all
// zero is empty.
inline std::optional<int32_t> DecodeLevel7Integer(const uint8_t* p)
{
    if (AllZero(p, 4))
        return std::nullopt;
    return static_cast<int32_t>(LoadBigU32(p) ^ 0x80000000u);
}
inline void EncodeLevel7Integer(uint8_t* p, int32_t v)
{
    StoreBigU32(p, static_cast<uint32_t>(v) ^ 0x80000000u);
}

// 'O' outside level 7: the one writer seen flips only the sign bit of the big-endian double.
double DecodeSignFlippedDouble(const uint8_t* p);

// Level-7 timestamps ('@'): milliseconds since the start of day 0 as a big-endian double; false when empty.
bool DecodeLevel7Timestamp(const uint8_t* p, platform::DateTime& out);
void EncodeLevel7Timestamp(uint8_t* p, const platform::DateTime& value);

// FoxPro date-times ('T'): u32 LE Julian day number, u32 LE milliseconds since midnight; day 0 is empty.
bool DecodeFoxDateTime(const uint8_t* p, platform::DateTime& out);
void EncodeFoxDateTime(uint8_t* p, const platform::DateTime& value);

// Currency ('Y'): a signed 64-bit LE count of ten-thousandths.
inline double DecodeCurrency(const uint8_t* p)
{
    return static_cast<double>(static_cast<int64_t>(LoadU64(p))) / 10000.0;
}
void EncodeCurrency(uint8_t* p, double value);

// The block number of a memo field: u32 LE in a 4-byte field (Visual FoxPro), up to 10 ASCII digits,
// blank- or zero-padded, in any other. None for a field that holds no block number. A block number with more
// digits than the field has places is refused, naming the field.
std::optional<uint64_t> DecodeMemoBlock(const uint8_t* p, size_t length);
void EncodeMemoBlock(uint8_t* p, size_t length, uint64_t block, const std::string& field);

} // namespace tabwell::data::dbase
