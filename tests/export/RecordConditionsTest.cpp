/*
 * Checks which records pass the From and To cells of the grid, using small tables held in memory.
 * The parameterized suite fills one row, walks the table and compares the verdict for each record,
 * then looks at the cells again, because testing a record also writes defaults into the grid. The
 * tests after it use two fields to pin down the order of work: rows are tried from the top, the
 * first rejecting row settles the record, and a bad bound is converted when a record gets that
 * far. Such an error is both shown through the message recorder and thrown to the caller.
 */
#include "export/RecordConditions.h"

#include "data/Table.h"
#include "export/FieldGrid.h"
#include "platform/Error.h"
#include "support/MemoryTable.h"
#include "support/MessageRecorder.h"

#include <gtest/gtest.h>

namespace tabwell::exporting {
namespace {

using data::FieldKind;
using data::Value;
using test::MemoryTableSource;

// Runs the record test over every record of a one-field table; "P" for pass, "-" for skip.
std::string Verdicts(FieldGrid& grid, data::Table& table, test::MessageRecorder& messages)
{
    // One RecordConditions serves the whole walk, so what the first record causes, such as
    // defaults written to the grid, is in place for the later ones. The result has one character
    // per record in table order, and an exception leaves the walk without any verdicts.
    RecordConditions conditions(grid, table, messages, table.Format());
    std::string verdicts;
    for (table.First(); !table.Eof(); table.Next())
        verdicts += conditions.TestRecordConditions() == RecordTest::Pass ? 'P' : '-';
    return verdicts;
}

// One row's bounds with the expected results. The verdicts string must have as many characters as
// there are values, and fromAfter and toAfter give the cells as the run leaves them, which differ
// from from and to where a default was filled in.
struct BoundCase
{
    const char* name;
    FieldKind kind;
    const char* type;
    std::vector<Value> values;
    const char* from;
    const char* to;
    const char* verdicts;
    const char* fromAfter;
    const char* toAfter;
};

class RecordConditionsCases : public ::testing::TestWithParam<BoundCase>
{
};

TEST_P(RecordConditionsCases, PassesExactlyTheRecordsWithinTheBounds)
{
    const BoundCase& c = GetParam();
    auto source = std::make_unique<MemoryTableSource>();
    source->AddField("V", c.kind, c.kind == FieldKind::String ? 20 : 0);
    for (const Value& v : c.values)
        source->AddRecord({v});
    data::Table table;
    test::OpenMemoryTable(table, std::move(source));
    FieldGrid grid;
    grid.LoadFromTable(table);
    // Written after LoadFromTable, which fills the grid from the table, so that the case's type
    // letter replaces the loaded one. This lets a case give a row a type that does not match its
    // field.
    grid.SetCell(GridColumn::Type, 1, c.type);
    grid.SetCell(GridColumn::From, 1, c.from);
    grid.SetCell(GridColumn::To, 1, c.to);
    test::MessageRecorder messages;

    EXPECT_EQ(Verdicts(grid, table, messages), c.verdicts);
    EXPECT_EQ(grid.Cell(GridColumn::From, 1), c.fromAfter);
    EXPECT_EQ(grid.Cell(GridColumn::To, 1), c.toAfter);
    // Skipping a record is an ordinary result and must not produce a message.
    EXPECT_TRUE(messages.Entries().empty());
}

using test::Date;
using test::Int;
using test::Null;
using test::Real;
using test::Text;
using test::Time;

// A From of 10 alone gets a To of 0: 5 falls below From, 10 and 20 lie above To, so nothing
// passes. A To date alone starts at 01.01.1900, which shuts out 31.12.1899. "Mainz" is beyond "M"
// because it is longer, and "apple" because small letters have higher byte values. The bytes are
// compared unsigned: 0xC3 is negative as a signed char and would sort below "A", so that record
// would be rejected. The lambda names each test after its case, so names must be unique and made
// of letters and digits.
INSTANTIATE_TEST_SUITE_P(
    Bounds, RecordConditionsCases,
    ::testing::Values(
        BoundCase{"IntegerInclusive",
                  FieldKind::Integer,
                  "I",
                  {Int(9), Int(10), Int(20), Int(21)},
                  "10",
                  "20",
                  "-PP-",
                  "10",
                  "20"},
        BoundCase{"OnlyFromTakesToZero",
                  FieldKind::Float,
                  "N",
                  {Int(5), Int(10), Int(20)},
                  "10",
                  "",
                  "---",
                  "10",
                  "0"},
        BoundCase{"OnlyToTakesFromZero",
                  FieldKind::SmallInt,
                  "S",
                  {Int(-1), Int(0), Int(50), Int(100), Int(101)},
                  "",
                  "100",
                  "-PPP-",
                  "0",
                  "100"},
        BoundCase{"DecimalCommaBounds",
                  FieldKind::Float,
                  "N",
                  {Real(1.4), Real(1.5), Real(2.5), Real(2.6)},
                  "1,5",
                  "2,5",
                  "-PP-",
                  "1,5",
                  "2,5"},
        BoundCase{
            "NullNumberCountsAsZero", FieldKind::Integer, "I", {Null(), Int(1)}, "0", "0", "P-", "0", "0"},
        BoundCase{"TextUpToM",
                  FieldKind::String,
                  "A",
                  {Text("Berlin"), Text("M"), Text("Mainz"), Text("apple")},
                  "",
                  "M",
                  "PP--",
                  "",
                  "M"},
        BoundCase{"TextFromMRejectsAll",
                  FieldKind::String,
                  "A",
                  {Text(""), Text("M"), Text("Zoo")},
                  "M",
                  "",
                  "---",
                  "M",
                  ""},
        BoundCase{"TextComparesUnsignedBytes",
                  FieldKind::String,
                  "A",
                  {Text("Zebra"), Text("\xc3\x84rger")},
                  "A",
                  "\xc3\xbf",
                  "PP",
                  "A",
                  "\xc3\xbf"},
        BoundCase{"DateOnlyTo",
                  FieldKind::Date,
                  "D",
                  {Date(1899, 12, 31), Date(1900, 1, 1), Date(1995, 12, 31), Date(1996, 1, 1)},
                  "",
                  "31.12.1995",
                  "-PP-",
                  "01.01.1900",
                  "31.12.1995"},
        BoundCase{"TimeOnlyFromRejectsAll",
                  FieldKind::Time,
                  "T",
                  {Time(7, 0), Time(8, 0), Time(12, 0)},
                  "08:00",
                  "",
                  "---",
                  "08:00",
                  "00:00"},
        BoundCase{"TimeWindow",
                  FieldKind::Time,
                  "T",
                  {Time(7, 59, 59), Time(8, 0), Time(17, 0), Time(17, 0, 1)},
                  "08:00",
                  "17:00",
                  "-PP-",
                  "08:00",
                  "17:00"},
        BoundCase{"BooleanRowNeverRejects",
                  FieldKind::Boolean,
                  "L",
                  {Int(0), Int(1)},
                  "True",
                  "True",
                  "PP",
                  "True",
                  "True"},
        BoundCase{"TypeCellDecidesNotTheField",
                  FieldKind::Integer,
                  "#",
                  {Int(1), Int(99)},
                  "50",
                  "60",
                  "PP",
                  "50",
                  "60"}),
    [](const ::testing::TestParamInfo<BoundCase>& param) { return std::string(param.param.name); });

// A table with its loaded grid and a recorder, ready for a RecordConditions. KEY is grid row 1 and
// AMOUNT row 2, and the tests address the cells by these numbers.
struct TwoFieldTable
{
    data::Table table;
    FieldGrid grid;
    test::MessageRecorder messages;

