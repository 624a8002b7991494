/*
 * Builds the table image by repeating one data block behind the fixture's header, then patching
 * record numbers, links and counts to match.
 */
#include "support/LongParadoxChain.h"

#include "support/TestPaths.h"

namespace tabwell::test {

LongChain MakeLongChain(uint16_t blocks)
{
    const std::string keyed = ReadFileBytes(FixturePath("paradox/keyed.db"));
    // Little-endian: the bytes 34 12 give 0x1234.
    const auto u16 = [&](size_t at) {
        return static_cast<uint16_t>(uint8_t(keyed[at]) | uint8_t(keyed[at + 1]) << 8);
    };
    LongChain c;
    c.headerSize = u16(2);
    c.blockSize = uint8_t(keyed[5]) * size_t{1024};
    c.recordSize = u16(0);
    // The word at offset 4 of a block is the offset of its last record, hence the + 1: with
    // 20-byte records, 40 means three.
    c.perBlock = static_cast<uint32_t>(u16(c.headerSize + 4) / c.recordSize + 1);
    c.bytes = keyed.substr(0, c.headerSize);
    uint32_t key = 0;
    for (uint16_t b = 1; b <= blocks; ++b) {
        std::string block = keyed.substr(c.headerSize, c.blockSize);
        for (uint32_t r = 0; r < c.perBlock; ++r) {
            // Record 1 is stored as 80 00 00 01.
            const uint32_t stored = ++key ^ 0x80000000u; // Nr: big-endian, sign bit flipped
            for (int i = 0; i < 4; ++i)
                block[6 + r * c.recordSize + static_cast<size_t>(i)] =
                    static_cast<char>(stored >> (24 - 8 * i));
        }
        c.bytes += block;
        // The block must be appended before its links can be written; 0 ends the chain in both
        // directions.
        c.Put16(c.BlockAt(b), b < blocks ? static_cast<uint16_t>(b + 1) : 0);
        c.Put16(c.BlockAt(b) + 2, static_cast<uint16_t>(b - 1));
    }
    // By now key is the total number of records, stored little-endian unlike the keys.
    for (int i = 0; i < 4; ++i)
        c.bytes[0x06 + static_cast<size_t>(i)] = static_cast<char>(key >> (8 * i));
    c.Put16(0x0C, blocks);
    c.Put16(0x10, blocks);
    return c;
}

} // namespace tabwell::test
