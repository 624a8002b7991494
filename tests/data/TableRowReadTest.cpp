/*
 * Checks Table mostly against a small in-memory source: reading the texts of rows by position,
 * moving by several records, telling controls of layout changes, and taking the sort order over
 * from another Table. Where notifications matter, a DataLink is bound through a DataSource before
 * the table opens, and its overrides record what arrives. Letters supplies records whose stored
 * order differs from the ByName order, so a result shows which order was used. The donor test
 * works on files copied to a temporary directory instead.
 */
#include "data/DataLink.h"
#include "data/DataSource.h"
#include "data/Table.h"
#include "support/MemoryTable.h"
#include "support/TestPaths.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

namespace tabwell::data {
namespace {

using test::Int;
using test::MemoryTableSource;
using test::Text;

// By position the table begins Delta, Alpha, Echo; by the ByName index it begins Alpha, Bravo,
// Charlie. Id is the stored place counted from 1, so Id 4 belongs to Charlie under either order.
std::unique_ptr<MemoryTableSource> Letters()
{
    auto s = std::make_unique<MemoryTableSource>();
    s->AddField("Id", FieldKind::Integer)
        .AddField("Name", FieldKind::String, 10)
        .AddField("Note", FieldKind::Memo);
    const char* names[] = {"Delta", "Alpha", "Echo", "Charlie", "Bravo", "Foxtrot"};
    for (int i = 0; i < 6; ++i)
        s->AddRecord({Int(i + 1), Text(names[i]), Text("x")});
    s->AddIndex("ByName", "Name");
    return s;
}

// Counts every notification a bound control would get.
class CountingLink : public DataLink
{
public:
    int heard = 0;

protected:
    void ActiveChanged() override { ++heard; }
    void EditingChanged() override { ++heard; }
    void DataSetChanged() override { ++heard; }
    void DataSetScrolled(int64_t) override { ++heard; }
    void LayoutChanged() override { ++heard; }
    void RecordChanged(Field*) override { ++heard; }
};

std::vector<Field*> AllFields(Table& t)
{
    std::vector<Field*> fields;
    for (int i = 0; i < t.FieldCount(); ++i)
        fields.push_back(&t.Fields(i));
    return fields;
}

std::string NameAt(Table& t, int64_t position)
{
    std::vector<std::string> texts;
    if (!t.ReadDisplayTexts(position, {&t.FieldByName("Name")}, texts))
        return "<none>";
    return texts.at(0);
}

TEST(TableRowRead, ReadsRowsOfTheOrderAndRangeWithoutMovingOrTelling)
{
    Table t;
    DataSource ds;
    ds.SetDataSet(&t);
    CountingLink link;
    link.SetDataSource(&ds);
    test::OpenMemoryTable(t, Letters());
    t.SetIndexName("ByName");
    t.SetRangeStart();
    t.FieldByName("Name").SetAsString("B");
    t.SetRangeEnd();
    t.FieldByName("Name").SetAsString("E");
    t.ApplyRange(); // Bravo, Charlie, Delta
    // Goes from Bravo at position 0 to Charlie at 1, so the row read next is not the current one
    // and a moved cursor would show.
    t.Next();
    // Opening, ranging and moving may have been reported already; what is counted from here on
    // comes from the reads.
    link.heard = 0;

    std::vector<std::string> texts;
    ASSERT_TRUE(t.ReadDisplayTexts(2, AllFields(t), texts));
    // Id 1 is Delta's, and the memo appears as a placeholder, not as its stored "x".
    EXPECT_EQ(texts, (std::vector<std::string>{"1", "Delta", "(Memo)"}));
    EXPECT_EQ(NameAt(t, 0), "Bravo");
    // Echo sorts after the upper bound "E", so the range has three rows and position 3 is the
    // first one past them.
    EXPECT_EQ(NameAt(t, 3), "<none>");
    EXPECT_EQ(NameAt(t, -1), "<none>");

    // The cursor stays on Charlie, its fields read Charlie, and nobody heard a thing.
    EXPECT_EQ(t.RecNo(), 1);
    EXPECT_EQ(t.FieldByName("Name").AsString(), "Charlie");
    EXPECT_EQ(t.FieldByName("Id").AsInteger(), 4);
    EXPECT_EQ(link.heard, 0);
}

TEST(TableRowRead, TheEditedRecordShowsItsEditsAndNoOtherRowDoes)
{
    Table t;
    test::OpenMemoryTable(t, Letters());
    t.Next(); // Alpha
    t.Edit();
    t.FieldByName("Name").SetAsString("Anton");
    // No index is set, so position 1 is Alpha, the record being edited: the read gives the text
    // not yet posted.
    EXPECT_EQ(NameAt(t, 1), "Anton");
    EXPECT_EQ(NameAt(t, 0), "Delta");
    EXPECT_EQ(NameAt(t, 2), "Echo");
    // Reading the others left the edit buffer in place.
    EXPECT_EQ(t.State(), DataSetState::Edit);
    EXPECT_EQ(t.FieldByName("Name").AsString(), "Anton");
    EXPECT_EQ(t.FieldByName("Id").AsInteger(), 2);
}

TEST(TableRowRead, MoveByStepsInOneScrollAndStopsAtTheEnds)
{
    Table t;
    DataSource ds;
    ds.SetDataSet(&t);
    struct ScrollLink : DataLink
    {
        std::vector<int64_t> distances;
        void DataSetScrolled(int64_t d) override { distances.push_back(d); }
    } link;
    link.SetDataSource(&ds);
    test::OpenMemoryTable(t, Letters());
    t.SetIndexName("ByName"); // Alpha Bravo Charlie Delta Echo Foxtrot

    struct Case
    {
        int64_t distance;
        std::string name;
        int64_t scrolled;
        bool bof, eof;
    };
    // The cases share one cursor, so each starts where the one before ended: from Delta (3) back 2
    // to Bravo (1), then 10 is cut to the 4 steps left to Foxtrot (5). A move that can go no
    // further reports a scroll of 0 and keeps its Bof or Eof.
    const Case cases[] = {
        {3, "Delta", 3, false, false},  {-2, "Bravo", -2, false, false}, {10, "Foxtrot", 4, false, true},
        {1, "Foxtrot", 0, false, true}, {-9, "Alpha", -5, true, false},  {-1, "Alpha", 0, true, false},
        {0, "Alpha", 0, true, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.distance);
        link.distances.clear();
        t.MoveBy(c.distance);
        EXPECT_EQ(t.FieldByName("Name").AsString(), c.name);
        // Comparing the whole list demands exactly one notification per move, for distance 0 as
        // well.
        EXPECT_EQ(link.distances, std::vector<int64_t>{c.scrolled});
        EXPECT_EQ(t.Bof(), c.bof);
        EXPECT_EQ(t.Eof(), c.eof);
    }
}

TEST(TableRowRead, MovingAFieldTellsTheControlsOfALayoutChange)
{
    Table t;
    DataSource ds;
    ds.SetDataSet(&t);
    struct LayoutLink : DataLink
    {
        int layouts = 0;
        void LayoutChanged() override { ++layouts; }
    } link;
    link.SetDataSource(&ds);
    test::OpenMemoryTable(t, Letters());
    t.FieldByName("Note").SetIndex(0);
    t.FieldByName("Name").SetDisplayWidth(25);
    t.FieldByName("Name").SetDisplayWidth(25); // no change, no news
    t.FieldByName("Id").SetVisible(false);
    // Index, first width and visibility make three. The counter is not reset after opening, so
    // opening must not add to it.
    EXPECT_EQ(link.layouts, 3);
    EXPECT_EQ(t.Fields(0).FieldName(), "Note");
}

} // namespace
} // namespace tabwell::data

