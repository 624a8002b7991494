#include "platform/CodePage.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <utility>
#include <vector>

using tabwell::platform::CodePage;

namespace {

std::string Decode(int number, const std::string& bytes)
{
    const CodePage* page = CodePage::Find(number);
    EXPECT_NE(page, nullptr) << number;
    return page != nullptr ? page->ToUtf8(bytes) : std::string();
}

} // namespace

TEST(CodePage, DecodesKnownBytes)
{
    struct Case
    {
        int page;
        std::string bytes;
        std::string utf8;
    };
    const Case cases[] = {
        {437, "M\x81nchen", "München"},
        {437, "\xE1\x9A", "ßÜ"},
        {850, "\xD5", "ı"},
        {850, "\x8E\x99", "ÄÖ"},
        {1252, "\x80", "€"},
        {1252,
         "Gr\xFC\xDF"
         "e",
         "Grüße"},
        {1252, "\x81", "\xEF\xBF\xBD"},
        {866, "\x8F\xE0\xA8\xA2\xA5\xE2", "Привет"},
        {1251, "\xCF\xF0\xE8", "При"},
        {852, "\xA5", "ą"},
        {1250, "\xB9", "ą"},
        {10000, "\x8A", "ä"},
        {1051, "\xCC", "ä"},
        {864, "%", "٪"},
        {936, "\xC4\xE3\xBA\xC3", "你好"},
        {936, "a\x80z", "a€z"},
        {950, "\xA4\xA4", "中"},
        {932, "\x82\xA0\xB1", "あｱ"},
        {949, "\xB0\xA1", "가"},
        {936, "\xC4", "\xEF\xBF\xBD"},
        {936,
         "\xC4"
         "1",
         "\xEF\xBF\xBD"
         "1"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(Decode(c.page, c.bytes), c.utf8) << c.page << " " << c.utf8;
}

TEST(CodePage, AppendsToTheCallersBuffer)
{
    std::string out = "x:";
    const uint8_t bytes[] = {0x81, 'a', 0x00, 0x84};
    CodePage::Default().AppendUtf8(bytes, sizeof bytes, out);
    EXPECT_EQ(out, std::string("x:üa\0ä", 8));
    EXPECT_EQ(CodePage::Default().Number(), 437);
}

// Texts of every length up to 40 bytes, with the non-ASCII bytes at every position a word of eight can have
// them, decode to what their bytes decode to one by one; the text is written in place after what the
// buffer already holds, and nothing past its end is part of it.
TEST(CodePage, MixedTextsDecodeAsTheirBytesDoOneByOne)
{
    for (int number : {437, 850, 1252, 866, 1051}) {
        const CodePage& page = *CodePage::Find(number);
        uint32_t seed = 12345;
        for (size_t length = 0; length <= 40; ++length) {
            for (int round = 0; round < 20; ++round) {
                std::string bytes;
                std::string expected;
                for (size_t i = 0; i < length; ++i) {
                    seed = seed * 1103515245u + 12345u;
                    // Mostly ASCII letters, now and then a byte of the upper half.
                    const auto b = static_cast<char>((seed >> 16) % 5 == 0 ? 0x80 + (seed >> 8) % 128
                                                                           : 'a' + (seed >> 8) % 26);
                    bytes += b;
                    expected += page.ToUtf8(std::string(1, b));
                }
                SCOPED_TRACE(std::to_string(number) + " " + std::to_string(length));
                EXPECT_EQ(page.ToUtf8(bytes), expected);
                std::string buffer(3 + CodePage::Utf8Room(length), '#');
                const auto* data = reinterpret_cast<const uint8_t*>(bytes.data());
                char* end = page.PutUtf8(data, bytes.size(), buffer.data() + 3);
                EXPECT_EQ(buffer.substr(0, 3), "###");
                EXPECT_EQ(std::string(buffer.data() + 3, end), expected);
            }
        }
    }
}

TEST(CodePage, UnknownNumberIsNotFound)
{
    EXPECT_EQ(CodePage::Find(0), nullptr);
    EXPECT_EQ(CodePage::Find(1200), nullptr);
    EXPECT_EQ(CodePage::Find(65000), nullptr);
}

// UTF-8 (65001): well-formed text comes out as it is; every byte that starts no well-formed sequence
// becomes U+FFFD on its own, so nothing that is not UTF-8 passes and the damage shows where it is.
TEST(CodePage, Utf8IsCopiedAndEveryBrokenByteReplaced)
{
    const std::string bad = "\xEF\xBF\xBD";
    struct Case
    {
        const char* what;
        std::string bytes;
        std::string utf8;
    };
    const Case cases[] = {
        {"two, three and four bytes",
         "Gr\xC3\xBC\xC3\x9F"
         "e \xE2\x82\xAC \xF0\x9F\x98\x80",
         "Grüße € 😀"},
        {"NUL and controls stay", std::string("a\0\x01", 3), std::string("a\0\x01", 3)},
        {"stray continuation byte", "a\x80z", "a" + bad + "z"},
        {"byte that never occurs", "\xFF\xFE", bad + bad},
        {"lead byte at the end", "ab\xC3", "ab" + bad},
        {"three-byte sequence cut short", "\xE2\x82", bad + bad},
        {"lead byte followed by ASCII", "\xC3(", bad + "("},
        {"overlong two-byte form", "\xC0\xAF", bad + bad},
        {"overlong three-byte form", "\xE0\x80\xAF", bad + bad + bad},
        {"surrogate", "\xED\xA0\x80", bad + bad + bad},
        {"above U+10FFFF", "\xF4\x90\x80\x80", bad + bad + bad + bad},
        {"last code point", "\xF4\x8F\xBF\xBF", "\xF4\x8F\xBF\xBF"},
        {"broken bytes after eight ASCII", "abcdefgh\x80ijklmnop\xC3\xA4", "abcdefgh" + bad + "ijklmnopä"},
    };
    const CodePage* utf8 = CodePage::Find(CodePage::kUtf8);
    ASSERT_NE(utf8, nullptr);
    EXPECT_EQ(utf8->Number(), 65001);
    for (const Case& c : cases)
        EXPECT_EQ(utf8->ToUtf8(c.bytes), c.utf8) << c.what;
}

// Texts of every length up to 40 bytes, made of well-formed and broken pieces, decode to what their pieces
// decode to one by one, written within the room Utf8Room promises (all broken bytes is the widest case).
TEST(CodePage, Utf8TextsStayWithinTheirRoom)
{
    const CodePage& page = *CodePage::Find(CodePage::kUtf8);
    const std::string bad = "\xEF\xBF\xBD";
    // None of these ends in a lead byte, so no two neighbours make a sequence of their own.
    const std::vector<std::pair<std::string, std::string>> pieces = {{"a", "a"},
                                                                     {"Z", "Z"},
                                                                     {"\xC3\xA9", "é"},
                                                                     {"\xE2\x82\xAC", "€"},
                                                                     {"\xF0\x9F\x98\x80", "😀"},
                                                                     {"\x80", bad},
                                                                     {"\xFF", bad},
                                                                     {"\xC0\xAF", bad + bad},
                                                                     {"\xED\xA0\x80", bad + bad + bad}};
    uint32_t seed = 4711;
    for (size_t length = 0; length <= 40; ++length) {
        for (int round = 0; round < 20; ++round) {
            std::string bytes;
            std::string expected;
            while (bytes.size() < length) {
                seed = seed * 1103515245u + 12345u;
                // Mostly ASCII, now and then another piece; the last round of each length is all broken.
                size_t pick = (seed >> 16) % 3 == 0 ? 2 + (seed >> 8) % (pieces.size() - 2) : (seed >> 8) % 2;
                if (round == 19)
                    pick = 6;
                if (bytes.size() + pieces[pick].first.size() > length)
                    pick = round == 19 ? 6 : 0;
                bytes += pieces[pick].first;
                expected += pieces[pick].second;
            }
            SCOPED_TRACE(std::to_string(length) + " " + std::to_string(round));
            const size_t room = CodePage::Utf8Room(bytes.size());
            std::string buffer(room + 4, '#');
            const auto* data = reinterpret_cast<const uint8_t*>(bytes.data());
            char* end = page.PutUtf8(data, bytes.size(), buffer.data());
            ASSERT_LE(static_cast<size_t>(end - buffer.data()), room);
            EXPECT_EQ(std::string(buffer.data(), end), expected);
            EXPECT_EQ(buffer.substr(room), "####");
            EXPECT_EQ(page.ToUtf8(bytes), expected);
        }
    }
}

TEST(CodePage, FromUtf8RoundTrip)
{
    struct Case
    {
        int page;
        std::string utf8;
        std::string bytes;
    };
    const Case cases[] = {
        {437, "München ±", "M\x81nchen \xF1"},
        {850, "Åı", "\x8F\xD5"},
        {1252, "€uro", "\x80uro"},
        {866, "Привет", "\x8F\xE0\xA8\xA2\xA5\xE2"},
        {936, "你好a",
         "\xC4\xE3\xBA\xC3"
         "a"},
        {932, "あｱ", "\x82\xA0\xB1"},
        {437, "Ω€", "\xEA?"},
        {1252, "\xFF", "?"},
        {65001, "Grüße 😀", "Grüße 😀"},
        {65001, "a\xC3(\x80", "a?(?"},
    };
    for (const Case& c : cases) {
        const CodePage* page = CodePage::Find(c.page);
        ASSERT_NE(page, nullptr);
        EXPECT_EQ(page->FromUtf8(c.utf8), c.bytes) << c.page << " " << c.utf8;
    }
    // Every defined byte of every single-byte page comes back as itself.
    for (int number : {437, 737, 775,  850,  852,  855,  857,  860,  861,  862,  863,  864,   865, 866,
                       869, 874, 1250, 1251, 1252, 1253, 1254, 1255, 1256, 1257, 1258, 10000, 1051}) {
        const CodePage* page = CodePage::Find(number);
        ASSERT_NE(page, nullptr) << number;
        for (int b = 1; b < 256; ++b) {
            const std::string byte(1, static_cast<char>(b));
            const std::string utf8 = page->ToUtf8(byte);
            if (utf8 != "\xEF\xBF\xBD") {
                EXPECT_EQ(page->FromUtf8(utf8), byte) << number << " byte " << b;
            }
        }
    }
}
