/*
 * Checks how a table's key fields take the values of a search key or of range bounds, and how they
 * refuse bad ones. All tests but the last open a Table on the two-record source from Kinds and
 * select its index "All", because key entry accepts writes only to fields of the active index.
 * SetKey, SetRangeStart and SetRangeEnd then turn the fields from views of the current record into
 * views of a cleared buffer, the Edit calls reopen one with its contents, and Post or Cancel leads
 * back to browsing. Each test has its own Table, so no buffer carries over.
 */
#include "data/Table.h"
#include "platform/Error.h"
#include "support/MemoryTable.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace tabwell::data {
namespace {

using test::Bool;
using test::Date;
using test::Int;
using test::MemoryTableSource;
using test::Real;
using test::Stamp;
using test::Text;
using test::Time;

// One field of every key kind, all in one index, plus a field outside it.
std::unique_ptr<MemoryTableSource> Kinds()
{
    auto s = std::make_unique<MemoryTableSource>();
    // The order here fixes the order of the values in each AddRecord below. "Note" stays out of
    // the index so that it can identify a record and serve as the field that refuses writes.
    s->AddField("I", FieldKind::Integer)
        .AddField("S", FieldKind::SmallInt)
        .AddField("W", FieldKind::Word)
        .AddField("F", FieldKind::Float)
        .AddField("D", FieldKind::Date)
        .AddField("T", FieldKind::Time)
        .AddField("DT", FieldKind::DateTime)
        .AddField("B", FieldKind::Boolean)
        .AddField("A", FieldKind::String, 5)
        .AddField("Note", FieldKind::String, 10);
    // "I" leads the index and differs between the records, so index order equals insertion order.
    // 65534 fits a Word but not a signed 16-bit field.
    s->AddRecord({Int(1), Int(-7), Int(65534), Real(1.5), Date(1970, 3, 1), Time(10, 30),
                  Stamp(1970, 3, 1, 10, 30), Bool(true), Text("abc"), Text("first")});
    s->AddRecord({Int(2), Int(300), Int(0), Real(-2.25), Date(2001, 12, 31), Time(0, 0),
                  Stamp(2999, 12, 31, 0, 0), Bool(false), Text("Zz"), Text("second")});
    s->AddIndex("All", "I;S;W;F;D;T;DT;B;A");
    return s;
}

struct ConversionCase
{
    const char* field;
    const char* text;
    // Compared whole with what(), so wording, quotes and umlauts must match exactly.
    const char* message;
};

TEST(TableKeyEntry, WritingATextTheTypeCannotTakeRaisesThePlatformMessage)
{
    // A text that is no number is quoted back, while a number outside the field's range is named
    // with field and limits: "1,5" fails to parse for "S", but 40000 parses and exceeds 32767. For
    // "I", 3000000000 exceeds 32 bits and is reported like unparsable text.
    const ConversionCase cases[] = {
        {"I", "abc", "'abc' ist kein gültiger Integerwert"},
        {"I", "3000000000", "'3000000000' ist kein gültiger Integerwert"},
        {"S", "1,5", "'1,5' ist kein gültiger Integerwert"},
        {"S", "40000", "40000 ist kein gültiger Wert für Feld 'S'. Erlaubter Bereich ist -32768 bis 32767"},
        {"W", "-1", "-1 ist kein gültiger Wert für Feld 'W'. Erlaubter Bereich ist 0 bis 65535"},
        {"F", "x1", "'x1' ist kein gültiger Gleitkommawert"},
        {"D", "31.02.2000", "'31.02.2000' ist kein gültiges Datum"},
        {"D", "2000-01-01", "'2000-01-01' ist kein gültiges Datum"},
        {"T", "25:00:00", "'25:00:00' ist keine gültige Zeit"},
        {"DT", "01.13.2000 10:00:00", "'01.13.2000 10:00:00' ist kein gültiges Datum und Zeit"},
        {"B", "vielleicht", "'vielleicht' ist kein gültiger boolescher Wert"},
    };
    Table t;
    t.OpenSource(Kinds());
    t.SetIndexName("All");
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.field) + " <- " + c.text);
        // Starts from a cleared buffer, so the IsNull check below proves that nothing of the
        // refused text was stored.
        t.SetKey();
        try {
            t.FieldByName(c.field).SetAsString(c.text);
            ADD_FAILURE() << "accepted";
        } catch (const ConversionError& e) {
            EXPECT_STREQ(e.what(), c.message);
        }
        // The refused text left the field unassigned and the table in key entry.
        EXPECT_EQ(t.State(), DataSetState::SetKey);
        EXPECT_TRUE(t.FieldByName(c.field).IsNull());
        // All cases share one table, so key entry has to end before the next one.
        t.Cancel();
    }
}

