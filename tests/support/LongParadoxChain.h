#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

namespace tabwell::test {

// A Paradox table of many blocks, built in memory from the keyed.db fixture: every block is a copy of its
// first block, linked in file order, and the records are numbered 1, 2, 3 ... in the Nr field.
struct LongChain
{
    std::string bytes;
    size_t headerSize = 0;
    size_t blockSize = 0;
    size_t recordSize = 0;
    uint32_t perBlock = 0;

    size_t BlockAt(uint16_t number) const { return headerSize + (number - 1u) * blockSize; }
    void Put16(size_t offset, uint16_t v)
    {
        bytes[offset] = static_cast<char>(v & 0xFF);
        bytes[offset + 1] = static_cast<char>(v >> 8);
    }
};

LongChain MakeLongChain(uint16_t blocks);

} // namespace tabwell::test
