// The search mask's key fields and its search, over in-memory tables; the list INI file name; edit masks.
#include "components/EditMask.h"
#include "components/ListIniFile.h"
#include "components/SearchBarStates.h"
#include "components/SearchKeyFields.h"
#include "data/DataSource.h"
#include "data/Field.h"
#include "data/Table.h"
#include "platform/Error.h"
#include "support/MemoryTable.h"
#include "support/TestPaths.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <unistd.h>

using namespace tabwell;
using namespace tabwell::components;
using data::FieldKind;
using data::Table;

namespace {

// People: NAME, VORNAME, ORT, GEBURT (a date), with an index over the first three and one over the date.
void OpenPeople(Table& table)
{
    // Fields, indexes and records must all be added before the last line, where std::move gives
    // the source away and leaves this pointer empty. The order of the fields fixes the positions
    // used in the tests, from NAME at 0 to ORT at 2.
    auto source = std::make_unique<test::MemoryTableSource>();
    source->AddField("NAME", FieldKind::String, 20)
        .AddField("VORNAME", FieldKind::String, 20)
        .AddField("ORT", FieldKind::String, 20)
        .AddField("GEBURT", FieldKind::Date)
        .AddIndex("BYNAME", "NAME;VORNAME;ORT")
        .AddIndex("BYBIRTH", "GEBURT");
    // The rows ascend by name and by birth year alike, so both indexes give the same order. Each
    // date is 1 May of its year.
    const struct
    {
        const char *name, *first, *town;
        int year;
    } people[] = {{"ABEL", "Anna", "Bonn", 1950},
                  {"MEIER", "Hans", "Aachen", 1960},
                  {"MEIER", "Hans", "Berlin", 1970},
                  {"MEIER", "Karl", "Aachen", 1980},
                  {"ZANDER", "Ute", "Köln", 1990}};
    for (const auto& p : people)
        source->AddRecord(
            {test::Text(p.name), test::Text(p.first), test::Text(p.town), test::Date(p.year, 5, 1)});
    test::OpenMemoryTable(table, std::move(source));
}

// The three parts together are unique among the five people, so the string identifies a record.
std::string Current(Table& table)
{
    return table.FieldByName("NAME").AsString() + "/" + table.FieldByName("VORNAME").AsString() + "/" +
           table.FieldByName("ORT").AsString();
}

// The active index decides which fields are offered and in what order. A field without a display
// label is shown under its own name, as VORNAME is here. The first text comes from the current
// record, hence the move to ABEL beforehand.
TEST(FillKeyFields, FirstTwoUsableFieldsOfTheActiveIndex)
{
    Table table;
    OpenPeople(table);
    table.SetIndexName("BYNAME");
    table.First(); // ABEL
    table.FieldByName("NAME").SetDisplayLabel("Name");
    table.FieldByName("VORNAME").SetEditMask(">LLLLL;1;_");
    SearchKeyFields fields = FillKeyFields(table);
    EXPECT_TRUE(fields.found);
    EXPECT_EQ(fields.count, 2);
    EXPECT_EQ(fields.first.position, 0);
    EXPECT_EQ(fields.first.label, "Name");
    EXPECT_EQ(fields.firstText, "ABEL");
    EXPECT_EQ(fields.second.position, 1);
    EXPECT_EQ(fields.second.label, "VORNAME");
    EXPECT_EQ(fields.second.editMask, ">LLLLL;1;_");

    // A hidden field is passed over; one left gives a single field; none gives nothing found.
    table.FieldByName("NAME").SetVisible(false);
    // The third index field moves up into second place, giving VORNAME and ORT.
    fields = FillKeyFields(table);
    EXPECT_EQ(fields.first.position, 1);
    EXPECT_EQ(fields.second.position, 2);
    table.FieldByName("ORT").SetVisible(false);
    fields = FillKeyFields(table);
    EXPECT_EQ(fields.count, 1);
    EXPECT_EQ(fields.firstText, "Anna");
    table.FieldByName("VORNAME").SetVisible(false);
    EXPECT_FALSE(FillKeyFields(table).found);
}

// Typed values go into the key, and index fields without one keep the value of the record the
// table stands on. The table then moves to the first record with an equal or greater key, or to
// the last record if there is none. The start record is therefore an input: MEIER and Karl typed
// at Bonn make MEIER/Karl/Bonn, which lies after MEIER/Karl/Aachen, so the search ends at ZANDER.
TEST(SearchNearest, MovesToTheFirstKeyAtOrAfterTheTypedValues)
{
    const struct
    {
        const char* what;
        std::string start; // the record to stand on first (by NAME/VORNAME/ORT)
        std::string first;
        // When false, the second text is ignored and VORNAME keeps its current value. From ABEL
        // the key is MEIER/Anna/Bonn, which reaches MEIER/Hans/Aachen; had Karl been used, the
        // search would have gone on to ZANDER.
        bool secondShown;
        std::string second;
        std::string want;
    } cases[] = {
        // The empty VORNAME and the current ORT complete the key: MEIER/""/Bonn comes before MEIER/Hans.
        {"MEIER with the second value empty", "ABEL/Anna/Bonn", "MEIER", true, "", "MEIER/Hans/Aachen"},
        // ORT keeps the current record's value: MEIER/Hans/Köln lies after both Hans records.
        {"the hidden third field keeps the current value", "ZANDER/Ute/Köln", "MEIER", true, "Hans",
         "MEIER/Karl/Aachen"},
        {"second value assigned", "MEIER/Hans/Aachen", "MEIER", true, "Karl", "MEIER/Karl/Aachen"},
        {"the current third value decides", "ABEL/Anna/Bonn", "MEIER", true, "Karl", "ZANDER/Ute/Köln"},
        {"second value not shown", "ABEL/Anna/Bonn", "MEIER", false, "Karl", "MEIER/Hans/Aachen"},
        {"between keys", "ABEL/Anna/Bonn", "N", true, "", "ZANDER/Ute/Köln"},
        {"past the last key: the last record", "ABEL/Anna/Bonn", "ZZ", true, "", "ZANDER/Ute/Köln"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        Table table;
        OpenPeople(table);
        table.SetIndexName("BYNAME");
        // Walks to the start record, so the setup does not depend on the search under test. The
        // Eof check ends the loop when a row names a record that is not there.
        for (table.First(); !table.Eof() && Current(table) != c.start; table.Next()) {
        }
        // A wrong start record would put wrong values into the key, so the test stops here.
        ASSERT_EQ(Current(table), c.start);
        SearchNearest(table, 0, c.first, c.secondShown, 1, c.second);
        EXPECT_EQ(table.State(), data::DataSetState::Browse);
        EXPECT_EQ(Current(table), c.want);
    }
}

// The text is converted while the key is being entered, so a bad date throws in the middle of key
// entry. The search must leave that state before the exception reaches the caller.
TEST(SearchNearest, ABadValueCancelsTheKeyEntryAndKeepsTheRecord)
{
    Table table;
    OpenPeople(table);
    table.SetIndexName("BYBIRTH");
    table.First();
    table.Next(); // 1960
    // The inner catch checks the message and rethrows, so that EXPECT_THROW can check the type.
    // Without the rethrow it would see no exception and fail.
    EXPECT_THROW(
        {
            try {
                SearchNearest(table, 0, "31.02.19xx", false, 0, "");
            } catch (const ConversionError& e) {
                EXPECT_STREQ(e.what(), "'31.02.19xx' ist kein gültiges Datum");
                throw;
            }
        },
        ConversionError);
    EXPECT_EQ(table.State(), data::DataSetState::Browse);
    EXPECT_EQ(table.FieldByName("GEBURT").AsString(), "01.05.1960");
    // The next move is an ordinary move, not the end of a key entry.
    table.Next();
    EXPECT_EQ(table.FieldByName("GEBURT").AsString(), "01.05.1970");
    // 1 January 1975 lies between the records of 1970 and 1980, so the later one is reached.
    SearchNearest(table, 0, "01.01.1975", false, 0, "");
    EXPECT_EQ(table.FieldByName("GEBURT").AsString(), "01.05.1980");
}

TEST(SearchNearest, ADetailSearchStaysWithinTheMastersKey)
{
    Table master;
    auto heads = std::make_unique<test::MemoryTableSource>();
    heads->AddField("KUNDNR", FieldKind::Integer).AddIndex("", "KUNDNR");
    heads->AddRecord({test::Int(1)}).AddRecord({test::Int(2)});
    test::OpenMemoryTable(master, std::move(heads));
    // Declared between the two tables because locals are destroyed in reverse order: detail goes
    // first, while the source it points to still exists, and the source goes before master.
    data::DataSource masterSource;
    masterSource.SetDataSet(&master);

    Table detail;
    auto lines = std::make_unique<test::MemoryTableSource>();
    lines->AddField("KUNDNR", FieldKind::Integer)
        .AddField("DATUM", FieldKind::Date)
        .AddIndex("KUNDNR", "KUNDNR")
        .AddIndex("KUNDDAT", "KUNDNR;DATUM");
    // KUNDNR 1 and 2 each get 1 March, 1 June and 1 September 2000. In KUNDDAT the September
    // record of 1 is followed by the March record of 2, which is where a search without the
    // master's limit would land.
    for (int k = 1; k <= 2; ++k) {
        for (int m = 1; m <= 3; ++m)
            lines->AddRecord({test::Int(k), test::Date(2000, m * 3, 1)});
    }
    test::OpenMemoryTable(detail, std::move(lines));
    detail.SetIndexName("KUNDDAT");
    detail.SetMasterFields("KUNDNR");
    detail.SetMasterSource(&masterSource);
    master.First();

    const SearchKeyFields fields = FillKeyFields(detail);
    ASSERT_EQ(fields.count, 1); // KUNDNR, shared with the master, is not offered
    // The position counts the table's fields, not the offered ones, so DATUM is 1 although it is
    // the only one offered. SearchNearest expects the same numbering.
    EXPECT_EQ(fields.first.position, 1);
    SearchNearest(detail, fields.first.position, "01.12.2000", false, 0, "");
    // Past the master's last detail: the last record of KUNDNR 1, not a record of KUNDNR 2.
    EXPECT_EQ(detail.FieldByName("KUNDNR").AsString(), "1");
    EXPECT_EQ(detail.FieldByName("DATUM").AsString(), "01.09.2000");
    // One day after the March record, so June is the first date not before it.
    SearchNearest(detail, fields.first.position, "02.03.2000", false, 0, "");
    EXPECT_EQ(detail.FieldByName("DATUM").AsString(), "01.06.2000");
}

// Works on a copy, so the permission changes leave the fixture alone.
TEST(TableMayBeModified, OpenAndWritable)
{
    test::TempDir dir;
    std::filesystem::copy_file(test::FixturePath("paradox/keyed.db"), dir / "keyed.db");
    // Replaces the whole mode, since the copy can take over the fixture's mode and the writable
    // case needs owner write.
    std::filesystem::permissions(dir / "keyed.db",
                                 std::filesystem::perms::owner_read | std::filesystem::perms::owner_write);
    Table table;
    table.SetTableName((dir / "keyed.db").string());
    EXPECT_FALSE(TableMayBeModified(table)); // closed
    table.Open();
    EXPECT_TRUE(TableMayBeModified(table));
    // Closed first, so that the next Open meets a file its owner can only read.
    table.Close();
    std::filesystem::permissions(dir / "keyed.db", std::filesystem::perms::owner_read);
    table.Open();
    if (::geteuid() != 0) { // root writes every file
        EXPECT_FALSE(TableMayBeModified(table));
    }
    Table memory;
    OpenPeople(memory);
    EXPECT_FALSE(TableMayBeModified(memory)); // no file of its own
}

// The program's directory is dropped, the name is cut at its first dot and .INI is added, with the
// letter case kept: tab.well.bin gives tab.INI. A slash is inserted only where the directory lacks
// one. A leading dot does not count as the cut, or .hidden would leave no name.
TEST(ListIniFileName, NamedAfterTheProgramUpToItsFirstDot)
{
    EXPECT_EQ(ListIniFileName("/home/u/.local/share/Tabwell", "/usr/bin/tabwell"),
              "/home/u/.local/share/Tabwell/tabwell.INI");
    EXPECT_EQ(ListIniFileName("/data/", "TABWELL.EXE"), "/data/TABWELL.INI");
    EXPECT_EQ(ListIniFileName("/data", "TABWELL"), "/data/TABWELL.INI");
    EXPECT_EQ(ListIniFileName("/data", "tab.well.bin"), "/data/tab.INI");
    EXPECT_EQ(ListIniFileName("/data", ".hidden"), "/data/.hidden.INI");
}

// The digit characters swap: an edit mask requires a digit at 0 and allows one at 9, a Qt input
// mask the other way round. So !99/99/0000;1;_ becomes 00.00.9999;_ with the ! dropped, the
// slashes replaced by the date separator and the middle part left out. The blank character follows
// the last semicolon and is _ if the edit mask names none. An escaped semicolon does not end the
// mask, and an empty mask stays empty.
TEST(InputMaskFromEditMask, MapsTheMaskCharacters)
{
    const struct
    {
        std::string edit;
        std::string want;
    } cases[] = {
        {"", ""},
        {"!99/99/0000;1;_", "00.00.9999;_"},
        {"00:00;1; ", "99:99; "},
        {">LL<ll;0;_", ">AA<aa;_"},
        {"<>Aa;1;*", "!Nn;*"},
        {"Cc#;1;_", "Xx#;_"},
        {"\\N\\0-00", "\\N\\0-99;_"}, // escaped mask characters stay literals
        {"DM 999", "\\DM 000;_"},     // D and M: a Qt mask character escaped, M literal as it is
        {"_0_", " 9 ;_"},
        {"00\\;00;1;_", "99\\;99;_"},
    };
    // The last two arguments are the separators put in for / and : in the edit mask.
    for (const auto& c : cases)
        EXPECT_EQ(InputMaskFromEditMask(c.edit, '.', ':'), c.want) << c.edit;
}

} // namespace
