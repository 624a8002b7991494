#pragma once

#include "data/Bytes.h"
#include "data/TableMessages.h"
#include "platform/Error.h"

#include <cstddef>
#include <cstdint>
#include <string>

namespace tabwell::data {

// The bytes of one file with its name, read only through checked accessors: every offset and length taken
// from the file is tested against its size before a byte is touched, and a failed test raises a
// FormatError that names the file and what is wrong.
class ByteView
{
public:
    ByteView() = default;
    ByteView(const uint8_t* data, size_t size, std::string name)
        : m_data(data), m_size(size), m_name(std::move(name))
    {
    }

    const uint8_t* Data() const { return m_data; }
    size_t Size() const { return m_size; }
    const std::string& Name() const { return m_name; }
    bool Empty() const { return m_size == 0; }

    // True when [offset, offset + length) lies inside the file; 64-bit arithmetic, so no sum can wrap.
    bool Contains(uint64_t offset, uint64_t length) const
    {
        return offset <= m_size && length <= m_size - offset;
    }
    void Require(uint64_t offset, uint64_t length, const char* what) const
    {
        if (!Contains(offset, length))
            Fail(offset, tablemessages::PastEndOfFile(what));
    }
    const uint8_t* At(uint64_t offset, uint64_t length, const char* what) const
    {
        Require(offset, length, what);
        return m_data + offset;
    }
    uint8_t U8(uint64_t offset, const char* what) const { return *At(offset, 1, what); }
    uint16_t U16(uint64_t offset, const char* what) const { return LoadU16(At(offset, 2, what)); }
    uint32_t U32(uint64_t offset, const char* what) const { return LoadU32(At(offset, 4, what)); }
    uint32_t BigU32(uint64_t offset, const char* what) const { return LoadBigU32(At(offset, 4, what)); }

    [[noreturn]] void Fail(uint64_t offset, const std::string& what) const
    {
        throw FormatError(m_name, offset, what);
    }

private:
    const uint8_t* m_data = nullptr;
    size_t m_size = 0;
    std::string m_name;
};

} // namespace tabwell::data
