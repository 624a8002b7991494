#include "data/dbase/DbaseMemoFile.h"

#include "data/dbase/DbaseMessages.h"
#include "platform/Error.h"

#include <cstring>

namespace tabwell::data::dbase {

namespace {
uint32_t ReadBigEndian32(const uint8_t* p)
{
    return (uint32_t{p[0]} << 24) | (uint32_t{p[1]} << 16) | (uint32_t{p[2]} << 8) | uint32_t{p[3]};
}
uint32_t ReadLittleEndian32(const uint8_t* p)
{
    return uint32_t{p[0]} | (uint32_t{p[1]} << 8) | (uint32_t{p[2]} << 16) | (uint32_t{p[3]} << 24);
}
constexpr uint8_t kDbase4Signature[4] = {0xFF, 0xFF, 0x08, 0x00};
} // namespace

DbaseMemoFile::DbaseMemoFile(FileBytes bytes, MemoFormat format) : m_bytes(std::move(bytes)), m_format(format)
{
    switch (m_format) {
    case MemoFormat::Dbase3:
        // The header holds only the next free block; blocks are always 512 bytes.
        if (m_bytes.size < 4)
            throw FormatError(m_bytes.name, 0, messages::MemoFileTooShort());
        m_blockSize = 512;
        break;
    case MemoFormat::Dbase4: {
        // Offset 20: u16 LE block length (SET BLOCKSIZE); files with 0 there use 512.
        if (m_bytes.size < 22)
            throw FormatError(m_bytes.name, 0, messages::MemoFileTooShort());
        uint32_t size = uint32_t{m_bytes.data[20]} | (uint32_t{m_bytes.data[21]} << 8);
        m_blockSize = size == 0 ? 512 : size;
        if (m_blockSize < 8)
            throw FormatError(m_bytes.name, 20, messages::BadMemoBlockSize(m_blockSize));
        break;
    }
    case MemoFormat::FoxPro: {
        // Offset 6: u16 BE block size.
        if (m_bytes.size < 8)
            throw FormatError(m_bytes.name, 0, messages::MemoFileTooShort());
        m_blockSize = (uint32_t{m_bytes.data[6]} << 8) | uint32_t{m_bytes.data[7]};
        if (m_blockSize == 0)
            throw FormatError(m_bytes.name, 6, messages::BadMemoBlockSize(0));
        break;
    }
    }
}

MemoData DbaseMemoFile::ReadUpToEndMark(uint64_t offset) const
{
    // dBASE III memos have no length: the text runs to the first 0x1A, or to the end of a file that lost it.
    const uint8_t* start = m_bytes.data + offset;
    size_t available = m_bytes.size - static_cast<size_t>(offset);
    const void* mark = std::memchr(start, 0x1A, available);
    size_t length = mark ? static_cast<size_t>(static_cast<const uint8_t*>(mark) - start) : available;
    return {start, length, true};
}

MemoData DbaseMemoFile::Read(uint64_t block) const
{
    if (block == 0)
        throw FormatError(m_bytes.name, 0, messages::BadMemoPointer());
    uint64_t offset = block * m_blockSize;
    if (offset >= m_bytes.size || block > (uint64_t{1} << 40))
        throw FormatError(m_bytes.name, offset, messages::MemoBlockOutside(block));
    const uint8_t* p = m_bytes.data + offset;
    uint64_t available = m_bytes.size - offset;
    switch (m_format) {
    case MemoFormat::Dbase3:
        return ReadUpToEndMark(offset);
    case MemoFormat::Dbase4: {
        // FF FF 08 00, then u32 LE length counting these 8 bytes. A block without the mark was written the
        // dBASE III way by some programs.
        if (available < 8 || std::memcmp(p, kDbase4Signature, 4) != 0)
            return ReadUpToEndMark(offset);
        uint32_t length = ReadLittleEndian32(p + 4);
        if (length < 8 || length > available)
            throw FormatError(m_bytes.name, offset + 4, messages::MemoLengthOutside(length));
        return {p + 8, length - 8u, true};
    }
    case MemoFormat::FoxPro: {
        // u32 BE type (0 picture, 1 text, 2 object), u32 BE length of the data alone.
        if (available < 8)
            throw FormatError(m_bytes.name, offset, messages::MemoLengthOutside(0));
        uint32_t type = ReadBigEndian32(p);
        uint32_t length = ReadBigEndian32(p + 4);
        if (length > available - 8)
            throw FormatError(m_bytes.name, offset + 4, messages::MemoLengthOutside(length));
        return {p + 8, length, type == 1};
    }
    }
    return {};
}

} // namespace tabwell::data::dbase
