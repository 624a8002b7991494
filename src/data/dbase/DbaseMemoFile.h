#pragma once

#include "data/ByteView.h"

#include <cstddef>
#include <cstdint>
#include <string>

namespace tabwell::data::dbase {

// The three layouts of memo files.
enum class MemoFormat
{
    Dbase3, // .DBT of a dBASE III table (version 0x83): 512-byte blocks, text ends at 0x1A
    Dbase4, // .DBT of dBASE IV, 5 and 7: block size in the header, each memo with a length
    FoxPro, // .FPT: big-endian header and block headers, block size in the header
};

// One memo as it lies in the memo file.
struct MemoData
{
    const uint8_t* data = nullptr;
    size_t size = 0;
    bool text = true; // FoxPro marks pictures and OLE objects as not text
};

// A memo file over bytes handed to it. Every block pointer and length is checked against the file.
class DbaseMemoFile
{
public:
    // Raises FormatError when the header cannot be used.
    DbaseMemoFile(ByteView bytes, MemoFormat format);

    // The memo that starts at the given block (block 0 is the header and holds none). Raises FormatError
    // naming the memo file when the block or the length reaches outside the file.
    MemoData Read(uint64_t block) const;

    const std::string& Name() const { return m_bytes.Name(); }
    MemoFormat Format() const { return m_format; }
    uint32_t BlockSize() const { return m_blockSize; }

private:
    MemoData ReadUpToEndMark(uint64_t offset) const;

    ByteView m_bytes;
    MemoFormat m_format;
    uint32_t m_blockSize = 512;
};

} // namespace tabwell::data::dbase
