#include "platform/Strings.h"

#include <gtest/gtest.h>

using namespace tabwell::platform;

TEST(Strings, AddPathSeparator)
{
    EXPECT_EQ(AddPathSeparator(""), "/");
    EXPECT_EQ(AddPathSeparator("/data"), "/data/");
    EXPECT_EQ(AddPathSeparator("/data/"), "/data/");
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
    EXPECT_EQ(Utf8Length("Grüße"), 5u);
    EXPECT_EQ(Utf8Left("Grüße", 3), "Grü");
    EXPECT_EQ(Utf8Left("Grüße", 9), "Grüße");
    EXPECT_EQ(Utf8Left("€x", 1), "€");
    EXPECT_EQ(Utf8Left("abc", 0), "");
}
