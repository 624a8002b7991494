/*
 * Checks which records a range keeps and where a key search lands, for ascending, descending,
 * case-insensitive and two-field indexes. A range is built in a fixed order: open the start buffer
 * and assign key fields, open the end buffer and assign again, then apply. Hand-written cases over
 * seven people pin down nulls, duplicates and unassigned fields. A random test then compares
 * ranges and nearest-key searches on 10000 records with a plain filter of a sorted list, which
 * needs no knowledge of how the table finds its bounds.
 */
#include "data/Table.h"
#include "platform/Error.h"
#include "support/MemoryTable.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <optional>
#include <random>
#include <string>
#include <vector>

namespace tabwell::data {
namespace {

using test::Date;
using test::Int;
using test::MemoryTableSource;
using test::Null;
using test::Text;

// Seven people; Id has a duplicate and a null, Name mixes case, City;Name is a two-field key.
std::unique_ptr<MemoryTableSource> People()
{
    auto s = std::make_unique<MemoryTableSource>();
    s->AddField("Id", FieldKind::Integer)
        .AddField("Name", FieldKind::String, 20)
        .AddField("Born", FieldKind::Date)
        .AddField("City", FieldKind::String, 10);
    s->AddRecord({Int(5), Text("Meier"), Date(1970, 3, 1), Text("Bonn")});
    s->AddRecord({Int(2), Text("Adler"), Date(1985, 7, 12), Text("Köln")});
    s->AddRecord({Int(9), Text("Zander"), Date(1960, 1, 30), Text("Bonn")});
    s->AddRecord({Int(2), Text("Berg"), Date(1990, 11, 5), Text("Aachen")});
    s->AddRecord({Int(7), Text("meier"), Date(1975, 5, 5), Text("Essen")});
    s->AddRecord({Null(), Text("Nobody"), Null(), Text("Bonn")});
    s->AddRecord({Int(12), Text("Otto"), Date(2001, 2, 3), Text("Köln")});
    // ById walks Nobody (null), Adler, Berg, Meier, meier, Zander, Otto. ByIdDesc reverses the
    // keys but not the duplicates: Adler still comes before Berg, as in record order, and the null
    // key goes last.
    s->AddIndex("ById", "Id")
        .AddIndex("ByIdDesc", "Id", true)
        .AddIndex("ByName", "Name")
        .AddIndex("ByNameCI", "Name", false, true)
        .AddIndex("ByBorn", "Born")
        .AddIndex("ByCityName", "City;Name")
        .AddIndex("ByCityNameDesc", "City;Name", true);
    return s;
}

// Moves the cursor and leaves it at the end, so check the current record before calling this.
std::vector<std::string> VisibleNames(Table& t)
{
    std::vector<std::string> names;
    for (t.First(); !t.Eof(); t.Next())
        names.push_back(t.FieldByName("Name").AsString());
    return names;
}

// Fills the open key buffer: an empty optional leaves that key field unassigned.
void Fill(Table& t, const std::vector<std::optional<std::string>>& texts)
{
    for (size_t i = 0; i < texts.size(); ++i) {
        // Leaving a field alone differs from assigning an empty text, which stands for the empty
        // value. As the end of a range on Id, an unassigned field runs to the last record, while
        // "" keeps just Nobody.
        if (texts[i])
            t.IndexField(static_cast<int>(i)).SetAsString(*texts[i]);
    }
}

using Key = std::vector<std::optional<std::string>>;
const std::optional<std::string> kOpen;

// Puts a range from `from` to `to` on one key field of the active index.
void ApplyFieldRange(Table& t, const std::string& field, const std::string& from, const std::string& to)
{
    // FieldByName writes into whichever buffer was opened last, so each assignment has to follow
    // its own SetRangeStart or SetRangeEnd.
    t.SetRangeStart();
    t.FieldByName(field).SetAsString(from);
    t.SetRangeEnd();
    t.FieldByName(field).SetAsString(to);
    t.ApplyRange();
}

// Start and end hold one entry for each key field of the index, in key order. The name becomes
// part of the test's name, so it must be unique and made of letters, digits or underscores.
struct RangeCase
{
    const char* name;
    const char* index;
    Key start;
    Key end;
    std::vector<std::string> expected;
};

class Ranges : public ::testing::TestWithParam<RangeCase>
{
};

TEST_P(Ranges, KeepTheRecordsBetweenStartAndEndInIndexOrder)
{
    const RangeCase& c = GetParam();
    Table t;
    t.OpenSource(People());
    t.SetIndexName(c.index);
    t.SetRangeStart();
    Fill(t, c.start);
    t.SetRangeEnd();
    Fill(t, c.end);
    t.ApplyRange();
    EXPECT_EQ(t.State(), DataSetState::Browse);
    EXPECT_TRUE(t.RangeActive());
    // The count is checked before the walks, so it has to be right without the cursor having
    // visited the records.
    EXPECT_EQ(t.RecordCount(), static_cast<int32_t>(c.expected.size()));
    // ApplyRange stands on the first record of the range.
    if (c.expected.empty())
        EXPECT_TRUE(t.Eof());
    else
        EXPECT_EQ(t.FieldByName("Name").AsString(), c.expected.front());
    EXPECT_EQ(VisibleNames(t), c.expected);
    // Backwards from the end gives the same records reversed.
    std::vector<std::string> backwards;
    for (t.Last(); !t.Bof(); t.Prior())
        backwards.push_back(t.FieldByName("Name").AsString());
    std::reverse(backwards.begin(), backwards.end());
    EXPECT_EQ(backwards, c.expected);
}

// Start and end follow index order, so a descending range runs from high to low, and 5 to 9 on
// ByIdDesc is empty. An unassigned second field covers its whole group: Bonn to Bonn keeps all
// three Bonn records. Fields compare from left to right: (Bonn, N) to (Köln, B) drops Meier, who
// lies before N, keeps meier from Essen whatever his name, and drops Otto, who lies after B. A
// text bound is no prefix match: B to N leaves out Nobody, which sorts after N.
INSTANTIATE_TEST_SUITE_P(
    Table, Ranges,
    ::testing::Values(
        RangeCase{"IntegerBetween", "ById", {"2"}, {"7"}, {"Adler", "Berg", "Meier", "meier"}},
        RangeCase{"IntegerBoundsBetweenKeys", "ById", {"3"}, {"6"}, {"Meier"}},
        RangeCase{"IntegerBoundsEqualDuplicateKey", "ById", {"2"}, {"2"}, {"Adler", "Berg"}},
        RangeCase{
            "IntegerOpenStartIncludesNull", "ById", {kOpen}, {"5"}, {"Nobody", "Adler", "Berg", "Meier"}},
        RangeCase{"IntegerOpenEnd", "ById", {"7"}, {kOpen}, {"meier", "Zander", "Otto"}},
        RangeCase{"IntegerEmptyTextIsTheEmptyValue", "ById", {""}, {"2"}, {"Nobody", "Adler", "Berg"}},
        RangeCase{"IntegerEmptyEndIsTheEmptyValue", "ById", {kOpen}, {""}, {"Nobody"}},
        RangeCase{"IntegerNoKeyInRange", "ById", {"8"}, {"8"}, {}},
        RangeCase{"IntegerStartAboveEnd", "ById", {"9"}, {"2"}, {}},
        RangeCase{"BothOpenIsEverything",
                  "ById",
                  {kOpen},
                  {kOpen},
                  {"Nobody", "Adler", "Berg", "Meier", "meier", "Zander", "Otto"}},
        RangeCase{"DescendingHighToLow", "ByIdDesc", {"9"}, {"5"}, {"Zander", "meier", "Meier"}},
        RangeCase{"DescendingLowToHighIsEmpty", "ByIdDesc", {"5"}, {"9"}, {}},
        RangeCase{"DescendingOpenStartIsTheHighest", "ByIdDesc", {kOpen}, {"7"}, {"Otto", "Zander", "meier"}},
        RangeCase{"DescendingOpenEndRunsToNull", "ByIdDesc", {"2"}, {kOpen}, {"Adler", "Berg", "Nobody"}},
        RangeCase{"StringBinaryPrefixBounds", "ByName", {"B"}, {"N"}, {"Berg", "Meier"}},
        RangeCase{"StringBinaryIsCaseSensitive", "ByName", {"Meier"}, {"Meier"}, {"Meier"}},
        RangeCase{"StringLowerCaseAfterCapitals", "ByName", {"Z"}, {kOpen}, {"Zander", "meier"}},
        RangeCase{"StringCaseInsensitive", "ByNameCI", {"meier"}, {"MEIER"}, {"Meier", "meier"}},
        RangeCase{"DateBetween", "ByBorn", {"01.01.1970"}, {"31.12.1985"}, {"Meier", "meier", "Adler"}},
        RangeCase{"DateBoundsEqualKeys", "ByBorn", {"01.03.1970"}, {"05.05.1975"}, {"Meier", "meier"}},
        RangeCase{"DateOpenStartIncludesNull", "ByBorn", {kOpen}, {"31.12.1969"}, {"Nobody", "Zander"}},
        RangeCase{"TwoFieldsFirstOnly",
                  "ByCityName",
                  {"Bonn", kOpen},
                  {"Bonn", kOpen},
                  {"Meier", "Nobody", "Zander"}},
        RangeCase{"TwoFieldsAcrossGroups",
                  "ByCityName",
                  {"Bonn", "N"},
                  {"Köln", "B"},
                  {"Nobody", "Zander", "meier", "Adler"}},
        RangeCase{"TwoFieldsWithinGroup", "ByCityName", {"Bonn", "N"}, {"Bonn", "O"}, {"Nobody"}},
        RangeCase{"TwoFieldsDescending",
                  "ByCityNameDesc",
                  {"Köln", kOpen},
                  {"Bonn", "O"},
                  {"Otto", "Adler", "meier", "Zander"}}),
    [](const ::testing::TestParamInfo<RangeCase>& p) { return std::string(p.param.name); });

TEST(TableRange, CancelKeepsTheCurrentRecordAndTheBuffersKeepTheirValues)
{
    Table t;
    t.OpenSource(People());
    t.SetIndexName("ById");
    ApplyFieldRange(t, "Id", "5", "9");
    t.Next();
    ASSERT_EQ(t.FieldByName("Name").AsString(), "meier");
    t.CancelRange();
    EXPECT_FALSE(t.RangeActive());
    EXPECT_EQ(t.RecordCount(), 7);
    EXPECT_EQ(t.FieldByName("Name").AsString(), "meier");
    // The range texts can be read back after the range is gone (the main window does so).
    t.EditRangeStart();
    // While a range buffer is open, FieldByName reads that buffer and not the record. Post ends
    // the key entry, after which the same call gives the current record again, still meier.
    EXPECT_EQ(t.FieldByName("Id").AsString(), "5");
    t.EditRangeEnd();
    EXPECT_EQ(t.FieldByName("Id").AsString(), "9");
    t.Post();
    EXPECT_EQ(t.FieldByName("Name").AsString(), "meier");
}

TEST(TableRange, ChoosingAnotherIndexRemovesTheRange)
{
    Table t;
    t.OpenSource(People());
    t.SetIndexName("ById");
    ApplyFieldRange(t, "Id", "5", "5");
    ASSERT_EQ(t.RecordCount(), 1);
    t.SetIndexName("ByName");
    EXPECT_FALSE(t.RangeActive());
    EXPECT_EQ(t.RecordCount(), 7);
    // Choosing an index does not keep the record: the cursor leaves Meier for the first name in
    // the new order.
    EXPECT_EQ(t.FieldByName("Name").AsString(), "Adler");
}

TEST(TableRange, NeedsAnIndex)
{
    Table t;
    t.OpenSource(People());
    try {
        t.SetRangeStart();
        // FAIL returns from the test at once, so the state check at the end is reached when the
        // exception was thrown. The refused call must not leave the table in key entry.
        FAIL() << "no index is active";
    } catch (const EngineError& e) {
        EXPECT_STREQ(e.what(), "Kein Index aktiv");
    }
    EXPECT_EQ(t.State(), DataSetState::Browse);
}

TEST(TableRange, InternationalOrderComparesLettersBeforeAccents)
{
    // The same bounds keep different records in the two sort orders, as the index order does.
    for (SortOrder order : {SortOrder::Binary, SortOrder::International}) {
        auto s = std::make_unique<MemoryTableSource>();
        s->AddField("Name", FieldKind::String, 20).SetSortOrder(order, 1252);
        for (const char* name : {"Myer", "Müller", "Mahler", "Nagel"})
            s->AddRecord({Text(name)});
        s->AddIndex("ByName", "Name");
        Table t;
        t.OpenSource(std::move(s));
        t.SetIndexName("ByName");
        // In binary order ü lies above z, so Müller falls after Mz and drops out. In international
        // order ü counts as u first, which puts Müller between Mahler and Myer. Nagel is beyond
        // the end in both.
        ApplyFieldRange(t, "Name", "Ma", "Mz");
        const std::vector<std::string> expected = order == SortOrder::International
                                                      ? std::vector<std::string>{"Mahler", "Müller", "Myer"}
                                                      : std::vector<std::string>{"Mahler", "Myer"};
        EXPECT_EQ(VisibleNames(t), expected) << (order == SortOrder::International ? "intl" : "binary");
    }
}

struct NearestCase
{
    const char* name;
    const char* key;
    const char* expected;
};

class Nearest : public ::testing::TestWithParam<NearestCase>
{
};

// The null key sorts before any number, so -5 lands on Adler and not on Nobody. 100 lies past the
// last key: the cursor then stays on Otto, with Eof false, instead of running off the end.
TEST_P(Nearest, StandsOnTheFirstKeyEqualOrAfter)
{
    Table t;
    t.OpenSource(People());
    t.SetIndexName("ById");
    t.SetKey();
    t.FieldByName("Id").SetAsString(GetParam().key);
    t.GotoNearest();
    EXPECT_EQ(t.State(), DataSetState::Browse);
    EXPECT_FALSE(t.Eof());
    EXPECT_EQ(t.FieldByName("Name").AsString(), GetParam().expected);
}

INSTANTIATE_TEST_SUITE_P(Table, Nearest,
                         ::testing::Values(NearestCase{"BeforeTheFirstKey", "-5", "Adler"},
                                           NearestCase{"BetweenKeys", "3", "Meier"},
                                           NearestCase{"EqualKey", "7", "meier"},
                                           NearestCase{"FirstOfDuplicates", "2", "Adler"},
                                           NearestCase{"PastTheLastKeyStandsOnTheLast", "100", "Otto"}),
                         [](const ::testing::TestParamInfo<NearestCase>& p) {
                             return std::string(p.param.name);
                         });

// The index starts Otto, Adler (Köln), meier (Essen), Zander, Nobody, Meier (Bonn). In descending
// order Zander lies before the key (Bonn, O), so Nobody is the first record at or after it.
TEST(TableKeySearch, GotoNearestOnADescendingTwoFieldIndex)
{
    Table t;
    t.OpenSource(People());
    t.SetIndexName("ByCityNameDesc");
    t.SetKey();
    t.FieldByName("City").SetAsString("Bonn");
    t.FieldByName("Name").SetAsString("O");
    t.GotoNearest();
    EXPECT_EQ(t.FieldByName("Name").AsString(), "Nobody");
}

TEST(TableKeySearch, GotoKeyFindsExactKeysAndLeavesTheCursorOtherwise)
{
    struct Case
    {
        const char* index;
        Key key;
        std::optional<std::string> found; // the name, or nothing when the key is missing
    };
    // A key with its second field unassigned matches on the first alone and finds the first record
    // of the group, so Köln gives Adler. When all fields are assigned, all must match: Bonn has no
    // Otto.
    const Case cases[] = {
        {"ById", {"9"}, "Zander"},
        {"ById", {"2"}, "Adler"},
        {"ById", {"3"}, std::nullopt},
        {"ById", {"100"}, std::nullopt},
        {"ByCityName", {"Bonn", "Nobody"}, "Nobody"},
        {"ByCityName", {"Köln", kOpen}, "Adler"},
        {"ByCityName", {"Bonn", "Otto"}, std::nullopt},
        {"ByName", {"MEIER"}, std::nullopt},
        {"ByNameCI", {"MEIER"}, "Meier"},
        {"ByBorn", {"30.01.1960"}, "Zander"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.index) + " " + c.key[0].value_or("(open)"));
        Table t;
        t.OpenSource(People());
        t.SetIndexName(c.index);
        // Moves off the first record, so that a failed search which wrongly jumped to the start
        // would give a different name from the one remembered here.
        t.Next();
        const std::string before = t.FieldByName("Name").AsString();
        t.SetKey();
        Fill(t, c.key);
        const bool found = t.GotoKey();
        EXPECT_EQ(t.State(), DataSetState::Browse);
        EXPECT_EQ(found, c.found.has_value());
        EXPECT_EQ(t.FieldByName("Name").AsString(), c.found.value_or(before));
    }
}

// For random bounds over a large table the range is exactly what a plain filter of the sorted table gives.
TEST(TableRange, RandomRangesEqualABruteForceFilter)
{
    constexpr int kRecords = 10000;
    // The fixed seed gives the same records and bounds on each run, so a failure can be repeated
    // from the index and round in its message.
    std::mt19937 random(4711);
    struct Row
    {
        std::optional<int> number;
        std::string text;
    };
    std::vector<Row> rows;
    auto s = std::make_unique<MemoryTableSource>();
    s->AddField("N", FieldKind::Integer)
        .AddField("S", FieldKind::String, 8)
        .AddField("Rec", FieldKind::Integer);
    for (int i = 0; i < kRecords; ++i) {
        Row row;
        // About one record in twenty gets a null number; the others run from -50 to 149. With
        // short texts over four letters, equal keys occur, and Rec tells such records apart.
        if (random() % 20 != 0)
            row.number = static_cast<int>(random() % 200) - 50;
        const int length = 1 + static_cast<int>(random() % 3);
        for (int k = 0; k < length; ++k)
            row.text.push_back(static_cast<char>('a' + random() % 4));
        s->AddRecord({row.number ? Int(*row.number) : Null(), Text(row.text), Int(i)});
        rows.push_back(row);
    }
    s->AddIndex("Asc", "N;S").AddIndex("Desc", "N;S", true);
    Table t;
    t.OpenSource(std::move(s));

    // The reference order: nulls first, numbers, then plain byte order of the ASCII texts.
    auto compare = [](const Row& a, const std::optional<int>& n, const std::optional<std::string>& text) {
        // Compares a row with a key, giving -1, 0 or 1. A key without a text equals all rows with
        // its number, which makes one function fit both bounds: the whole group counts as not
        // before the start and not after the end.
        if (a.number != n) {
            if (!a.number)
                return -1;
            if (!n)
                return 1;
            return *a.number < *n ? -1 : 1;
        }
        if (!text)
            return 0;
        return a.text < *text ? -1 : (a.text > *text ? 1 : 0);
    };
    for (const char* index : {"Asc", "Desc"}) {
        const bool descending = std::string(index) == "Desc";
        t.SetIndexName(index);
        std::vector<int> sorted(kRecords);
        for (int i = 0; i < kRecords; ++i)
            sorted[static_cast<size_t>(i)] = i;
        // A stable sort keeps rows with equal keys in record order. Descending uses c > 0 and not
        // a reversed list, as reversing would also turn round the duplicates.
        std::stable_sort(sorted.begin(), sorted.end(), [&](int x, int y) {
            const Row& b = rows[static_cast<size_t>(y)];
            int c = compare(rows[static_cast<size_t>(x)], b.number, b.text);
            return descending ? c > 0 : c < 0;
        });
        for (int round = 0; round < 40; ++round) {
            // Bounds run from -60 to 159 and so reach past the numbers on both sides. They are
            // drawn independently, so a start beyond the end, and with it an empty range, is also
            // covered.
            const std::optional<int> n1 = static_cast<int>(random() % 220) - 60;
            const std::optional<int> n2 = static_cast<int>(random() % 220) - 60;
            std::optional<std::string> s1;
            std::optional<std::string> s2;
            if (random() % 2)
                s1 = std::string(1, static_cast<char>('a' + random() % 4));
            if (random() % 2)
                s2 = std::string(1, static_cast<char>('a' + random() % 4));
            t.SetRangeStart();
            t.FieldByName("N").SetAsInteger(*n1);
            if (s1)
                t.FieldByName("S").SetAsString(*s1);
            t.SetRangeEnd();
            t.FieldByName("N").SetAsInteger(*n2);
            if (s2)
                t.FieldByName("S").SetAsString(*s2);
            t.ApplyRange();
            std::vector<int> got;
            for (t.First(); !t.Eof(); t.Next())
                got.push_back(static_cast<int>(t.FieldByName("Rec").AsInteger()));
            // Unassigned second fields: the start of the group in a range start, its end in a range end.
            std::vector<int> expected;
            for (int r : sorted) {
                const Row& row = rows[static_cast<size_t>(r)];
                int afterStart = compare(row, n1, s1);
                int beforeEnd = compare(row, n2, s2);
                // Flipping the signs turns "greater than" into "earlier in the index". With a
                // descending start of 9, a row with 7 compares as -1, becomes 1 and counts as
                // after the start.
                if (descending) {
                    afterStart = -afterStart;
                    beforeEnd = -beforeEnd;
                }
                if (afterStart >= 0 && beforeEnd <= 0)
                    expected.push_back(r);
            }
            ASSERT_EQ(got, expected) << index << " round " << round;
            // The nearest record is looked up in the whole sorted list, so the range has to be
            // gone before the search.
            t.CancelRange();

            // Go to nearest agrees with the first record at or after the key.
            t.SetKey();
            t.FieldByName("N").SetAsInteger(*n1);
            if (s1)
                t.FieldByName("S").SetAsString(*s1);
            t.GotoNearest();
            auto first = std::find_if(sorted.begin(), sorted.end(), [&](int r) {
                int c = compare(rows[static_cast<size_t>(r)], n1, s1);
                return descending ? c <= 0 : c >= 0;
            });
            // If no row lies at or after the key, the last record is expected. An ascending search
            // for 155 ends there, as the numbers stop at 149; a descending search for -55 finds
            // the first null row instead.
            const int expectedRecord = first == sorted.end() ? sorted.back() : *first;
            ASSERT_EQ(t.FieldByName("Rec").AsInteger(), expectedRecord) << index << " round " << round;
        }
    }
}

} // namespace
} // namespace tabwell::data
