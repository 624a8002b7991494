#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

namespace tabwell::platform {

// A single-byte (or, for 932/936/949/950, double-byte) code page, decoded to UTF-8; 65001 is UTF-8 itself,
// checked as it is copied.
class CodePage
{
public:
    static constexpr int kUtf8 = 65001;

    // nullptr when the number is not a code page the program knows.
    static const CodePage* Find(int number);
    // The code page a reader falls back to when a table states none (437, the DOS default).
    static const CodePage& Default();

    int Number() const { return m_number; }
    // Appends the UTF-8 form of the bytes; bytes the code page leaves undefined become U+FFFD, and so does
    // every byte of a broken sequence in a UTF-8 text (a sequence cut short, a stray continuation byte, an
    // overlong form, a surrogate or a value above U+10FFFF).
    void AppendUtf8(const uint8_t* data, size_t size, std::string& out) const;
    // The same, written at p, which has room for Utf8Room(size) bytes; returns the end.
    char* PutUtf8(const uint8_t* data, size_t size, char* p) const;
    // The room PutUtf8 needs for size bytes: three UTF-8 bytes a byte at most, and one spare. A UTF-8 text
    // keeps its length, or grows to three bytes a byte where every byte is replaced.
    static constexpr size_t Utf8Room(size_t size) { return 3 * size + 1; }
    std::string ToUtf8(std::string_view bytes) const;
    // The reverse, for key texts typed by the user; characters the page lacks become '?'.
    std::string FromUtf8(std::string_view utf8) const;

    struct Impl;
    explicit CodePage(int number, const Impl* impl) : m_number(number), m_impl(impl) {}

private:
    int m_number;
    const Impl* m_impl;
};

} // namespace tabwell::platform