    explicit TwoFieldTable(std::vector<std::pair<int64_t, int64_t>> records)
    {
        auto source = std::make_unique<MemoryTableSource>();
        source->AddField("KEY", FieldKind::Integer).AddField("AMOUNT", FieldKind::Float);
        for (auto [k, a] : records)
            source->AddRecord({Int(k), Int(a)});
        test::OpenMemoryTable(table, std::move(source));
        grid.LoadFromTable(table);
    }
};

TEST(RecordConditions, BadFromShowsFieldBoxAndPassesTheErrorOn)
{
    TwoFieldTable t({{1, 10}});
    t.grid.SetCell(GridColumn::From, 2, "abc");
    RecordConditions conditions(t.grid, t.table, t.messages, t.table.Format());
    // The caller gets the original ConversionError although the message has already been shown, so
    // it must not show it a second time.
    EXPECT_THROW(conditions.TestRecordConditions(), ConversionError);
    EXPECT_EQ(t.messages.Errors(),
              std::vector<std::string>{"Field AMOUNT: 'abc' ist kein gültiger Gleitkommawert"});
    EXPECT_EQ(t.grid.Cell(GridColumn::To, 2), "0"); // the defaults came before the conversion
}

TEST(RecordConditions, BadToFailsOnlyForARecordThatReachesIt)
{
    // AMOUNT 5 is below the From of 10 and is skipped before "x1" is looked at. AMOUNT 15 passes
    // From, so To has to be converted and fails there.
    TwoFieldTable t({{1, 5}, {2, 15}});
    t.grid.SetCell(GridColumn::From, 2, "10");
    t.grid.SetCell(GridColumn::To, 2, "x1");
    RecordConditions conditions(t.grid, t.table, t.messages, t.table.Format());
    t.table.First();
    EXPECT_EQ(conditions.TestRecordConditions(), RecordTest::Skip);
    EXPECT_TRUE(t.messages.Entries().empty());
    t.table.Next();
    EXPECT_THROW(conditions.TestRecordConditions(), ConversionError);
    EXPECT_EQ(t.messages.Errors(),
              std::vector<std::string>{"Field AMOUNT: 'x1' ist kein gültiger Gleitkommawert"});
}

TEST(RecordConditions, UnknownFieldNameShowsTheTablesMessage)
{
    TwoFieldTable t({{1, 5}});
    // Row 3 lies behind the two real fields. The rows before it carry no bounds and let the record
    // through, so the lookup of the unknown name is reached and raises the table's own error.
    t.grid.SetCell(GridColumn::Fieldname, 3, "NOPE");
    t.grid.SetCell(GridColumn::Type, 3, "A");
    t.grid.SetCell(GridColumn::From, 3, "a");
    t.table.First();
    EXPECT_THROW(TestRecordConditions(t.grid, t.table, t.messages), EngineError);
    EXPECT_EQ(t.messages.Errors(), std::vector<std::string>{"Field NOPE: Feld 'NOPE' nicht gefunden"});
}

TEST(RecordConditions, ARejectingRowHidesTheRowsBehindIt)
{
    TwoFieldTable t({{1, 5}, {2, 6}});
    t.grid.SetCell(GridColumn::From, 1, "100"); // rejects every record
    t.grid.SetCell(GridColumn::From, 2, "abc"); // never reached
    // KEY 1 and 2 are both below 100, so row 1 ends each test before row 2 is touched, and its
    // "abc" causes neither an exception nor a message.
    EXPECT_EQ(Verdicts(t.grid, t.table, t.messages), "--");
    EXPECT_TRUE(t.messages.Entries().empty());
    EXPECT_EQ(t.grid.Cell(GridColumn::To, 1), "0");
    EXPECT_EQ(t.grid.Cell(GridColumn::To, 2), ""); // no defaults for a row no record reached
}

TEST(RecordConditions, AllRowsMustAgreeWhetherMarkedOrNot)
{
    // The second record alone satisfies both rows. KEY 1 is below 2 and KEY 4 above 3, so the
    // first row rejects them although AMOUNT 50 would pass for the last, and KEY 3 passes the
    // first row but fails on AMOUNT 500. The test marks no row, so the bounds must count without
    // it.
    TwoFieldTable t({{1, 5}, {2, 50}, {3, 500}, {4, 50}});
    t.grid.SetCell(GridColumn::From, 1, "2");
    t.grid.SetCell(GridColumn::To, 1, "3");
    t.grid.SetCell(GridColumn::From, 2, "10");
    t.grid.SetCell(GridColumn::To, 2, "100");
    EXPECT_EQ(Verdicts(t.grid, t.table, t.messages), "-P--");
}

} // namespace
} // namespace tabwell::exporting
