/*
 * Fetches the bytes of a blob from the pointer stored in a table's field. Read splits the pointer
 * into a block and an index, checks the block's type and its stored length against the pointer,
 * and only then copies data. Both block heads and data go through Append, which hides whether the
 * file is scrambled, so Read works on plain bytes throughout.
 */
#include "data/paradox/BlobFile.h"

#include "data/paradox/ParadoxMessages.h"

#include <algorithm>
#include <array>

namespace tabwell::data::paradox {

namespace {
constexpr uint64_t kBlockUnit = 4096;
constexpr uint8_t kSingleBlob = 2;
constexpr uint8_t kSuballocated = 3;
constexpr unsigned kOwnBlockIndex = 0xFF;
constexpr unsigned kSuballocatedEntries = 64;
} // namespace

BlobFile::BlobFile(ByteView file, std::optional<Scrambler> scrambler)
    : m_file(std::move(file)), m_scrambler(scrambler)
{
}

// Bytes of the file, unscrambled chunk by chunk when the table is protected.
void BlobFile::Append(uint64_t offset, uint64_t length, std::string& out) const
{
    m_file.Require(offset, length, messages::kBlobPart);
    if (!m_scrambler) {
        out.append(reinterpret_cast<const char*>(m_file.Data() + offset), length);
        return;
    }
    std::array<uint8_t, Scrambler::kChunkSize> chunk{};
    uint64_t pos = offset;
    const uint64_t end = offset + length;
    while (pos < end) {
        // Chunks are counted from the start of the file, so decoding must begin at a chunk
        // boundary even when the wanted bytes start inside one. The whole chunk has to be in the
        // file, however few of its bytes are used.
        const uint64_t chunkStart = pos - pos % Scrambler::kChunkSize;
        m_file.Require(chunkStart, Scrambler::kChunkSize, messages::kScrambledBlobPart);
        m_scrambler->DecodeBlobChunk(m_file.Data() + chunkStart, chunk.data());
        const uint64_t from = pos - chunkStart;
        const uint64_t count = std::min<uint64_t>(Scrambler::kChunkSize - from, end - pos);
        out.append(reinterpret_cast<const char*>(chunk.data() + from), count);
        pos += count;
    }
}

void BlobFile::Read(uint32_t offsetAndIndex, uint32_t length, size_t maxBytes, std::string& out) const
{
    // The low byte is the index, the rest the block's offset: 0x00012305 names entry 5 of the
    // block at 0x12300.
    const uint64_t blockOffset = offsetAndIndex & 0xFFFFFF00u;
    const unsigned index = offsetAndIndex & 0xFFu;
    if (blockOffset == 0)
        m_file.Fail(blockOffset, messages::BlobPointsAtHeader());

    std::string head;
    Append(blockOffset, 3, head);
    const auto type = static_cast<uint8_t>(head[0]);
    const uint64_t take = std::min<uint64_t>(length, maxBytes);

    if (index == kOwnBlockIndex) {
        if (type != kSingleBlob)
            m_file.Fail(blockOffset, messages::BlobBlockType(type, 2));
        head.clear();
        Append(blockOffset, 9, head);
        const uint32_t stored = LoadU32(reinterpret_cast<const uint8_t*>(head.data()) + 3);
        if (stored != length)
            m_file.Fail(blockOffset + 3, messages::BlobLengthMismatch(stored, length));
        // The head is the type, a 16-bit size in 4096-byte units and the 32-bit length; data
        // starts at byte 9. A blob of 5000 bytes needs 5009, so at least 2 units.
        const uint64_t units = LoadU16(reinterpret_cast<const uint8_t*>(head.data()) + 1);
        if (9 + static_cast<uint64_t>(length) > units * kBlockUnit)
            m_file.Fail(blockOffset + 1, messages::BlobLongerThanBlock());
        Append(blockOffset + 9, take, out);
        return;
    }

    if (index >= kSuballocatedEntries)
        m_file.Fail(blockOffset, messages::BadBlobIndex(index));
    if (type != kSuballocated)
        m_file.Fail(blockOffset, messages::BlobBlockType(type, 3));
    // The entries start at byte 12 and take 5 bytes each, so entry 5 lies at 12 + 25 = 37 in the
    // block.
    const uint64_t entryOffset = blockOffset + 12 + 5 * static_cast<uint64_t>(index);
    head.clear();
    Append(entryOffset, 5, head);
    const auto* entry = reinterpret_cast<const uint8_t*>(head.data());
    const uint64_t dataOffset = static_cast<uint64_t>(entry[0]) * 16;
    const uint64_t chunks = entry[1];
    const uint64_t lastChunk = entry[4];
    if (dataOffset == 0 || chunks == 0 || lastChunk == 0 || lastChunk > 16)
        m_file.Fail(entryOffset, messages::BlobEntryEmpty(index));
    // All chunks but the last are full: 3 chunks with 5 bytes in the last make 2 * 16 + 5 = 37.
    const uint64_t stored = (chunks - 1) * 16 + lastChunk;
    if (stored != length)
        m_file.Fail(entryOffset, messages::BlobLengthMismatch(stored, length));
    if (dataOffset + stored > kBlockUnit)
        m_file.Fail(entryOffset, messages::BlobPastBlock());
    Append(blockOffset + dataOffset, take, out);
}

} // namespace tabwell::data::paradox
