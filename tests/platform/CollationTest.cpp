#include "platform/Collation.h"

#include <gtest/gtest.h>

#include <string>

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
        {" ", "0"},             // blanks and punctuation before digits
        {"-", "9"},
        {"9", "A"},             // digits before letters
        {"a", "B"},             // letters by base letter, not by code
        {"A", "b"},
        {"a", "A"},             // then lower before upper
        {"a", "ä"},             // the plain letter before its accented forms
        {"A", "ä"},             // accents decide before case
        {"Äpfel", "Apfelz"},    // base letters decide before accents
        {"Mueller", "Müller"},
        {"Müller", "Mullerei"},
        {"ss", "ß"},            // ß counts as ss, then as its own accent
        {"ß", "st"},
        {"Ähre", "Zebra"},      // Ä is an A, not a letter after z
        {"Ähre", "Ahrens"},
        {"é", "f"},
        {"ab", "abc"},          // shorter first
        {"", " "},
        {"z", "Ω"},             // other scripts after Latin letters
        {"а", "Б"},             // Cyrillic by letter, case folded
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
    EXPECT_EQ(CompareInternational("Straße", "STRASSE", true), CompareInternational("straße", "strasse", true));
    EXPECT_LT(CompareInternational("MULLER", "müller", true), 0);
    EXPECT_LT(CompareInternational("Apfel", "apfelbaum", true), 0);
    EXPECT_NE(CompareInternational("a", "A", false), 0);
}
