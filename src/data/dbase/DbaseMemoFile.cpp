#include "data/dbase/DbaseMemoFile.h"

#include "data/dbase/DbaseMessages.h"
#include "platform/Error.h"

#include <cstring>

namespace tabwell::data::dbase {

namespace {
constexpr uint8_t kDbase4Signature[4] = {0xFF, 0xFF, 0x08, 0x00};
} // namespace

DbaseMemoFile::DbaseMemoFile(ByteView bytes, MemoFormat format) : m_bytes(std::move(bytes)), m_format(format)
{
    switch (m_format) {
    case MemoFormat::Dbase3:
        // The header holds only the next free block; blocks are always 512 bytes.
        if (m_bytes.Size() < 4)
            throw FormatError(m_bytes.Name(), 0, messages::MemoFileTooShort());
        m_blockSize = 512;
        break;
    case MemoFormat::Dbase4: {
        // Offset 20: u16 LE block length (SET BLOCKSIZE); files with 0 there use 512.
        if (m_bytes.Size() < 22)
            throw FormatError(m_bytes.Name(), 0, messages::MemoFileTooShort());
        uint32_t size = m_bytes.U16(20, messages::kMemoHeaderPart);
        m_blockSize = size == 0 ? 512 : size;
        if (m_blockSize < 8)
            throw FormatError(m_bytes.Name(), 20, messages::BadMemoBlockSize(m_blockSize));
        break;
    }
    case MemoFormat::FoxPro: {
        // Offset 6: u16 BE block size.
        if (m_bytes.Size() < 8)
            throw FormatError(m_bytes.Name(), 0, messages::MemoFileTooShort());
        m_blockSize = LoadBigU16(m_bytes.At(6, 2, messages::kMemoHeaderPart));
        if (m_blockSize == 0)
            throw FormatError(m_bytes.Name(), 6, messages::BadMemoBlockSize(0));
        break;
    }
    }
}

MemoData DbaseMemoFile::ReadUpToEndMark(uint64_t offset) const
{
    // dBASE III memos have no length: the text runs to the first 0x1A, or to the end of a file that lost it.
    const uint8_t* start = m_bytes.Data() + offset;
    size_t available = m_bytes.Size() - static_cast<size_t>(offset);
    const void* mark = std::memchr(start, 0x1A, available);
    size_t length = mark ? static_cast<size_t>(static_cast<const uint8_t*>(mark) - start) : available;
    return {start, length, true};
}

MemoData DbaseMemoFile::Read(uint64_t block) const
{
    if (block == 0)
        throw FormatError(m_bytes.Name(), 0, messages::BadMemoPointer());
    uint64_t offset = block * m_blockSize;
    if (offset >= m_bytes.Size() || block > (uint64_t{1} << 40))
        throw FormatError(m_bytes.Name(), offset, messages::MemoBlockOutside(block));
    const uint8_t* p = m_bytes.Data() + offset;
    uint64_t available = m_bytes.Size() - offset;
    switch (m_format) {
    case MemoFormat::Dbase3:
        return ReadUpToEndMark(offset);
    case MemoFormat::Dbase4: {
        // FF FF 08 00, then u32 LE length counting these 8 bytes. A block without the mark was written the
        // dBASE III way by some programs.
        if (available < 8 || std::memcmp(p, kDbase4Signature, 4) != 0)
            return ReadUpToEndMark(offset);
        uint32_t length = LoadU32(p + 4);
        if (length < 8 || length > available)
            throw FormatError(m_bytes.Name(), offset + 4, messages::MemoLengthOutside(length));
        return {p + 8, length - 8u, true};
    }
    case MemoFormat::FoxPro: {
        // u32 BE type (0 picture, 1 text, 2 object), u32 BE length of the data alone.
        if (available < 8)
            throw FormatError(m_bytes.Name(), offset, messages::MemoLengthOutside(0));
        uint32_t type = LoadBigU32(p);
        uint32_t length = LoadBigU32(p + 4);
        if (length > available - 8)
            throw FormatError(m_bytes.Name(), offset + 4, messages::MemoLengthOutside(length));
        return {p + 8, length, type == 1};
    }
    }
    return {};
}

} // namespace tabwell::data::dbase
