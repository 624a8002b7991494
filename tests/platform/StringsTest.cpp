/*
 * Checks the string helpers against literal results, with tables of cases where one rule has many
 * edges. The expectations settle what happens at the borders: empty text, counts past the end,
 * letters outside ASCII and broken UTF-8. No test shares state with another, so each can be run
 * alone.
 */
#include "platform/Strings.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

using namespace tabwell::platform;

TEST(Strings, AddPathSeparator)
{
    EXPECT_EQ(AddPathSeparator(""), "/");
    EXPECT_EQ(AddPathSeparator("/data"), "/data/");
    EXPECT_EQ(AddPathSeparator("/data/"), "/data/");
    // The second argument caps the length: a text that already fills it comes back without a
    // separator.
    EXPECT_EQ(AddPathSeparator("/abc", 4), "/abc");
    EXPECT_EQ(AddPathSeparator("/äb", 3), "/äb");
}

TEST(Strings, TrimOnlyBlanks)
{
    EXPECT_EQ(TrimLeftBlanks("  a b  "), "a b  ");
    EXPECT_EQ(TrimBlanks("  a b  "), "a b");
    EXPECT_EQ(TrimBlanks("\ta\t"), "\ta\t");
    EXPECT_EQ(TrimBlanks("    "), "");
    EXPECT_EQ(TrimLeftBlanks(""), "");
}

TEST(Strings, GetPiece)
{
    struct Case
    {
        const char* text;
        int n;
        const char* piece;
    };
    // Pieces count from 1 and empty ones count too, so in ";;x" the x is piece 3. Zero and numbers
    // past the last piece give an empty text.
    const Case cases[] = {
        {"A;B;C", 1, "A"}, {"A;B;C", 2, "B"}, {"A;B;C", 3, "C"}, {"A;B;C", 4, ""},
        {"A;B;C", 0, ""},  {"a;", 2, ""},     {"", 1, ""},       {";;x", 3, "x"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(GetPiece(c.text, c.n), c.piece) << c.text << " " << c.n;
}

TEST(Strings, AsciiCase)
{
    EXPECT_EQ(UpperAscii("abz-äÄ"), "ABZ-äÄ");
    EXPECT_TRUE(EqualsIgnoreAsciiCase("Settings", "SETTINGS"));
    EXPECT_FALSE(EqualsIgnoreAsciiCase("ä", "Ä"));
    EXPECT_FALSE(EqualsIgnoreAsciiCase("ab", "abc"));
}

TEST(Strings, Utf8Characters)
{
    // Characters are counted, not bytes: ü and ß take two bytes each, so these 5 characters fill 7
    // bytes.
    EXPECT_EQ(Utf8Length("Grüße"), 5u);
    EXPECT_EQ(Utf8Left("Grüße", 3), "Grü");
    EXPECT_EQ(Utf8Left("Grüße", 9), "Grüße");
    EXPECT_EQ(Utf8Left("€x", 1), "€");
    EXPECT_EQ(Utf8Left("abc", 0), "");
}

// Well-formed sequences of one to four bytes give their code point; a byte that starts none gives U+FFFD and
// the next read starts at the byte after it.
TEST(Strings, NextCodePointOfWellFormedAndBrokenUtf8)
{
    struct Case
    {
        const char* what;
        std::string text;
        std::vector<uint32_t> points;
    };
    // A hex escape takes in every hex digit after it, so "\x80" must be a literal apart from "b".
    const Case cases[] = {
        {"one to four bytes", "a\xC3\xA4\xE2\x82\xAC\xF0\x9F\x98\x80", {'a', 0xE4, 0x20AC, 0x1F600}},
        {"lone trail byte",
         "\x80"
         "b",
         {0xFFFD, 'b'}},
        {"overlong two-byte form", "\xC0\xAF", {0xFFFD, 0xFFFD}},
        {"surrogate", "\xED\xA0\x80", {0xFFFD, 0xFFFD, 0xFFFD}},
        {"above U+10FFFF", "\xF4\x90\x80\x80", {0xFFFD, 0xFFFD, 0xFFFD, 0xFFFD}},
        {"cut at the end", "x\xE2\x82", {'x', 0xFFFD, 0xFFFD}},
        {"trail byte missing before ASCII",
         "\xC3"
         "z",
         {0xFFFD, 'z'}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        std::vector<uint32_t> points;
        // The loop has no step of its own: NextCodePoint moves pos, and has to do so even on a
        // broken byte for the loop to end.
        for (size_t pos = 0; pos < c.text.size();)
            points.push_back(NextCodePoint(c.text, pos));
        EXPECT_EQ(points, c.points);
    }
}
