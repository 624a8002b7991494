#include "data/Table.h"
#include "platform/Collation.h"
#include "platform/Error.h"
#include "support/TestPaths.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <string>
#include <vector>

namespace tabwell::data {
namespace {

// keyed.db: keyed on Nr (10, 20, ... 2000), Name "Satz <Nr>", international sort order; indexes "Name" and
// the descending, case-insensitive "byname".
std::string Keyed()
{
    return test::FixturePath("paradox/keyed.db").string();
}

std::vector<int64_t> Numbers(Table& t)
{
    std::vector<int64_t> numbers;
    for (t.First(); !t.Eof(); t.Next())
        numbers.push_back(t.FieldByName("Nr").AsInteger());
    return numbers;
}

TEST(TableFixture, RangesAndKeySearchesOnAKeyedParadoxTablesPrimaryOrder)
{
    Table t;
    t.SetTableName(Keyed());
    t.Open();
    ASSERT_EQ(t.IndexName(), "");
    ASSERT_EQ(t.IndexFieldCount(), 1);
    t.SetRangeStart();
    t.FieldByName("Nr").SetAsString("95");
    t.SetRangeEnd();
    t.FieldByName("Nr").SetAsString("130");
    t.ApplyRange();
    EXPECT_EQ(Numbers(t), (std::vector<int64_t>{100, 110, 120, 130}));
    t.CancelRange();

    t.SetKey();
    t.FieldByName("Nr").SetAsInteger(500);
    ASSERT_TRUE(t.GotoKey());
    EXPECT_EQ(t.FieldByName("Name").AsString(), "Satz 500");
    t.SetKey();
    t.FieldByName("Nr").SetAsInteger(505);
    EXPECT_FALSE(t.GotoKey());
    t.GotoNearest();
    EXPECT_EQ(t.FieldByName("Nr").AsInteger(), 510);
    t.SetKey();
    t.FieldByName("Nr").SetAsInteger(5000);
    t.GotoNearest();
    EXPECT_EQ(t.FieldByName("Nr").AsInteger(), 2000);
}

// On a secondary index the range is the slice of the index's own order whose keys lie between the bounds.
TEST(TableFixture, RangesOnSecondaryIndexesAreSlicesOfTheirOrder)
{
    struct Case
    {
        const char* index;
        const char* from;
        const char* to;
    };
    const Case cases[] = {
        {"Name", "Satz 2", "Satz 3"}, {"Name", "satz 1", "Satz 15"}, {"byname", "SATZ 3", "satz 2"}};
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.index) + " " + c.from + " .. " + c.to);
        Table t;
        t.SetTableName(Keyed());
        t.Open();
        t.SetIndexName(c.index);
        const IndexDef& def = *t.ActiveIndex();
        const std::vector<int64_t> all = Numbers(t);
        std::vector<int64_t> expected;
        for (t.First(); !t.Eof(); t.Next()) {
            const std::string name = t.FieldByName("Name").AsString();
            int fromStart = platform::CompareInternational(name, c.from, def.caseInsensitive);
            int toEnd = platform::CompareInternational(name, c.to, def.caseInsensitive);
            if (def.descending) {
                fromStart = -fromStart;
                toEnd = -toEnd;
            }
            if (fromStart >= 0 && toEnd <= 0)
                expected.push_back(t.FieldByName("Nr").AsInteger());
        }
        ASSERT_FALSE(expected.empty());
        t.SetRangeStart();
        t.FieldByName("Name").SetAsString(c.from);
        t.SetRangeEnd();
        t.FieldByName("Name").SetAsString(c.to);
        t.ApplyRange();
        EXPECT_EQ(Numbers(t), expected);
        // ... and a contiguous one.
        auto at = std::search(all.begin(), all.end(), expected.begin(), expected.end());
        EXPECT_NE(at, all.end());
    }
}

TEST(TableFixture, DbaseTwoFieldIndexRangeAndGotoCurrent)
{
    const std::string path = test::FixturePath("dbase/NDXTAB.DBF").string();
    Table t;
    t.SetTableName(path);
    t.Open();
    t.SetIndexName("ndxtab");
    t.SetRangeStart();
    t.FieldByName("CITY").SetAsString("Bonn");
    t.SetRangeEnd();
    t.FieldByName("CITY").SetAsString("Bonn");
    t.ApplyRange();
    std::vector<std::string> names;
    for (t.First(); !t.Eof(); t.Next())
        names.push_back(t.FieldByName("NAME").AsString());
    EXPECT_EQ(names, (std::vector<std::string>{"Mid", "Zeta"}));

    t.First();
    Table natural;
    natural.SetTableName(path);
    natural.Open();
    natural.GotoCurrent(t);
    EXPECT_EQ(natural.FieldByName("NAME").AsString(), "Mid");
    EXPECT_EQ(natural.RecNo(), 2);
}

// exprtab.dbf: live records "  bob" 12.2 1990-05-01, "Alice" -3.0 blank, "carl" 1000.0 1985-12-31,
// "Bob" 12.3 1990-05-01, "" blank 2001-01-01 (and one marked deleted); its .mdx tags compute their keys.
std::string ExprTab()
{
    return test::FixturePath("dbase/exprtab.dbf").string();
}

