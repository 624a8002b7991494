#include "filter/ExportRange.h"

#include "data/Field.h"
#include "data/Table.h"
#include "filter/KeyValues.h"
#include "filter/RangeEntries.h"
#include "platform/CodePage.h"
#include "platform/Collation.h"
#include "platform/Convert.h"
#include "platform/Error.h"
#include "platform/IniFile.h"
#include "support/MemoryTable.h"
#include "support/TestPaths.h"

#include <gtest/gtest.h>

#include <limits>
#include <memory>
#include <optional>
#include <string>
#include <vector>

using namespace tabwell;
using namespace tabwell::filter;
using data::FieldKind;
using data::Value;

namespace {

struct Row
{
    const char* name;
    int num;
    int year, month, day;
};

// An empty number or date (year 0) in a row.
constexpr int kNull = std::numeric_limits<int>::min();

// Keys chosen to sit on both sides of every bound used below: negatives, empty texts and empty numbers and
// dates, accented initials and lower case, and repeated first keys for the two-field indexes.
const Row kRows[] = {
    {"Meyer", 5, 2005, 6, 15},       {"abend", -3, 1999, 12, 31}, {"Zebra", 12, 2010, 12, 31},
    {"Überweg", 7, 2000, 1, 1},      {"Bauer", 0, 2011, 1, 1},    {"", 3, 2005, 6, 15},
    {"Meyer", -2147483647, 1, 1, 1}, {"Bauer", 9, 2999, 12, 31},  {"Müller", 3, 2005, 6, 15},
    {"ärger", 65534, 1970, 1, 1},    {"Meyer", 7, 2000, 1, 1},    {"123", 2147483647, 2020, 2, 29},
    {"Cäsar", 4, 2004, 4, 4},        {"Bauer", -1, 2000, 1, 1},   {"zz", 5, 1999, 12, 31},
    {"Meyer", kNull, 2005, 6, 15},   {"Quast", 3, 0, 0, 0},       {"Bauer", kNull, 0, 0, 0},
};

enum class Kind
{
    Name,
    Num,
    Day,
};

struct IndexShape
{
    const char* name;
    const char* fields;
    std::vector<Kind> kinds;
    bool descending;
};

const IndexShape kIndexes[] = {
    {"ByName", "Name", {Kind::Name}, false},
    {"ByNameDesc", "Name", {Kind::Name}, true},
    {"ByNum", "Num", {Kind::Num}, false},
    {"ByNumDesc", "Num", {Kind::Num}, true},
    {"ByDay", "Day", {Kind::Day}, false},
    {"ByDayDesc", "Day", {Kind::Day}, true},
    {"ByNameNum", "Name;Num", {Kind::Name, Kind::Num}, false},
    {"ByDayName", "Day;Name", {Kind::Day, Kind::Name}, false},
    {"ByNumDayDesc", "Num;Day", {Kind::Num, Kind::Day}, true},
};

const IndexShape& Shape(const std::string& name)
{
    for (const auto& s : kIndexes)
        if (name == s.name)
            return s;
    throw std::logic_error("no index " + name);
}

void MakeTable(data::Table& table, data::SortOrder order)
{
    auto source = std::make_unique<test::MemoryTableSource>();
    source->AddField("Id", FieldKind::Integer)
        .AddField("Name", FieldKind::String, 20)
        .AddField("Num", FieldKind::Integer)
        .AddField("Day", FieldKind::Date);
    source->SetSortOrder(order, 1252);
    for (const auto& s : kIndexes)
        source->AddIndex(s.name, s.fields, s.descending);
    int id = 0;
    for (const Row& r : kRows) {
        source->AddRecord({test::Int(id++), *r.name ? test::Text(r.name) : test::Null(),
                           r.num != kNull ? test::Int(r.num) : test::Null(),
                           r.year != 0 ? test::Date(r.year, r.month, r.day) : test::Null()});
    }
    test::OpenMemoryTable(table, std::move(source));
}

// The brute-force oracle: every record of the whole index order whose key lies between the bounds, compared
// field by field with the sort order's own text comparison and plain numbers.
class Oracle
{
public:
    Oracle(data::SortOrder order) : m_order(order) {}

    // A bound part: nullopt is open (before or after everything in index order).
    using Bound = std::vector<std::optional<std::string>>;

