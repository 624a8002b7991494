/*
 * Checks what a Table reports to the code around it and where its cursor stands after a
 * disturbance, on in-memory tables and, at the end, on small text files. Notifications run from
 * the table through a DataSource to a DataLink, while the table's own hooks are called directly.
 * The same DataSource path lets a master table steer a detail table, so moving, closing or
 * disabling the master shows in the detail's records. Expected values rest on the record order in
 * the builder functions, so changing a record there changes several tests.
 */
#include "data/DataLink.h"
#include "data/DataSource.h"
#include "data/Table.h"
#include "platform/Error.h"
#include "platform/Strings.h"
#include "support/MemoryTable.h"
#include "support/TestPaths.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace tabwell::data {
namespace {

using test::Date;
using test::Int;
using test::MemoryTableSource;
using test::Text;

// Ids count up in record order, so ById walks the table just as no index does: Delta, Alpha, Echo,
// Charlie, Bravo. ByName gives Alpha, Bravo, Charlie, Delta, Echo. Last without an index therefore
// lands on Bravo, not on Echo.
std::unique_ptr<MemoryTableSource> Letters()
{
    auto s = std::make_unique<MemoryTableSource>();
    s->AddField("Id", FieldKind::Integer).AddField("Name", FieldKind::String, 10);
    const char* names[] = {"Delta", "Alpha", "Echo", "Charlie", "Bravo"};
    for (int i = 0; i < 5; ++i)
        s->AddRecord({Int(i + 1), Text(names[i])});
    s->AddIndex("ById", "Id").AddIndex("ByName", "Name");
    return s;
}

std::string Name(Table& t)
{
    return t.FieldByName("Name").AsString();
}

// Turns the callbacks into texts so that a test can compare a whole sequence at once. Active() and
// Editing() are asked inside the callback, so the texts also show that the link's state has
// switched by the time it is told.
class RecordingLink : public DataLink
{
public:
    std::vector<std::string> events;

protected:
    void ActiveChanged() override { events.push_back(Active() ? "active" : "inactive"); }
    void EditingChanged() override { events.push_back(Editing() ? "editing" : "browsing"); }
    void DataSetChanged() override { events.push_back("changed"); }
    void DataSetScrolled(int64_t distance) override
    {
        events.push_back("scrolled " + std::to_string(distance));
    }
    void RecordChanged(Field* field) override
    {
        events.push_back("record " + (field ? field->FieldName() : ""));
    }
};

using Events = std::vector<std::string>;

TEST(TableLinks, LinksHearActivationDataAndEditingInOrder)
{
    Table t;
    DataSource ds;
    ds.SetDataSet(&t);
    RecordingLink link;
    link.SetDataSource(&ds);
    EXPECT_FALSE(link.Active());

    t.OpenSource(Letters());
    t.SetIndexName("ById");
    EXPECT_TRUE(link.Active());
    EXPECT_EQ(ds.State(), DataSetState::Browse);
    link.events.clear();

    t.Next();
    t.First();
    t.SetKey();
    EXPECT_TRUE(link.Editing());
    t.FieldByName("Id").SetAsInteger(3);
    // GotoKey leaves key entry before it reports the new position, hence "browsing" ahead of two
    // "changed". The cursor is then on Id 3 of 5, so the next two moves find a record and the
    // third reports distance 0.
    ASSERT_TRUE(t.GotoKey());
    t.Next();
    t.Next();
    t.Next(); // past the end: a scroll of no distance
    t.Last(); // a jump, not a scroll
    t.Close();
    EXPECT_EQ(link.events,
              (Events{"scrolled 1", "changed", "editing", "changed", "record Id", "browsing", "changed",
                      "changed", "scrolled 1", "scrolled 1", "scrolled 0", "changed", "inactive"}));
    EXPECT_EQ(ds.State(), DataSetState::Inactive);
}

TEST(TableLinks, ADisabledDataSourceIsInactiveForItsLinks)
{
    Table t;
    DataSource ds;
    ds.SetDataSet(&t);
    RecordingLink link;
    link.SetDataSource(&ds);
    t.OpenSource(Letters());
    ds.SetEnabled(false);
    EXPECT_FALSE(link.Active());
    EXPECT_EQ(ds.State(), DataSetState::Inactive);
    link.events.clear();
    // A move made while the source is disabled is not queued: enabling it again yields one
    // "active" and no late scroll.
    t.Next();
    EXPECT_TRUE(link.events.empty());
    ds.SetEnabled(true);
    EXPECT_EQ(link.events, Events{"active"});
}

// The blocks fix the order of destruction: the table goes while its data source lives, then the
// data source while the link lives. The survivor must have dropped its pointer each time, or it
// would point to a dead object.
TEST(TableLinks, DestroyingEitherSideLeavesTheOtherSafe)
{
    RecordingLink link;
    {
        DataSource ds;
        {
            Table t;
            ds.SetDataSet(&t);
            link.SetDataSource(&ds);
            t.OpenSource(Letters());
        }
        EXPECT_EQ(ds.DataSet(), nullptr);
        EXPECT_FALSE(link.Active());
    }
    EXPECT_EQ(link.DataSource(), nullptr);
}

TEST(TableLinks, DisabledControlsHearNothingUntilTheLastEnableThenOneChange)
{
    Table t;
    DataSource ds;
    ds.SetDataSet(&t);
    RecordingLink link;
    link.SetDataSource(&ds);
    t.OpenSource(Letters());
    int tableEvents = 0;
    t.Events().onDataEvent = [&](Table&, DataEvent, int64_t) { ++tableEvents; };
    link.events.clear();

    // Disabling nests, so two calls need two EnableControls calls. After the first the link is
    // still silent; the second sends one "changed" in place of two scrolls and a jump.
    t.DisableControls();
    t.DisableControls();
    EXPECT_TRUE(t.ControlsDisabled());
    t.Next();
    t.Next();
    t.First();
    t.EnableControls();
    EXPECT_TRUE(link.events.empty());
    t.EnableControls();
    EXPECT_FALSE(t.ControlsDisabled());
    EXPECT_EQ(link.events, Events{"changed"});
    // The table's own hook heard every move all along.
    EXPECT_GE(tableEvents, 3);
}

TEST(TableEvents, HooksRunAroundOpenScrollAndClose)
{
    Table t;
    Events order;
    // The text depends on Active() inside the hook: a table already open here, or still open in
    // afterClose, would give a different line and fail the comparison.
    t.Events().beforeOpen = [&](Table& table) {
        order.push_back(table.Active() ? "before open: open" : "before open");
    };
    t.Events().afterOpen = [&](Table& table) {
        order.push_back(table.Active() ? "after open" : "after open: closed");
    };
    t.Events().beforeScroll = [&](Table& table) { order.push_back("before scroll " + Name(table)); };
    t.Events().afterScroll = [&](Table& table) { order.push_back("after scroll " + Name(table)); };
    t.Events().onDataEvent = [&](Table& table, DataEvent event, int64_t) {
        if (event == DataEvent::DataSetScroll)
            order.push_back(std::string("scroll event") + (table.Eof() ? " at end" : ""));
    };
    t.Events().beforeClose = [&](Table&) { order.push_back("before close"); };
    t.Events().afterClose = [&](Table& table) {
        order.push_back(table.Active() ? "after close: open" : "after close");
    };
    // The walk is Delta, Bravo by Last, Charlie by Prior, Bravo by Next. The second Next finds no
    // further record, yet both scroll hooks run and name Bravo, and Eof is already set when the
    // event arrives.
    t.OpenSource(Letters());
    t.Last();
    t.Prior();
    t.Next();
    t.Next();
    t.Close();
    EXPECT_EQ(order,
              (Events{"before open", "after open", "before scroll Delta", "after scroll Bravo",
                      "before scroll Bravo", "scroll event", "after scroll Charlie", "before scroll Charlie",
                      "scroll event", "after scroll Bravo", "before scroll Bravo", "scroll event at end",
                      "after scroll Bravo", "before close", "after close"}));
}

// The exception must reach the caller and leave the table as it was: still closed, on the same
// record, or still open. A table of its own for each operation keeps one refused step from
// influencing the next.
TEST(TableEvents, AbortFromABeforeHookStopsTheOperationAndPassesOn)
{
    Table opening;
    opening.Events().beforeOpen = [](Table&) { throw Abort(); };
    EXPECT_THROW(opening.OpenSource(Letters()), Abort);
    EXPECT_FALSE(opening.Active());

    Table scrolling;
    scrolling.OpenSource(Letters());
    scrolling.Events().beforeScroll = [](Table&) { throw Abort(); };
    EXPECT_THROW(scrolling.Next(), Abort);
    EXPECT_EQ(Name(scrolling), "Delta");

    Table closing;
    closing.OpenSource(Letters());
    closing.Events().beforeClose = [](Table&) { throw Abort(); };
    EXPECT_THROW(closing.Close(), Abort);
    EXPECT_TRUE(closing.Active());
    EXPECT_EQ(Name(closing), "Delta");
}

TEST(TableBookmarks, LeadBackToTheirRecordInAnyOrderUnlessItIsOutsideTheRange)
{
    Table t;
    t.OpenSource(Letters());
    t.SetIndexName("ByName");
    t.Next();
    t.Next();
    ASSERT_EQ(Name(t), "Charlie");
    // Taken under ByName, where two moves from Alpha reach Charlie. The mark is later used under
    // ById as well, so it has to identify the record and not a position in one index.
    Bookmark mark = t.GetBookmark();
    t.Last();
    t.GotoBookmark(mark);
    EXPECT_EQ(Name(t), "Charlie");
    t.SetIndexName("ById");
    t.GotoBookmark(mark);
    EXPECT_EQ(Name(t), "Charlie");

    t.SetRangeStart();
    t.FieldByName("Id").SetAsInteger(1);
    t.SetRangeEnd();
    t.FieldByName("Id").SetAsInteger(2);
    t.ApplyRange();
    EXPECT_FALSE(t.BookmarkValid(mark));
    try {
        t.GotoBookmark(mark);
        ADD_FAILURE() << "a record outside the range was reached";
    } catch (const EngineError& e) {
        EXPECT_STREQ(e.what(), "Datensatz nicht gefunden");
    }
    // The refused jump leaves the cursor where ApplyRange put it, on the first record of the
    // range.
    EXPECT_EQ(Name(t), "Delta");
    t.CancelRange();
    EXPECT_TRUE(t.BookmarkValid(mark));
    t.FreeBookmark(mark);
    EXPECT_FALSE(mark.IsValid());
    t.GotoBookmark(mark); // a released bookmark goes nowhere
    EXPECT_EQ(Name(t), "Delta");
}

// Master/detail over customers and their orders.
std::unique_ptr<MemoryTableSource> Customers()
{
    auto s = std::make_unique<MemoryTableSource>();
    s->AddField("CustNo", FieldKind::Integer).AddField("Name", FieldKind::String, 10);
    s->AddRecord({Int(1), Text("Alpha")});
    s->AddRecord({Int(2), Text("Beta")});
    s->AddRecord({Int(3), Text("Gamma")});
    s->AddIndex("ByNo", "CustNo");
    return s;
}

// CustNo is a Float here but an Integer in Customers, so the link has to match across field kinds.
// ByCust sorts by customer and then day: 13, 11 for customer 1 and 12, 10, 14 for customer 2.
// Customer 3 has none.
std::unique_ptr<MemoryTableSource> Orders()
{
    auto s = std::make_unique<MemoryTableSource>();
    s->AddField("OrderNo", FieldKind::Integer)
        .AddField("CustNo", FieldKind::Float)
        .AddField("Day", FieldKind::Date);
    s->AddRecord({Int(10), test::Real(2), Date(2020, 1, 5)});
    s->AddRecord({Int(11), test::Real(1), Date(2020, 3, 1)});
    s->AddRecord({Int(12), test::Real(2), Date(2020, 1, 1)});
    s->AddRecord({Int(13), test::Real(1), Date(2020, 2, 1)});
    s->AddRecord({Int(14), test::Real(2), Date(2020, 2, 10)});
    s->AddIndex("ByCust", "CustNo;Day");
    return s;
}

std::vector<int64_t> OrderNumbers(Table& t)
{
    std::vector<int64_t> numbers;
    for (t.First(); !t.Eof(); t.Next())
        numbers.push_back(t.FieldByName("OrderNo").AsInteger());
    return numbers;
}

// A customer table steers an order table through masterSource. Members are destroyed in reverse
// order, so the detail goes first, while the source and the master it is linked to still exist.
struct MasterDetail : ::testing::Test
{
    Table master;
    DataSource masterSource;
    Table detail;