std::vector<std::string> Names(Table& t)
{
    std::vector<std::string> names;
    for (t.First(); !t.Eof(); t.Next())
        names.push_back(t.FieldByName("NAME").AsString());
    return names;
}

TEST(TableFixture, DbaseTagsOnKeyExpressionsOrderByTheComputedKey)
{
    struct Case
    {
        const char* tag;
        std::vector<std::string> names;
    };
    const Case cases[] = {
        // "", ALICE, BOB, BOB, CARL: equal keys keep the natural order.
        {"UNAME", {"", "Alice", "  bob", "Bob", "carl"}},
        // As strings: "   0.0" (a blank number) before "  -3.0" before "  12.2" ... before "1000.0".
        {"NUMDATE", {"", "Alice", "  bob", "Bob", "carl"}},
        // SUBSTR(NAME,2,3): "", " bo", "arl", "lic", "ob".
        {"MID", {"", "  bob", "carl", "Alice", "Bob"}},
        {"NONE", {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.tag);
        Table t;
        t.SetTableName(ExprTab());
        t.Open();
        t.SetIndexName(c.tag);
        EXPECT_EQ(Names(t), c.names);
        EXPECT_EQ(t.RecordCount(), static_cast<int32_t>(c.names.size()));
    }
}

TEST(TableFixture, DbaseTagsTheEngineCannotComputeAreRefusedNamingWhy)
{
    const struct
    {
        const char* tag;
        const char* named;
    } cases[] = {{"BOBS", "die FOR-Bedingung 'NAME = 'Bob''"},
                 {"SOUND", "der Schlüsselausdruck 'SOUNDEX(NAME)'"}};
    for (const auto& c : cases) {
        Table t;
        t.SetTableName(ExprTab());
        t.Open();
        try {
            t.SetIndexName(c.tag);
            ADD_FAILURE() << c.tag << " was accepted";
        } catch (const EngineError& e) {
            EXPECT_NE(std::string(e.what()).find(c.named), std::string::npos) << e.what();
        }
    }
}

// The key of a computed index is one field: key searches and ranges take its text as the key's string form,
// or the values of the fields it is computed from.
TEST(TableFixture, KeySearchesAndRangesOnAComputedKey)
{
    Table t;
    t.SetTableName(ExprTab());
    t.Open();
    t.SetIndexName("UNAME");
    ASSERT_EQ(t.IndexFieldCount(), 1);
    Field& key = t.IndexField(0);
    EXPECT_EQ(key.FieldName(), "UPPER(LTRIM(TRIM(NAME)))");
    EXPECT_EQ(t.FindField("upper(ltrim(trim(name)))"), &key);
    t.First();
    t.Next();
    EXPECT_EQ(key.AsString(), "ALICE");

    t.SetKey();
    key.SetAsString("CARL");
    ASSERT_TRUE(t.GotoKey());
    EXPECT_EQ(t.FieldByName("NAME").AsString(), "carl");
    t.SetKey();
    key.SetAsString("BO");
    t.GotoNearest();
    EXPECT_EQ(t.FieldByName("NAME").AsString(), "  bob");
    // The same search given as the field the key is computed from: " alice" becomes "ALICE".
    t.SetKey();
    t.FieldByName("NAME").SetAsString(" alice");
    ASSERT_TRUE(t.GotoKey());
    EXPECT_EQ(t.FieldByName("NAME").AsString(), "Alice");

    t.SetRangeStart();
    key.SetAsString("B");
    t.SetRangeEnd();
    key.SetAsString("BOB");
    t.ApplyRange();
    EXPECT_EQ(Names(t), (std::vector<std::string>{"  bob", "Bob"}));
    t.CancelRange();
    // An open end: only the start given.
    t.SetRangeStart();
    key.SetAsString("C");
    t.SetRangeEnd();
    t.ApplyRange();
    EXPECT_EQ(Names(t), (std::vector<std::string>{"carl"}));
}

TEST(TableFixture, ResyncReadsACopyThatWasReplacedOnDisk)
{
    test::TempDir dir;
    const auto copy = dir / "keyed.db";
    std::string bytes = test::ReadFileBytes(Keyed());
    test::WriteFileBytes(copy, bytes);
    Table t;
    t.SetTableName(copy.string());
    t.Open();
    t.SetKey();
    t.FieldByName("Nr").SetAsInteger(500);
    ASSERT_TRUE(t.GotoKey());

    // Another program changes one name and replaces the file (same size, new time).
    const auto at = bytes.find("Satz 500");
    ASSERT_NE(at, std::string::npos);
    bytes.replace(at, 8, "Satz 5X0");
    test::WriteFileBytes(dir / "keyed.tmp", bytes);
    std::filesystem::rename(dir / "keyed.tmp", copy);

    t.Resync();
    EXPECT_EQ(t.FieldByName("Nr").AsInteger(), 500);
    EXPECT_EQ(t.FieldByName("Name").AsString(), "Satz 5X0");
    EXPECT_EQ(t.RecordCount(), 200);
}

} // namespace
} // namespace tabwell::data