    std::vector<int> Expected(data::Table& table, const IndexShape& shape, const Bound& start,
                              const Bound& end)
    {
        std::vector<int> ids;
        table.SetIndexName(shape.name);
        for (table.First(); !table.Eof(); table.Next()) {
            if (InIndexOrder(table, shape, start, false) >= 0 && InIndexOrder(table, shape, end, true) <= 0)
                ids.push_back(static_cast<int>(table.FieldByName("Id").AsInteger()));
        }
        return ids;
    }

private:
    int CompareText(const std::string& a, const std::string& b) const
    {
        if (m_order == data::SortOrder::International)
            return platform::CompareInternational(a, b, false);
        const platform::CodePage* page = platform::CodePage::Find(1252);
        return platform::CompareBinary(page->FromUtf8(a), page->FromUtf8(b));
    }

    // The record's key against a bound, in index order: <0 before it, >0 after it.
    int InIndexOrder(data::Table& table, const IndexShape& shape, const Bound& bound, bool isEnd) const
    {
        for (size_t p = 0; p < shape.kinds.size(); ++p) {
            if (p >= bound.size() || !bound[p])
                return isEnd ? -1 : 1; // an open part: the record lies inside
            const std::string& text = *bound[p];
            int c = 0;
            switch (shape.kinds[p]) {
            case Kind::Name:
                c = CompareText(table.FieldByName("Name").AsString(), text);
                break;
            case Kind::Num: {
                // An empty key comes before every value.
                const data::Field& f = table.FieldByName("Num");
                const int64_t v = f.AsInteger();
                const int64_t b = platform::TextToInteger(text);
                c = f.IsNull() ? -1 : v < b ? -1 : v > b;
                break;
            }
            case Kind::Day: {
                const data::Field& f = table.FieldByName("Day");
                const int32_t v = f.AsDateTime().day;
                const int32_t b = platform::TextToDate(text, platform::FormatSettings::German());
                c = f.IsNull() ? -1 : v < b ? -1 : v > b;
                break;
            }
            }
            if (shape.descending)
                c = -c;
            if (c != 0)
                return c;
        }
        return 0;
    }

    data::SortOrder m_order;
};

std::vector<int> RecordsInRange(data::Table& table)
{
    std::vector<int> ids;
    for (table.First(); !table.Eof(); table.Next())
        ids.push_back(static_cast<int>(table.FieldByName("Id").AsInteger()));
    return ids;
}

struct RangeCase
{
    const char* index;
    const char* von1;
    const char* bis1;
    const char* von2;
    const char* bis2;
};

const RangeCase kCases[] = {
    {"ByName", "B", "M", "", ""},
    {"ByName", "", "Meyer", "", ""},
    {"ByName", "c", "", "", ""},
    {"ByName", "", "", "", ""},
    {"ByNameDesc", "M", "B", "", ""},
    {"ByNameDesc", "", "", "", ""},
    {"ByNameDesc", "Meyer", "", "", ""},
    {"ByNum", "-5", "10", "", ""},
    {"ByNum", "", "0", "", ""},
    {"ByNum", "", "", "", ""},
    {"ByNumDesc", "10", "-5", "", ""},
    {"ByNumDesc", "", "", "", ""},
    {"ByNumDesc", "10", "", "", ""},
    {"ByDay", "01.01.2000", "31.12.2010", "", ""},
    {"ByDay", "", "15.06.2005", "", ""},
    {"ByDay", "", "", "", ""},
    {"ByDayDesc", "", "1.1.2000", "", ""},
    {"ByNameNum", "Bauer", "Meyer", "0", "5"},
    {"ByNameNum", "Meyer", "Meyer", "", ""},
    {"ByNameNum", "Bauer", "", "0", ""},
    {"ByNameNum", "", "", "", ""},
    {"ByDayName", "15.06.2005", "15.06.2005", "A", "M"},
    {"ByDayName", "01.01.2000", "", "", "Meyer"},
    {"ByNumDayDesc", "7", "3", "01.01.2000", ""},
    {"ByNumDayDesc", "", "", "", ""},
};

Oracle::Bound BoundOf(const char* first, const char* second, const IndexShape& shape)
{
    Oracle::Bound b;
    b.push_back(*first ? std::optional<std::string>(first) : std::nullopt);
    if (shape.kinds.size() > 1)
        b.push_back(*second ? std::optional<std::string>(second) : std::nullopt);
    return b;
}

class ExportRangeBySortOrder : public ::testing::TestWithParam<data::SortOrder>
{
};

} // namespace

