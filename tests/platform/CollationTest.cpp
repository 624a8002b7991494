#include "platform/Collation.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

using namespace tabwell::platform;

TEST(Collation, BinaryIsUnsignedBytesShorterPrefixFirst)
{
    EXPECT_LT(CompareBinary("ABC", "ABD"), 0);
    EXPECT_LT(CompareBinary("AB", "ABC"), 0);
    EXPECT_GT(CompareBinary("a", "B"), 0);
    EXPECT_GT(CompareBinary("\xB1", "z"), 0);
    EXPECT_EQ(CompareBinary("", ""), 0);
    EXPECT_LT(CompareBinary("", "a"), 0);
}

TEST(Collation, InternationalOrder)
{
    // Each row: a sorts strictly before b.
    struct Case
    {
        const char* a;
        const char* b;
    };
    const Case cases[] = {
        {" ", "0"}, // blanks and punctuation before digits
        {"-", "9"},
        {"9", "A"}, // digits before letters
        {"a", "B"}, // letters by base letter, not by code
        {"A", "b"},
        {"a", "A"},          // then lower before upper
        {"a", "ä"},          // the plain letter before its accented forms
        {"A", "ä"},          // accents decide before case
        {"Äpfel", "Apfelz"}, // base letters decide before accents
        {"Mueller", "Müller"},
        {"Müller", "Mullerei"},
        {"ss", "ß"}, // ß counts as ss, then as its own accent
        {"ß", "st"},
        {"Ähre", "Zebra"}, // Ä is an A, not a letter after z
        {"Ähre", "Ahrens"},
        {"é", "f"},
        {"ab", "abc"}, // shorter first
        {"", " "},
        {"z", "Ω"}, // other scripts after Latin letters
        {"а", "Б"}, // Cyrillic by letter, case folded
    };
    for (const Case& c : cases) {
        EXPECT_LT(CompareInternational(c.a, c.b, false), 0) << c.a << " < " << c.b;
        EXPECT_GT(CompareInternational(c.b, c.a, false), 0) << c.b << " > " << c.a;
    }
    EXPECT_EQ(CompareInternational("Müller", "Müller", false), 0);
}

TEST(Collation, CaseInsensitiveTiesOnlyOnCase)
{
    EXPECT_EQ(CompareInternational("MÜLLER", "müller", true), 0);
    EXPECT_EQ(CompareInternational("Straße", "STRASSE", true),
              CompareInternational("straße", "strasse", true));
    EXPECT_LT(CompareInternational("MULLER", "müller", true), 0);
    EXPECT_LT(CompareInternational("Apfel", "apfelbaum", true), 0);
    EXPECT_NE(CompareInternational("a", "A", false), 0);
}

// Wherever the prefixes of two texts differ, they order the texts as the full comparison does: checked on
// every pair of a set that holds the kinds of character each level sees, texts longer than the prefix and
// texts that differ only after it.
TEST(Collation, InternationalPrefixAgreesWithTheOrder)
{
    const std::vector<std::string> texts = {
        "",
        " ",
        "-",
        "0",
        "9",
        "A",
        "a",
        "ä",
        "Ä",
        "ab",
        "abc",
        "Äpfel",
        "Apfelz",
        "Mueller",
        "Müller",
        "Mullerei",
        "ss",
        "ß",
        "st",
        "×",
        "÷",
        "z",
        "Ω",
        "а",
        "Б",
        "zΩ",
        "zΩa",
        "zz",
        "Müller, Hans-Jürgen",
        "Müller, Hans-Jürgen Z",
        "Müller, Hans-Jürgeo",
        "Müller, Hans-Jürgen \xff",
        "Schmidt, Anna",
        "Schmidt, Anna-Lena",
        "1234567890123456",
        "12345678901234567",
        "0,5",
        "0.5",
        "\xC3",
        "a\xC3",
        "Æther",
        "Aether",
        "Œuvre",
    };
    int decided = 0;
    for (const std::string& a : texts) {
        for (const std::string& b : texts) {
            uint64_t ah = 0, al = 0, bh = 0, bl = 0;
            InternationalPrefix(a, ah, al);
            InternationalPrefix(b, bh, bl);
            if (ah == bh && al == bl)
                continue;
            const int byPrefix = (ah != bh ? ah < bh : al < bl) ? -1 : 1;
            EXPECT_EQ(byPrefix, CompareInternational(a, b, false) < 0 ? -1 : 1) << a << " / " << b;
            EXPECT_EQ(byPrefix, CompareInternational(a, b, true) < 0 ? -1 : 1) << a << " / " << b;
            ++decided;
        }
    }
    EXPECT_GT(decided, static_cast<int>(texts.size() * texts.size() / 2));
}
