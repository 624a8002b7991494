#pragma once

#include "data/Bytes.h"
#include "data/FieldKind.h"
#include "data/paradox/ParadoxHeader.h"
#include "platform/Convert.h"

#include <bit>
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <string>

// The values of a Paradox record, each field type's decoding beside its encoding, for the reader and the
// writer alike. Numbers, dates and times are stored big-endian with the sign bit flipped (doubles: all bits
// inverted when negative), so that the bytes of a record compare like its values.
namespace tabwell::data::paradox {

// A blob field ends in a 10-byte pointer (u32 LE offset and index, u32 LE length, u16 modification count);
// the bytes in front of it hold the start of the value.
inline constexpr size_t kBlobPointerSize = 10;
// Graphics start with an 8-byte prefix (a type word and the length of the picture).
inline constexpr size_t kGraphicPrefix = 8;

inline bool IsBlobType(uint8_t type)
{
    return type == fieldtype::kMemo || type == fieldtype::kBlob || type == fieldtype::kFormattedMemo ||
           type == fieldtype::kOle || type == fieldtype::kGraphic;
}

// What the engine knows of a field type: its class, the letter it is known by ('A', 'N', '$', '@', ...) and
// the widths in the record a descriptor may give it.
struct FieldTypeInfo
{
    uint8_t type = 0;
    FieldKind kind = FieldKind::Unknown;
    char letter = '?';
    uint16_t minWidth = 1;
    uint16_t maxWidth = 1;
};

// None for a type code the engine does not know.
const FieldTypeInfo* FindFieldType(uint8_t type);
FieldKind KindOf(uint8_t type);
char TypeLetter(uint8_t type);

// The length of an alpha value: up to its first NUL, looked for eight bytes at a time.
inline size_t TextLength(const uint8_t* p, size_t n)
{
    size_t i = 0;
    for (; i + 8 <= n; i += 8) {
        const uint64_t v = LoadWord(p + i);
        // The lowest byte flagged here is the first zero byte.
        const uint64_t zeros = (v - 0x0101010101010101ull) & ~v & 0x8080808080808080ull;
        if (zeros != 0)
            return i + static_cast<size_t>(std::countr_zero(zeros) / 8);
    }
    while (i < n && p[i] != 0)
        ++i;
    return i;
}

inline int16_t DecodeShort(const uint8_t* p)
{
    return static_cast<int16_t>(LoadBigU16(p) ^ 0x8000u);
}
inline void EncodeShort(uint8_t* p, int32_t v)
{
    StoreBigU16(p, static_cast<uint16_t>(static_cast<uint16_t>(v) ^ 0x8000u));
}

// Long integers, autoincrement values, dates (day number) and times (milliseconds since midnight).
inline int32_t DecodeLong(const uint8_t* p)
{
    return static_cast<int32_t>(LoadBigU32(p) ^ 0x80000000u);
}
inline void EncodeLong(uint8_t* p, int32_t v)
{
    StoreBigU32(p, static_cast<uint32_t>(v) ^ 0x80000000u);
}

// Numbers and currency values.
inline double DecodeDouble(const uint8_t* p)
{
    return LoadSortDouble(p);
}
inline void EncodeDouble(uint8_t* p, double value)
{
    if (value == 0.0)
        value = 0.0; // -0 is stored as 0
    StoreSortDouble(p, value);
}

// Logical: 0 empty, 0x80 false, 0x81 true (any low bit set counts as true).
inline bool DecodeLogical(uint8_t stored)
{
    return (stored & 0x7F) != 0;
}
inline uint8_t EncodeLogical(bool value)
{
    return value ? 0x81 : 0x80;
}

// A timestamp is milliseconds since day 0 of the date count, stored as a number. False for a value that is
// no time (not finite, far out of range).
inline bool DecodeTimestamp(const uint8_t* p, platform::DateTime& out)
{
    const double ms = DecodeDouble(p);
    if (!std::isfinite(ms) || std::fabs(ms) > 1.0e17)
        return false;
    // Rounded half away from zero, as llround does; the cut to an integer and the rest are exact here.
    auto total = static_cast<int64_t>(ms);
    const double fraction = ms - static_cast<double>(total);
    if (fraction >= 0.5)
        ++total;
    else if (fraction <= -0.5)
        --total;
    // Day and time of day come apart by floor division, so that times before day 0 still lie within a day.
    int64_t day = total / kMsPerDay;
    int64_t rest = total % kMsPerDay;
    if (rest < 0) {
        rest += kMsPerDay;
        --day;
    }
    out.day = static_cast<int32_t>(day);
    out.ms = static_cast<int32_t>(rest);
    return true;
}

void EncodeTimestamp(uint8_t* p, const platform::DateTime& value);

// BCD: byte 0 holds the sign (bit 7 set = positive, 0x40 negative) and the number of decimals (bits 0-5);
// 32 digits follow, high nibble first, complemented for negative numbers.
bool IsBcdNull(const uint8_t* p);
double DecodeBcd(const uint8_t* p);
// Raises ConversionError naming the field when the value does not fit 32 digits.
void EncodeBcd(uint8_t* p, double value, unsigned decimals, const std::string& field);

// Raw bytes as characters, each byte one Latin-1 character (at most 255), as the generic text form does.
char* PutRawBytes(const uint8_t* p, size_t n, char* out);

} // namespace tabwell::data::paradox