// The whole road of a range: the dialog's entries build the key buffers and its range, Select Range reads
// their texts, the texts pass through an export set file, and the export applies them again. The dialog's
// range and the export's records are both exactly those a brute-force filter of the whole index order keeps,
// in that order; an open end keeps the empty keys.
TEST_P(ExportRangeBySortOrder, ExportHoldsExactlyTheRecordsOfTheRange)
{
    data::Table table;
    MakeTable(table, GetParam());
    Oracle oracle(GetParam());
    test::TempDir dir;
    for (const RangeCase& c : kCases) {
        const IndexShape& shape = Shape(c.index);
        SCOPED_TRACE(std::string(c.index) + " [" + c.von1 + "|" + c.von2 + "] .. [" + c.bis1 + "|" + c.bis2 +
                     "]");
        table.SetIndexName(c.index);
        table.First();

        RangeEntries entries;
        entries.firstKeyIndex = 0;
        entries.secondKeyIndex = shape.kinds.size() > 1 ? 1 : 0;
        entries.secondShown = entries.secondKeyIndex > 0;
        entries.von1 = c.von1;
        entries.bis1 = c.bis1;
        entries.von2 = c.von2;
        entries.bis2 = c.bis2;
        FillRangeBuffers(table, entries);
        table.ApplyRange();
        const std::vector<int> dialog = RecordsInRange(table);

        ExportRange state;
        TakeRangeTexts(table, state);
        state.active = true;
        EXPECT_FALSE(table.RangeActive());

        platform::IniFile ini((dir / "set.exp").string());
        ini.WriteString("Settings", "RangeBegin1", state.begin1);
        ini.WriteString("Settings", "RangeBegin2", state.begin2);
        ini.WriteString("Settings", "RangeEnd1", state.end1);
        ini.WriteString("Settings", "RangeEnd2", state.end2);
        platform::IniFile again((dir / "set.exp").string());
        ExportRange stored;
        stored.active = true;
        stored.begin1 = again.ReadString("Settings", "RangeBegin1", "");
        stored.begin2 = again.ReadString("Settings", "RangeBegin2", "");
        stored.end1 = again.ReadString("Settings", "RangeEnd1", "");
        stored.end2 = again.ReadString("Settings", "RangeEnd2", "");

        ApplyExportRange(table, stored);
        const std::vector<int> got = RecordsInRange(table);
        table.CancelRange();
        const auto expected =
            oracle.Expected(table, shape, BoundOf(c.von1, c.von2, shape), BoundOf(c.bis1, c.bis2, shape));
        EXPECT_EQ(dialog, expected);
        EXPECT_EQ(got, expected);
    }
}

INSTANTIATE_TEST_SUITE_P(SortOrders, ExportRangeBySortOrder,
                         ::testing::Values(data::SortOrder::International, data::SortOrder::Binary));

TEST(ExportRange, InactiveRangeLeavesTheTableAlone)
{
    data::Table table;
    MakeTable(table, data::SortOrder::International);
    table.SetIndexName("ByNum");
    ExportRange state;
    state.begin1 = "abc";
    ApplyExportRange(table, state);
    EXPECT_FALSE(table.RangeActive());
    EXPECT_EQ(RecordsInRange(table).size(), std::size(kRows));
}

TEST(ExportRange, SecondKeyFieldTakesPartOnlyWithAText)
{
    // Names A to E with numbers 1 to 5, indexed on (Name, Nr).
    data::Table table;
    auto source = std::make_unique<test::MemoryTableSource>();
    source->AddField("Name", data::FieldKind::String, 10).AddField("Nr", data::FieldKind::Integer);
    for (int i = 0; i < 5; ++i)
        source->AddRecord({test::Text(std::string(1, static_cast<char>('A' + i))), test::Int(i + 1)});
    data::IndexDef index;
    index.name = "ByName";
    index.fields = {0, 1};
    index.fieldNames = "Name;Nr";
    source->AddIndex(index);
    test::OpenMemoryTable(table, std::move(source));
    table.SetIndexName("ByName");
    auto names = [&table] {
        std::string text;
        for (table.First(); !table.Eof(); table.Next())
            text += table.FieldByName("Name").AsString();
        return text;
    };

    ApplyExportRange(table, {true, "B", "", "D", ""});
    EXPECT_EQ(names(), "BCD");
    table.CancelRange();
    ApplyExportRange(table, {true, "B", "3", "D", "3"});
    EXPECT_EQ(names(), "C");
}

