/*
 * Computes SHA-1 digests and escapes control bytes, so that test output can be compared as plain
 * text. The two functions are independent and keep no state between calls.
 */
#include "support/ReferenceDump.h"

#include <cstdint>
#include <cstdio>

namespace tabwell::test {

std::string Sha1Hex(const std::string& data)
{
    uint32_t h[5] = {0x67452301, 0xEFCDAB89, 0x98BADCFE, 0x10325476, 0xC3D2E1F0};
    std::string m = data;
    // Taken from data, not m, because the length field counts the message without its padding.
    uint64_t bits = static_cast<uint64_t>(data.size()) * 8;
    m += '\x80';
    // Stops 8 bytes short of a 64-byte block, leaving room for the big-endian bit length. Three
    // input bytes become 4 with the marker, 56 with zeros and 64 with the length; 56 input bytes
    // no longer fit one block and grow to 128.
    while (m.size() % 64 != 56)
        m += '\0';
    for (int i = 7; i >= 0; --i)
        m += static_cast<char>((bits >> (8 * i)) & 0xFF);
    auto rol = [](uint32_t x, int n) { return (x << n) | (x >> (32 - n)); };
    for (size_t chunk = 0; chunk < m.size(); chunk += 64) {
        uint32_t w[80];
        for (int i = 0; i < 16; ++i) {
            w[i] = 0;
            // Without the cast to uint8_t, a byte from 0x80 up could sign-extend and overwrite the
            // higher bits already in w[i].
            for (int k = 0; k < 4; ++k)
                w[i] = (w[i] << 8) | static_cast<uint8_t>(m[chunk + static_cast<size_t>(4 * i + k)]);
        }
        for (int i = 16; i < 80; ++i)
            w[i] = rol(w[i - 3] ^ w[i - 8] ^ w[i - 14] ^ w[i - 16], 1);
        uint32_t a = h[0], b = h[1], c = h[2], d = h[3], e = h[4];
        for (int i = 0; i < 80; ++i) {
            uint32_t f, k;
            if (i < 20) {
                f = (b & c) | (~b & d);
                k = 0x5A827999;
            } else if (i < 40) {
                f = b ^ c ^ d;
                k = 0x6ED9EBA1;
            } else if (i < 60) {
                f = (b & c) | (b & d) | (c & d);
                k = 0x8F1BBCDC;
            } else {
                f = b ^ c ^ d;
                k = 0xCA62C1D6;
            }
            uint32_t t = rol(a, 5) + f + e + k + w[i];
            e = d;
            d = c;
            c = rol(b, 30);
            b = a;
            a = t;
        }
        h[0] += a;
        h[1] += b;
        h[2] += c;
        h[3] += d;
        h[4] += e;
    }
    // Five words of eight digits and the terminating null.
    char out[41];
    std::snprintf(out, sizeof out, "%08x%08x%08x%08x%08x", h[0], h[1], h[2], h[3], h[4]);
    return out;
}

std::string DumpEscape(const std::string& utf8)
{
    std::string out;
    // Unsigned, so that UTF-8 bytes from 0x80 up do not turn negative and pass the c < 0x20 test;
    // they are copied unchanged.
    for (unsigned char c : utf8) {
        if (c == '\\')
            out += "\\\\";
        else if (c == '\t')
            out += "\\t";
        else if (c == '\n')
            out += "\\n";
        else if (c == '\r')
            out += "\\r";
        else if (c < 0x20 || c == 0x7F) {
            char buf[8];
            std::snprintf(buf, sizeof buf, "\\x%02X", c);
            out += buf;
        } else
            out += static_cast<char>(c);
    }
    return out;
}

} // namespace tabwell::test