TEST(TableKeyEntry, TextsReadFromKeyFieldsAreAcceptedBackAndFindTheirRecord)
{
    Table t;
    t.OpenSource(Kinds());
    t.SetIndexName("All");
    for (t.First(); !t.Eof(); t.Next()) {
        // Taken before SetKey, after which the same fields show the key buffer instead of the
        // record.
        std::vector<std::string> texts;
        for (int i = 0; i < t.IndexFieldCount(); ++i)
            texts.push_back(t.IndexField(i).AsString());
        const std::string note = t.FieldByName("Note").AsString();
        t.SetKey();
        for (int i = 0; i < t.IndexFieldCount(); ++i) {
            t.IndexField(i).SetAsString(texts[static_cast<size_t>(i)]);
            EXPECT_EQ(t.IndexField(i).AsString(), texts[static_cast<size_t>(i)])
                << t.IndexField(i).FieldName();
        }
        // From elsewhere in the table, the key leads back to the record it was read from.
        const bool wasFirst = t.RecNo() == 0;
        // Moving off the record first makes sure that GotoKey has to move the cursor; the key
        // entered before the move must survive it.
        if (wasFirst)
            t.Last();
        else
            t.First();
        // An assertion, since the outer loop relies on the cursor being back: left on the first
        // record while checking the second, Next would reach the second again and never the end.
        ASSERT_TRUE(t.GotoKey()) << note;
        EXPECT_EQ(t.FieldByName("Note").AsString(), note);
    }
}

TEST(TableKeyEntry, EmptyTextLeavesAKeyFieldEmptyAndLongTextsAreCut)
{
    Table t;
    t.OpenSource(Kinds());
    t.SetIndexName("All");
    t.SetKey();
    t.FieldByName("I").SetAsString("");
    EXPECT_TRUE(t.FieldByName("I").IsNull());
    // "A" was declared with length 5, so the last three characters are dropped without an error.
    t.FieldByName("A").SetAsString("abcdefgh");
    EXPECT_EQ(t.FieldByName("A").AsString(), "abcde");
    // A date field accepts a date with a time, but its text shows only the date.
    t.FieldByName("D").SetAsDateTime({platform::DayNumber(2000, 1, 2), 5000});
    EXPECT_EQ(t.FieldByName("D").AsString(), "02.01.2000");
}

TEST(TableKeyEntry, BuffersStartClearedReopenWithContentsAndEndInBrowse)
{
    Table t;
    t.OpenSource(Kinds());
    t.SetIndexName("All");
    ASSERT_EQ(t.FieldByName("I").AsString(), "1");

    t.SetRangeStart();
    EXPECT_EQ(t.State(), DataSetState::SetKey);
    EXPECT_TRUE(t.FieldByName("I").IsNull()) << "a started buffer is cleared";
    t.FieldByName("I").SetAsInteger(42);
    EXPECT_TRUE(t.Modified());

    // Starting another buffer ends the first one and keeps what was written into it.
    t.SetRangeEnd();
    // The same field now shows the range end's buffer, so the 42 just written to the start isn't
    // visible.
    EXPECT_TRUE(t.FieldByName("I").IsNull());
    t.FieldByName("I").SetAsString("77");
    t.Post();
    EXPECT_EQ(t.State(), DataSetState::Browse);
    EXPECT_EQ(t.FieldByName("I").AsString(), "1") << "browse shows the record again";

    t.EditRangeStart();
    EXPECT_EQ(t.FieldByName("I").AsString(), "42");
    t.FieldByName("I").SetAsString("43");
    t.Cancel(); // restores what the buffer held when it was reopened
    t.EditRangeStart();
    EXPECT_EQ(t.FieldByName("I").AsString(), "42");
    t.EditRangeEnd();
    EXPECT_EQ(t.FieldByName("I").AsString(), "77");
    // Clears the 77 only provisionally: Cancel brings it back, as it does for an edited buffer.
    t.SetRangeEnd();
    EXPECT_TRUE(t.FieldByName("I").IsNull());
    t.Cancel();
    t.EditRangeEnd();
    EXPECT_EQ(t.FieldByName("I").AsString(), "77") << "a cancelled start keeps the old contents";

    // The search key is a buffer of its own.
    t.EditKey();
    // Still empty although the range buffers hold 42 and 77.
    EXPECT_TRUE(t.FieldByName("I").IsNull());
    t.Post();
}

TEST(TableKeyEntry, WritesOutsideKeyEntryOrToFieldsOutsideTheIndexAreRefused)
{
    Table t;
    t.OpenSource(Kinds());
    t.SetIndexName("All");
    try {
        t.FieldByName("I").SetAsString("5");
        ADD_FAILURE() << "browse state took a write";
    } catch (const EngineError& e) {
        EXPECT_STREQ(e.what(), "Datenmenge befindet sich nicht im Editier- oder Einfügemodus");
    }
    t.SetKey();
    try {
        t.FieldByName("Note").SetAsString("x");
        ADD_FAILURE() << "a field outside the index took a write";
    } catch (const EngineError& e) {
        EXPECT_STREQ(e.what(), "Feld 'Note' ist nicht indiziert und kann nicht verändert werden");
    }
}

TEST(TableKeyEntry, OperationsOnAClosedTableRaise)
{
    Table t;
    // Member pointers let one loop cover the calls, which must all take no arguments and return
    // void. The try sits inside the loop so that each is checked even after another fails.
    for (auto op : std::vector<void (Table::*)()>{&Table::SetKey, &Table::SetRangeStart, &Table::ApplyRange,
                                                  &Table::CancelRange, &Table::First, &Table::Refresh}) {
        try {
            (t.*op)();
            ADD_FAILURE() << "a closed table took an operation";
        } catch (const EngineError& e) {
            EXPECT_STREQ(e.what(), "Operation bei geschlossener Datenmenge nicht ausführbar");
        }
    }
}

} // namespace
} // namespace tabwell::data
