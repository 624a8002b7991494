/*
 * Checks how a grid's column order and widths are read from and written to the "<name>:Fields"
 * section of an INI file. An entry's key is the column position and its value is "field;width", as
 * in "0=ORT;18". Each test writes or saves a real file in a temporary folder, opens the same small
 * table in memory, and compares the resulting layout as one line of text. Loading changes the
 * table it is given, so a fresh table is opened wherever the starting layout matters.
 */
#include "components/GridLayout.h"

#include "data/Table.h"
#include "platform/Error.h"
#include "platform/IniFile.h"
#include "support/MemoryTable.h"
#include "support/TestPaths.h"

#include <gtest/gtest.h>

#include <fstream>
#include <string>
#include <vector>

namespace tabwell::components {
namespace {

using data::FieldKind;
using platform::IniFile;

// A table whose visible fields are NAME (20) and ORT (15), with a hidden ID first.
void OpenKunden(data::Table& t)
{
    auto s = std::make_unique<test::MemoryTableSource>();
    s->AddField("ID", FieldKind::Integer)
        .AddField("NAME", FieldKind::String, 20)
        .AddField("ORT", FieldKind::String, 15);
    s->AddRecord({test::Int(1), test::Text("Maier"), test::Text("Bonn")});
    test::OpenMemoryTable(t, std::move(s));
    // The hidden ID keeps index 0 among the fields, so a column's position in the INI file and its
    // field index differ by one.
    t.FieldByName("ID").SetVisible(false);
}

std::string Layout(data::Table& t)
{
    std::string out;
    // Columns come in display order, so one string shows both order and width: an untouched table
    // gives "NAME;20 ORT;15".
    for (data::Field* f : GridColumns(t))
        out += (out.empty() ? "" : " ") + f->FieldName() + ";" + std::to_string(f->DisplayWidth());
    return out;
}

void WriteFile(const std::string& path, const std::string& text)
{
    // The unnamed stream is destroyed at the end of the statement, which flushes and closes the
    // file before a test reads it.
    std::ofstream(path) << text;
}

TEST(GridLayout, LoadPlacesAndSizesColumnsAsTheSectionSays)
{
    struct Case
    {
        const char* name;
        std::string file;
        std::string expected;
    };
    // An entry that cannot be used is skipped and the rest still apply. In "field gone", PLZ is
    // passed over and NAME goes to position 1 with width 30, which leaves ORT first with its own
    // width of 15.
    const Case cases[] = {
        {"both columns", "[L:Fields]\n0=ORT;18\n1=NAME;25\n", "ORT;18 NAME;25"},
        {"no semicolon", "[L:Fields]\n0=NAME\n", "NAME;20 ORT;15"},
        {"empty name", "[L:Fields]\n0=;10\n", "NAME;20 ORT;15"},
        {"field gone", "[L:Fields]\n0=PLZ;5\n1=NAME;30\n", "ORT;15 NAME;30"},
        {"hidden field before the columns", "[L:Fields]\n0=NAME;21\n1=ORT;16\n", "NAME;21 ORT;16"},
        {"names are exact", "[L:Fields]\n0=ort;18\n", "NAME;20 ORT;15"},
        {"section lookup ignores case", "[l:fields]\n0=ORT;18\n", "ORT;18 NAME;20"},
        {"empty file", "", "NAME;20 ORT;15"},
        {"other section", "[Other:Fields]\n0=ORT;18\n", "NAME;20 ORT;15"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        test::TempDir dir;
        const std::string path = (dir / "tabwell.INI").string();
        WriteFile(path, c.file);
        data::Table t;
        OpenKunden(t);
        // The result is true even when no entry applied, as with the empty file; it is false for
        // the table without columns further down.
        EXPECT_TRUE(LoadGridLayout(IniFile(path), "L", t));
        EXPECT_EQ(Layout(t), c.expected);
    }
}

TEST(GridLayout, AWidthThatIsNoNumberRaisesWithEarlierColumnsPlaced)
{
    test::TempDir dir;
    const std::string path = (dir / "tabwell.INI").string();
    WriteFile(path, "[L:Fields]\n0=ORT;18\n1=NAME;breit\n");
    data::Table t;
    OpenKunden(t);
    try {
        LoadGridLayout(IniFile(path), "L", t);
        FAIL() << "no error";
    } catch (const ConversionError& e) {
        EXPECT_EQ(std::string(e.what()), "'breit' ist kein gültiger Integerwert");
    }
    // Entries are applied one by one and not taken back: ORT was already placed when "breit"
    // failed, and NAME keeps its width of 20.
    EXPECT_EQ(Layout(t), "ORT;18 NAME;20");
}

TEST(GridLayout, AMissingFileOrATableWithoutColumnsChangesNothing)
{
    test::TempDir dir;
    data::Table t;
    OpenKunden(t);
    EXPECT_TRUE(LoadGridLayout(IniFile((dir / "none.INI").string()), "L", t));
    EXPECT_EQ(Layout(t), "NAME;20 ORT;15");
    data::Table closed;
    EXPECT_FALSE(LoadGridLayout(IniFile((dir / "none.INI").string()), "L", closed));
}

TEST(GridLayout, SaveErasesTheSectionFirstAndWritesTheColumns)
{
    test::TempDir dir;
    const std::string path = (dir / "tabwell.INI").string();
    // The old section has three entries and the table two columns, so key 2 would survive if the
    // section were only written over.
    WriteFile(path, "[Keep]\na=1\n[L:Fields]\n0=PLZ;5\n1=GONE;3\n2=ALT;4\n");
    data::Table t;
    OpenKunden(t);
    // Index 1 puts ORT behind the hidden ID and before NAME, which makes it the first visible
    // column.
    t.FieldByName("ORT").SetIndex(1);
    t.FieldByName("ORT").SetDisplayWidth(18);
    // This IniFile is gone at the end of the statement, so the one opened next sees only what has
    // reached the disk.
    SaveGridLayout(*std::make_unique<IniFile>(path), "L", t);
    IniFile ini(path);
    EXPECT_EQ(ini.ReadSection("L:Fields"), (std::vector<std::string>{"0", "1"}));
    EXPECT_EQ(ini.ReadString("L:Fields", "0", ""), "ORT;18");
    EXPECT_EQ(ini.ReadString("L:Fields", "1", ""), "NAME;20");
    EXPECT_EQ(ini.ReadString("Keep", "a", ""), "1");

    // What was written reads back to the same layout on a fresh copy of the table.
    data::Table again;
    OpenKunden(again);
    LoadGridLayout(ini, "L", again);
    EXPECT_EQ(Layout(again), "ORT;18 NAME;20");
}

TEST(GridLayout, TableNamesAndSections)
{
    // The name runs from the last slash to the last dot after it. The dot in "v1.2" is therefore
    // ignored, "Auf.Trag.DB" loses only ".DB", and a leading dot does not start an extension.
    EXPECT_EQ(TableNameOf("/data/firma/KUNDEN.DB"), "KUNDEN");
    EXPECT_EQ(TableNameOf("/data/firma/kunden.dbf"), "kunden");
    EXPECT_EQ(TableNameOf("/data/v1.2/Auf.Trag.DB"), "Auf.Trag");
    EXPECT_EQ(TableNameOf("/data/.hidden"), ".hidden");
    EXPECT_EQ(LayoutSectionName("SlcList-", "KUNDEN"), "SlcList-KUNDEN");
    // Square brackets delimit a section header in an INI file, so each one in a table name becomes
    // an underscore.
    EXPECT_EQ(LayoutSectionName("Browse-", "A[1]"), "Browse-A_1_");
    EXPECT_EQ(LayoutSection("SlcList-KUNDEN"), "SlcList-KUNDEN:Fields");
}

} // namespace
} // namespace tabwell::components