namespace tabwell::data {
namespace {

// Moves the table's own cursor and leaves it at Eof.
std::vector<std::string> Walk(Table& t, const std::string& field)
{
    std::vector<std::string> out;
    for (t.First(); !t.Eof(); t.Next())
        out.push_back(t.FieldByName(field).AsString());
    return out;
}

TEST(TableOrderDonor, ACopyOnTheSameFileAndIndexReadsTheDonorsOrder)
{
    test::TempDir dir;
    for (const char* name : {"db4blk.dbf", "db4blk.dbt", "db4blk.mdx"})
        std::filesystem::copy_file(test::FixturePath(std::string("dbase/") + name), dir / name);
    const std::string path = (dir / "db4blk.dbf").string();
    Table source;
    source.SetTableName(path);
    source.SetIndexName("CITYDESC");
    source.Open();
    // Declared after source and so destroyed before it: the donor outlives the table that was
    // given its pointer.
    Table copy;
    copy.SetOrderDonor(&source);
    copy.SetTableName(path);
    copy.SetIndexName("CITYDESC");
    copy.Open();
    EXPECT_EQ(Walk(copy, "CITY"), Walk(source, "CITY"));
    // Another index on the copy is sorted for itself.
    copy.SetIndexName("NAME");
    Table plain;
    plain.SetTableName(path);
    plain.SetIndexName("NAME");
    plain.Open();
    EXPECT_EQ(Walk(copy, "NAME"), Walk(plain, "NAME"));
}

} // namespace
} // namespace tabwell::data
