#pragma once

#include "data/ByteView.h"
#include "data/paradox/Scrambler.h"

#include <cstdint>
#include <optional>
#include <string>

namespace tabwell::data::paradox {

// The .MB file of a table: blobs of memo, binary, formatted memo, OLE and graphic fields, reached through
// the 10-byte pointer at the end of the field. Single blobs own a block (type 2); small ones share a
// suballocated block (type 3) through its table of 64 entries.
class BlobFile
{
public:
    BlobFile(ByteView file, std::optional<Scrambler> scrambler);

    // Appends at most maxBytes bytes of the blob the pointer names (offset/index word and length) to out;
    // raises FormatError when the pointer does not lead to a blob of that length inside the file.
    void Read(uint32_t offsetAndIndex, uint32_t length, size_t maxBytes, std::string& out) const;

    const std::string& Name() const { return m_file.Name(); }

private:
    void Append(uint64_t offset, uint64_t length, std::string& out) const;

    ByteView m_file;
    std::optional<Scrambler> m_scrambler;
};

} // namespace tabwell::data::paradox