    void SetUp() override
    {
        master.OpenSource(Customers());
        master.SetIndexName("ByNo");
        masterSource.SetDataSet(&master);
        // Index, source and field are set while the detail is closed and take effect when it
        // opens. CustNo leads the ByCust key, so the orders of one customer lie together in that
        // index.
        detail.SetIndexName("ByCust");
        detail.SetMasterSource(&masterSource);
        detail.SetMasterFields("CustNo");
        detail.OpenSource(Orders());
    }
};

using Numbers = std::vector<int64_t>;

TEST_F(MasterDetail, TheDetailShowsTheMastersRecordsAndFollowsItsMoves)
{
    EXPECT_EQ(OrderNumbers(detail), (Numbers{13, 11}));
    // OrderNumbers left the detail at its end, so finding order 12 next proves that the master's
    // move repositioned it.
    master.Next();
    EXPECT_EQ(detail.FieldByName("OrderNo").AsInteger(), 12)
        << "moving the master moves the detail to its first";
    EXPECT_EQ(detail.RecordCount(), 3);
    EXPECT_EQ(OrderNumbers(detail), (Numbers{12, 10, 14}));
    master.Next();
    EXPECT_EQ(detail.RecordCount(), 0);
    EXPECT_TRUE(detail.Eof());
    master.First();
    EXPECT_EQ(OrderNumbers(detail), (Numbers{13, 11}));
    // A key search stays among the master's records.
    detail.SetKey();
    // Customer 2 does have orders, but the master stands on customer 1, so the search has to fail.
    detail.FieldByName("CustNo").SetAsInteger(2);
    EXPECT_FALSE(detail.GotoKey());
}

TEST_F(MasterDetail, ARangeOnTheDetailStaysWithinTheMaster)
{
    master.Next(); // customer 2
    detail.SetRangeStart();
    detail.FieldByName("CustNo").SetAsInteger(2);
    detail.FieldByName("Day").SetAsString("01.01.2020");
    detail.SetRangeEnd();
    detail.FieldByName("CustNo").SetAsInteger(2);
    detail.FieldByName("Day").SetAsString("31.01.2020");
    detail.ApplyRange();
    EXPECT_EQ(OrderNumbers(detail), (Numbers{12, 10}));
    detail.CancelRange();
    detail.SetMasterSource(&masterSource); // as the range dialog does after removing a range
    EXPECT_EQ(OrderNumbers(detail), (Numbers{12, 10, 14}));

    // Customer 1 has two orders, yet the master is still on customer 2, so the range and the link
    // have no record in common.
    detail.SetRangeStart();
    detail.FieldByName("CustNo").SetAsInteger(1);
    detail.SetRangeEnd();
    detail.FieldByName("CustNo").SetAsInteger(1);
    detail.ApplyRange();
    EXPECT_EQ(detail.RecordCount(), 0);
}

// The detail learns of the master's move through the data source. It therefore keeps customer 1
// while controls are disabled and catches up on the enable.
TEST_F(MasterDetail, DisabledMasterControlsHoldTheDetailUntilEnabled)
{
    master.DisableControls();
    master.Next();
    EXPECT_EQ(OrderNumbers(detail), (Numbers{13, 11}));
    master.EnableControls();
    EXPECT_EQ(OrderNumbers(detail), (Numbers{12, 10, 14}));
}

TEST_F(MasterDetail, KeyEntryOnTheMasterDoesNotMoveTheDetail)
{
    // During key entry the assigned 2 goes into the search key and not into a record, so the
    // detail stays with customer 1 until GotoKey really moves the master.
    master.SetKey();
    master.FieldByName("CustNo").SetAsInteger(2);
    EXPECT_EQ(OrderNumbers(detail), (Numbers{13, 11}));
    ASSERT_TRUE(master.GotoKey());
    EXPECT_EQ(OrderNumbers(detail), (Numbers{12, 10, 14}));
}

TEST_F(MasterDetail, ClosingTheMasterOrDroppingTheLinkShowsEverything)
{
    // A closed master gives no customer to filter by, so all 5 orders show. Opening it again
    // restores the filter without any call on the detail, which has kept its link settings.
    master.Close();
    EXPECT_EQ(detail.RecordCount(), 5);
    master.OpenSource(Customers());
    master.SetIndexName("ByNo");
    EXPECT_EQ(OrderNumbers(detail), (Numbers{13, 11}));
    detail.SetMasterSource(nullptr);
    EXPECT_EQ(detail.RecordCount(), 5);
}

// A table file of lines "id;name" (a third piece adds a field), read through a test opener so the real
// file's time and size drive the change check.
std::unique_ptr<TableSource> LoadLines(const std::string& path, const OpenOptions&)
{
    const std::string bytes = test::ReadFileBytes(path);
    auto s = std::make_unique<MemoryTableSource>();
    s->AddField("Id", FieldKind::Integer).AddField("Name", FieldKind::String, 10);
    bool extra = false;
    std::vector<std::vector<std::string>> lines;
    size_t start = 0;
    // A last line without a line feed ends with the text. An empty file skips the loop and gives a
    // table with both fields and no records, so its structure still matches that of a filled file.
    while (start < bytes.size()) {
        size_t end = bytes.find('\n', start);
        if (end == std::string::npos)
            end = bytes.size();
        std::vector<std::string> pieces;
        for (int n = 1; n <= 3; ++n) {
            std::string piece = platform::GetPiece(bytes.substr(start, end - start), n);
            if (!piece.empty())
                pieces.push_back(piece);
        }
        extra = extra || pieces.size() > 2;
        lines.push_back(pieces);
        start = end + 1;
    }
    if (extra)
        s->AddField("Extra", FieldKind::String, 10);
    // A third piece adds a field but its text is not stored. A line with fewer than two pieces
    // makes at() throw, so a badly written test file shows up as an error.
    for (const auto& p : lines)
        s->AddRecord({Int(std::stoi(p.at(0))), Text(p.at(1))});
    s->AddIndex("ById", "Id");
    return s;
}

struct FileTable : ::testing::Test
{
    test::TempDir dir;
    std::string path = (dir / "people.txt").string();

