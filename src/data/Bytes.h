#pragma once

#include <cstddef>
#include <cstdint>
#include <cstring>

// The byte layer of the table formats: fixed-width integers as the files store them, little- or big-endian,
// and the calendar constants of the stored dates and times. The readers and writers of both formats load
// and store through these and nothing else.
namespace tabwell::data {

// Milliseconds of a day: timestamps are stored as milliseconds since the start of day 0 of the date count.
inline constexpr int64_t kMsPerDay = 86'400'000;
// The Julian day number of day 0 of the date count (day 1 is 0001-01-01).
inline constexpr int64_t kJulianDayOfDayZero = 1'721'425;

inline uint16_t LoadU16(const uint8_t* p)
{
    return static_cast<uint16_t>(p[0] | (p[1] << 8));
}
inline uint32_t LoadU32(const uint8_t* p)
{
    return uint32_t{p[0]} | (uint32_t{p[1]} << 8) | (uint32_t{p[2]} << 16) | (uint32_t{p[3]} << 24);
}
inline uint64_t LoadU64(const uint8_t* p)
{
    return uint64_t{LoadU32(p)} | (uint64_t{LoadU32(p + 4)} << 32);
}

inline uint16_t LoadBigU16(const uint8_t* p)
{
    return static_cast<uint16_t>((p[0] << 8) | p[1]);
}
inline uint32_t LoadBigU32(const uint8_t* p)
{
    return (uint32_t{p[0]} << 24) | (uint32_t{p[1]} << 16) | (uint32_t{p[2]} << 8) | uint32_t{p[3]};
}
inline uint64_t LoadBigU64(const uint8_t* p)
{
    return (uint64_t{LoadBigU32(p)} << 32) | LoadBigU32(p + 4);
}

inline void StoreU16(uint8_t* p, uint16_t v)
{
    p[0] = static_cast<uint8_t>(v);
    p[1] = static_cast<uint8_t>(v >> 8);
}
inline void StoreU32(uint8_t* p, uint32_t v)
{
    for (int i = 0; i < 4; ++i)
        p[i] = static_cast<uint8_t>(v >> (8 * i));
}
inline void StoreU64(uint8_t* p, uint64_t v)
{
    for (int i = 0; i < 8; ++i)
        p[i] = static_cast<uint8_t>(v >> (8 * i));
}

inline void StoreBigU16(uint8_t* p, uint16_t v)
{
    p[0] = static_cast<uint8_t>(v >> 8);
    p[1] = static_cast<uint8_t>(v);
}
inline void StoreBigU32(uint8_t* p, uint32_t v)
{
    for (int i = 0; i < 4; ++i)
        p[i] = static_cast<uint8_t>(v >> (24 - 8 * i));
}
inline void StoreBigU64(uint8_t* p, uint64_t v)
{
    for (int i = 0; i < 8; ++i)
        p[i] = static_cast<uint8_t>(v >> (56 - 8 * i));
}

// Eight bytes as one word in the machine's order, for tests of many bytes at once.
inline uint64_t LoadWord(const uint8_t* p)
{
    uint64_t word;
    std::memcpy(&word, p, sizeof word);
    return word;
}

inline bool AllZero(const uint8_t* p, size_t n)
{
    for (size_t i = 0; i < n; ++i) {
        if (p[i] != 0)
            return false;
    }
    return true;
}

// The bits of a double and back.
inline uint64_t DoubleBits(double value)
{
    uint64_t bits;
    std::memcpy(&bits, &value, sizeof bits);
    return bits;
}
inline double BitsDouble(uint64_t bits)
{
    double value;
    std::memcpy(&value, &bits, sizeof value);
    return value;
}

// The sort form of a double that both formats use (Paradox numbers, level-7 dBASE doubles): big-endian,
// positive values with the top bit set, negative ones with all 64 bits inverted, so that the bytes compare
// like the values.
inline double LoadSortDouble(const uint8_t* p)
{
    uint64_t bits = LoadBigU64(p);
    if (bits & (uint64_t{1} << 63))
        bits &= ~(uint64_t{1} << 63);
    else
        bits = ~bits;
    return BitsDouble(bits);
}
inline void StoreSortDouble(uint8_t* p, double value)
{
    uint64_t bits = DoubleBits(value);
    bits = (bits & (uint64_t{1} << 63)) ? ~bits : bits | (uint64_t{1} << 63);
    StoreBigU64(p, bits);
}

} // namespace tabwell::data
