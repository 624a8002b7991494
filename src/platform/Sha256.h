#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

namespace tabwell::platform {

// SHA-256 (FIPS 180-4), fed in pieces; for the checksum lists written beside exported binary values.
class Sha256
{
public:
    Sha256();
    void Update(const void* data, size_t size);
    void Update(std::string_view bytes) { Update(bytes.data(), bytes.size()); }
    // The digest as 64 lower-case hex digits; the object is spent afterwards.
    std::string HexDigest();

private:
    void Block(const uint8_t* block);

    uint32_t m_state[8];
    uint8_t m_pending[64];
    size_t m_pendingSize = 0;
    uint64_t m_length = 0;
};

} // namespace tabwell::platform