TEST(ExportRange, EmptySecondStartLeavesTheFieldOutButEmptyFirstStartIsTheEmptyText)
{
    data::Table table;
    MakeTable(table, data::SortOrder::International);
    table.SetIndexName("ByNameNum");
    ExportRange state;
    state.active = true;
    state.begin1 = "";
    state.end1 = "";
    ApplyExportRange(table, state);
    // Only the record with the empty name lies between the empty text and the empty text.
    EXPECT_EQ(RecordsInRange(table), std::vector<int>{5});
}

TEST(ExportRange, TextsTheKeyFieldsCannotTakeRaise)
{
    data::Table table;
    MakeTable(table, data::SortOrder::International);
    const struct
    {
        const char* index;
        const char* von1;
        const char* message;
    } cases[] = {
        {"ByNum", "zehn", "'zehn' ist kein gültiger Integerwert"},
        {"ByDay", "2005-06-15", "'2005-06-15' ist kein gültiges Datum"},
    };
    for (const auto& c : cases) {
        table.SetIndexName(c.index);
        ExportRange state;
        state.active = true;
        state.begin1 = c.von1;
        try {
            ApplyExportRange(table, state);
            ADD_FAILURE() << c.index;
        } catch (const ConversionError& e) {
            EXPECT_STREQ(e.what(), c.message);
        }
        table.Cancel();
    }
    table.Close();
    ExportRange state;
    state.active = true;
    EXPECT_THROW(ApplyExportRange(table, state), Error);
}

TEST(ExportRange, HiddenFirstKeyFieldKeepsTheCurrentRecordsValueInBothEnds)
{
    data::Table table;
    MakeTable(table, data::SortOrder::International);
    table.SetIndexName("ByNameNum");
    table.FieldByName("Name").SetVisible(false);
    table.First();
    const std::string current = table.FieldByName("Name").AsString();
    RangeEntries entries;
    entries.firstKeyIndex = 1; // Num is the first usable key field
    FillRangeBuffers(table, entries);
    table.ApplyRange();
    ExportRange state;
    TakeRangeTexts(table, state);
    EXPECT_EQ(state.begin1, current);
    EXPECT_EQ(state.end1, current);
    EXPECT_EQ(state.begin2, "-2147483648");
    EXPECT_EQ(state.end2, "2147483647");
}

TEST(ExportRange, ResetEmptiesTheTextsAndCancelsTheRange)
{
    data::Table table;
    MakeTable(table, data::SortOrder::International);
    table.SetIndexName("ByNum");
    ExportRange state{true, "1", "", "3", ""};
    ApplyExportRange(table, state);
    ASSERT_TRUE(table.RangeActive());
    ResetExportRange(table, state);
    EXPECT_FALSE(table.RangeActive());
    EXPECT_FALSE(state.active);
    EXPECT_EQ(state.begin1 + state.end1, "");
    table.Close();
    state = ExportRange{true, "1", "2", "3", "4"};
    ResetExportRange(table, state); // a closed table is not touched
    EXPECT_EQ(state.begin2, "");
}

// The texts Select Range reads for the open ends of every key kind are taken again by the export's own
// conversion, so an unbounded range keeps every record, the extreme values and the empty key, ascending and
// descending.
TEST(ExportRange, OpenEndTextsOfEveryKindRoundTrip)
{
    const struct
    {
        FieldKind kind;
        Value low;
        Value high;
    } kinds[] = {
        {FieldKind::String, test::Text("Ärger"), test::Text("zz")},
        {FieldKind::Integer, test::Int(-2147483647 - 1), test::Int(2147483647)},
        {FieldKind::SmallInt, test::Int(-32768), test::Int(32767)},
        {FieldKind::Word, test::Int(0), test::Int(65534)},
        {FieldKind::Float, test::Real(-1.0E308), test::Real(1.0E308)},
        {FieldKind::Currency, test::Real(-12.5), test::Real(1.0E300)},
        {FieldKind::Boolean, test::Bool(false), test::Bool(true)},
        {FieldKind::Time, test::Time(0, 0, 0), test::Time(23, 59, 59)},
        {FieldKind::DateTime, test::Stamp(1, 1, 1, 0, 0, 0), test::Stamp(2999, 12, 31, 0, 0, 0)},
        {FieldKind::Date, test::Date(1, 1, 1), test::Date(2999, 12, 31)},
    };
    for (const auto& k : kinds) {
        for (bool descending : {false, true}) {
            SCOPED_TRACE(std::string(data::FieldKindName(k.kind)) + (descending ? " descending" : ""));
            data::Table table;
            auto source = std::make_unique<test::MemoryTableSource>();
            source->AddField("Id", FieldKind::Integer).AddField("K", k.kind);
            source->AddIndex("ByK", "K", descending);
            source->SetSortOrder(data::SortOrder::International, 1252);
            source->AddRecord({test::Int(0), k.low}).AddRecord({test::Int(1), k.high});
            source->AddRecord({test::Int(2), test::Null()});
            test::OpenMemoryTable(table, std::move(source));
            table.SetIndexName("ByK");
            table.First();
            FillRangeBuffers(table, RangeEntries{});
            table.ApplyRange();
            EXPECT_EQ(RecordsInRange(table).size(), 3u);
            ExportRange state;
            TakeRangeTexts(table, state);
            state.active = true;
            ApplyExportRange(table, state);
            EXPECT_EQ(RecordsInRange(table).size(), 3u) << state.begin1 << " .. " << state.end1;
        }
    }
}