    void Open(Table& t, const std::string& name)
    {
        t.SetTableName(name);
        t.SetSourceOpener(LoadLines);
        // The tests rewrite the file and call Resync or Refresh straight away, so no waiting time
        // between two checks may hide the change.
        t.SetChangeCheckInterval(std::chrono::milliseconds(0));
        t.Open();
    }
    void Write(const std::string& text) { test::WriteFileBytes(path, text); }
    // Choose the Id index before calling this, as the key search works on the active index. A
    // failed ASSERT_TRUE returns from this helper alone; the calling test goes on.
    void GoTo(Table& t, int id)
    {
        t.SetKey();
        t.FieldByName("Id").SetAsInteger(id);
        ASSERT_TRUE(t.GotoKey());
    }
};

TEST_F(FileTable, GotoCurrentNeedsTheSameFile)
{
    Write("1;Anna\n5;Emil\n9;Ida\n");
    Table a;
    Open(a, path);
    a.SetIndexName("ById");
    Table b;
    // The extra "." gives a different path text for the same file, so GotoCurrent must match
    // tables by file and not by the spelling of their names.
    Open(b, (dir.Path() / "." / "people.txt").string());
    GoTo(a, 5);
    b.GotoCurrent(a);
    EXPECT_EQ(Name(b), "Emil");

    test::WriteFileBytes(dir / "other.txt", "1;Anna\n5;Emil\n9;Ida\n");
    Table c;
    Open(c, (dir / "other.txt").string());
    try {
        c.GotoCurrent(a);
        ADD_FAILURE() << "tables on two files were taken as one";
    } catch (const EngineError& e) {
        EXPECT_STREQ(e.what(), "Quell- und Zieltabellen sind inkompatibel");
    }
    EXPECT_EQ(Name(c), "Anna");
}

TEST_F(FileTable, ResyncReadsAChangedFileAgainAndKeepsTheRecord)
{
    struct Case
    {
        const char* name;
        const char* after;
        const char* current; // the record the cursor stands on afterwards
        int count;
    };
    // The cursor starts on key 5. Records added before it shift Emil from second to fourth place,
    // yet the cursor follows the key. With key 5 gone it takes the next key, 9. An empty file
    // leaves a blank name and Eof.
    const Case cases[] = {
        {"RecordsAddedBefore", "1;Anna\n3;Cleo\n4;Dora\n5;Emil\n9;Ida\n", "Emil", 5},
        {"SameKeyNewValues", "1;Anna\n5;Erwin\n9;Ida\n", "Erwin", 3},
        {"CurrentRecordDeleted", "1;Anna\n9;Ida\n", "Ida", 2},
        {"AllRecordsDeleted", "", "", 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Write("1;Anna\n5;Emil\n9;Ida\n");
        Table t;
        Open(t, path);
        t.SetIndexName("ById");
        GoTo(t, 5);
        Write(c.after);
        t.Resync();
        EXPECT_EQ(t.RecordCount(), c.count);
        EXPECT_EQ(Name(t), c.current);
        EXPECT_EQ(t.Eof(), c.count == 0);
    }
}

TEST_F(FileTable, RefreshSeesAChangeAndRefusesAChangedStructure)
{
    Write("1;Anna\n5;Emil\n");
    Table t;
    Open(t, path);
    t.Next();
    Write("1;Anna\n2;Bert\n5;Emil\n");
    t.Refresh();
    EXPECT_EQ(t.RecordCount(), 3);
    EXPECT_EQ(Name(t), "Bert") << "without an index the cursor keeps the record number";

    // The third piece makes LoadLines add a field. Refresh must throw and keep the old data whole:
    // still 3 records with the cursor on Bert, although the file now has one line.
    Write("1;Anna;x\n");
    try {
        t.Refresh();
        ADD_FAILURE() << "a changed structure was swapped in";
    } catch (const EngineError& e) {
        EXPECT_NE(std::string(e.what()).find("wurde geändert"), std::string::npos) << e.what();
    }
    EXPECT_EQ(t.RecordCount(), 3);
    EXPECT_EQ(Name(t), "Bert");
}

} // namespace
} // namespace tabwell::data
