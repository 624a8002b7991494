#include "migrate/CodePageDetection.h"

#include "data/Value.h"
#include "platform/CodePage.h"
#include "support/TestPaths.h"

#include <gtest/gtest.h>

#include <string>

using namespace tabwell;
using migrate::CodePageSource;

namespace {

struct DetectCase
{
    const char* file;
    int codePage;  // what the header-less table must be read in
    int alsoRight; // a code page that reads the same letters (0: none)
    CodePageSource source;
    const char* firstName; // the first record's NAME as the writer stored it
};

const DetectCase kCases[] = {
    // cp437 and cp850 read these letters the same; the detector knows neither, so the default stays.
    {"cp437", 437, 850, CodePageSource::Default, "Müller und Söhne, Bäckerei"},
    {"cp850", 437, 850, CodePageSource::Default, "Crème brûlée à la française"},
    {"cp852", 852, 0, CodePageSource::Detected, "Příliš žluťoučký kůň úpěl ďábelské ódy"},
    {"cp866", 866, 0, CodePageSource::Detected, "Съешь же ещё этих мягких французских булок"},
    {"cp1251", 1251, 0, CodePageSource::Detected, "Съешь же ещё этих мягких французских булок"},
    {"cp1252", 1252, 0, CodePageSource::Detected, "Crème brûlée à la française"},
    {"cp874", 874, 0, CodePageSource::Detected, "สวัสดีครับ ยินดีต้อนรับ"},
    {"cp950", 950, 0, CodePageSource::Detected, "中華民國台灣省政府"},
    {"cp932", 932, 0, CodePageSource::Detected, "東京都渋谷区の事務所"},
    {"utf8", 65001, 0, CodePageSource::Detected, "Grüße aus Köln und Zürich"},
    {"ascii", 437, 0, CodePageSource::Default, "Plain text only"},
    // One accented letter says too little: read as 437, the é of 1252 is a Θ, as the default gives it.
    {"short", 437, 0, CodePageSource::Default, "Caf\xCE\x98"},
};

std::string Path(const std::string& name)
{
    return test::FixturePath("dbase/detect/" + name + ".dbf").string();
}

std::string FirstName(data::TableSource& source)
{
    data::Value value;
    source.Read(source.Record(0), 0, value);
    return value.text;
}

} // namespace

TEST(CodePageDetection, UnmarkedTablesAreReadInTheCodePageTheirTextTells)
{
    for (const DetectCase& c : kCases) {
        SCOPED_TRACE(c.file);
        migrate::CodePageDecision decision;
        auto source = migrate::OpenDecided(Path(c.file), {}, 0, false, decision);
        EXPECT_TRUE(decision.codePage == c.codePage || (c.alsoRight != 0 && decision.codePage == c.alsoRight))
            << decision.codePage;
        EXPECT_EQ(decision.source, c.source);
        EXPECT_EQ(source->Info().codePage, decision.codePage);
        EXPECT_EQ(FirstName(*source), c.firstName);
    }
}

TEST(CodePageDetection, AGivenCodePageServesUnmarkedTablesOrWinsWhenAlways)
{
    migrate::CodePageDecision decision;
    // Given for the unmarked: it replaces detection.
    auto source = migrate::OpenDecided(Path("cp866"), {}, 1251, false, decision);
    EXPECT_EQ(decision.codePage, 1251);
    EXPECT_EQ(decision.source, CodePageSource::Given);
    // A header's code page stays unless the given one always wins.
    const std::string marked = test::FixturePath("dbase/vfp1252.dbf").string();
    source = migrate::OpenDecided(marked, {}, 866, false, decision);
    EXPECT_EQ(decision.codePage, 1252);
    EXPECT_EQ(decision.source, CodePageSource::Header);
    source = migrate::OpenDecided(marked, {}, 866, true, decision);
    EXPECT_EQ(decision.codePage, 866);
    EXPECT_EQ(decision.source, CodePageSource::Given);
    EXPECT_EQ(source->Info().codePage, 866);
}

TEST(CodePageDetection, SampleHoldsTheStoredBytesOfNamesTextsAndMemos)
{
    // db3memo.dbf: a dBASE III table with memos; the sample gives back the bytes its files store.
    auto source = data::OpenTableSource(test::FixturePath("dbase/db3memo.dbf").string());
    const std::string sample = migrate::SampleTextBytes(*source);
    const std::string table = test::ReadFileBytes(test::FixturePath("dbase/db3memo.dbf"));
    const std::string memos = test::ReadFileBytes(test::FixturePath("dbase/db3memo.dbt"));
    ASSERT_FALSE(sample.empty());
    size_t start = 0;
    while (start < sample.size()) {
        const size_t end = sample.find('\n', start);
        const std::string piece = sample.substr(start, end - start);
        EXPECT_TRUE(table.find(piece) != std::string::npos || memos.find(piece) != std::string::npos)
            << piece;
        start = end + 1;
    }
}

TEST(CodePageDetection, PlausibilityRejectsControlsOtherScriptsAndAccentSoup)
{
    struct Row
    {
        const char* text;
        bool plausible;
    };
    const Row rows[] = {
        {"Müller, Bäckerei in Köln", true},
        {"Съешь же ещё этих мягких булок", true},
        {"Caf\xE2\x80\x9A"
         "s und Th\xE2\x80\x9A"
         "e",
         false}, // 850's é read in 1252: a low quote in words
        {"\xC3\x85\xC3\x89\xC3\xA6\xC3\x86 \xC3\xB4\xC3\xB6",
         false}, // Cyrillic read in 850: words of accents
        {"abc\x01"
         "def",
         false},                                             // a control character
        {"text \xEF\xBF\xBD here", false},                   // a byte the code page does not define
        {"\xE2\x95\x94\xE2\x95\x90\xE2\x95\x97 box", false}, // box drawing
        {"Zürich Москва Αθήνα", false},                      // three scripts at once
    };
    for (const Row& row : rows) {
        size_t evidence = 0;
        EXPECT_EQ(migrate::PlausibleText(row.text, evidence), row.plausible) << row.text;
    }
}