// A real keyed Paradox table with its primary key (integer) and a secondary index on a string: bounds taken
// from records of the order give exactly the records between them; an open end runs to the last record.
TEST(ExportRange, ParadoxFixtureRangesMatchTheIndexOrder)
{
    data::Table table;
    table.SetTableName(test::FixturePath("paradox/keyed.db").string());
    table.Open();
    std::vector<std::string> indexes{""};
    table.GetIndexNames(indexes);
    ASSERT_GE(indexes.size(), 2u);
    for (const std::string& index : indexes) {
        SCOPED_TRACE("index '" + index + "'");
        table.SetIndexName(index);
        std::vector<std::string> keys;
        std::vector<int64_t> ids;
        for (table.First(); !table.Eof(); table.Next()) {
            keys.push_back(table.IndexField(0).AsString());
            ids.push_back(table.FieldByName("Nr").AsInteger());
        }
        ASSERT_EQ(keys.size(), 200u);
        const std::string low = keys[50];
        const std::string high = keys[150];
        const auto brute = [&](bool open) {
            std::vector<int64_t> out;
            bool inside = false;
            for (size_t i = 0; i < keys.size(); ++i) {
                inside = inside || keys[i] == low;
                if (inside)
                    out.push_back(ids[i]);
                if (!open && keys[i] == high && (i + 1 == keys.size() || keys[i + 1] != high))
                    break;
            }
            return out;
        };
        const auto walk = [&] {
            std::vector<int64_t> out;
            for (table.First(); !table.Eof(); table.Next())
                out.push_back(table.FieldByName("Nr").AsInteger());
            table.CancelRange();
            return out;
        };

        ApplyExportRange(table, ExportRange{true, low, "", high, ""});
        EXPECT_EQ(walk(), brute(false));

        // Through the dialog's entries with an empty To box.
        table.First();
        RangeEntries entries;
        entries.von1 = low;
        FillRangeBuffers(table, entries);
        table.ApplyRange();
        ExportRange state;
        TakeRangeTexts(table, state);
        state.active = true;
        ApplyExportRange(table, state);
        EXPECT_EQ(walk(), brute(true));
    }
}

// The range dialog's entries on a dBASE tag whose key is computed (UPPER(LTRIM(TRIM(NAME)))): one key field,
// the texts compared as the key's string form, an empty To open; the texts taken back run the same range.
TEST(ExportRange, DialogEntriesOnAComputedKey)
{
    data::Table table;
    table.SetTableName(test::FixturePath("dbase/exprtab.dbf").string());
    table.Open();
    table.SetIndexName("UNAME");
    ASSERT_EQ(table.IndexFieldCount(), 1);
    table.First();
    struct Case
    {
        const char* von;
        const char* bis;
        std::vector<std::string> names;
    };
    const Case cases[] = {
        {"B", "BOB", {"  bob", "Bob"}}, {"BOC", "", {"carl"}}, {"", "ALICE", {"", "Alice"}}};
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.von) + " .. " + c.bis);
        RangeEntries entries;
        entries.von1 = c.von;
        entries.bis1 = c.bis;
        FillRangeBuffers(table, entries);
        table.ApplyRange();
        std::vector<std::string> names;
        for (table.First(); !table.Eof(); table.Next())
            names.push_back(table.FieldByName("NAME").AsString());
        EXPECT_EQ(names, c.names);

        ExportRange state;
        TakeRangeTexts(table, state);
        state.active = true;
        ApplyExportRange(table, state);
        names.clear();
        for (table.First(); !table.Eof(); table.Next())
            names.push_back(table.FieldByName("NAME").AsString());
        EXPECT_EQ(names, c.names);
        table.CancelRange();
    }
}
