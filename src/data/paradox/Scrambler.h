#pragma once

#include <cstddef>
#include <cstdint>
#include <string_view>

namespace tabwell::data::paradox {

// The scrambling of password-protected tables. The key stored in the table header is a checksum of the
// password; a reader only unscrambles after the user's password has produced that same checksum.
class Scrambler
{
public:
    static constexpr size_t kChunkSize = 256;

    explicit Scrambler(uint32_t key) : m_key(key) {}
    uint32_t Key() const { return m_key; }

    // The checksum of a password (in the table's code page) as the header stores it; 0 for the empty one.
    static uint32_t PasswordChecksum(std::string_view password);

    // Unscrambles one 256-byte chunk of data block `blockNumber` (1-based); `chunkIndex` counts the chunks
    // within the block. `in` and `out` may be the same buffer.
    void DecodeBlockChunk(const uint8_t* in, uint8_t* out, uint32_t blockNumber, uint32_t chunkIndex) const;
    // Unscrambles one 256-byte chunk of the blob file (chunks aligned at multiples of 256 in the file).
    void DecodeBlobChunk(const uint8_t* in, uint8_t* out) const;

private:
    uint32_t m_key;
};

} // namespace tabwell::data::paradox
