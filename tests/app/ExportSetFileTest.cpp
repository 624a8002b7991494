/*
 * Checks how export choices are stored in a set file, read back, defaulted and refused. The
 * fixture holds a temporary directory: WriteSet puts hand-written text there, Write and Read go
 * through the code under test, and Rows turns a grid into texts that are easy to compare. Paths in
 * hand-written sets use {dir}, which is replaced by the real directory. The failure cases at the
 * end run the same fixture once for each entry of a table and check that a failed save leaves the
 * old set as it was.
 */
#include "app/ExportSetFile.h"

#include "platform/Error.h"
#include "support/TestPaths.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

namespace tabwell::test {
namespace {

namespace fs = std::filesystem;
using exporting::GridColumn;

// The rows of a grid as "Export|Fieldname|Type|Size" texts, up to the last row with any text.
std::vector<std::string> Rows(const exporting::FieldGrid& grid)
{
    std::vector<std::string> rows;
    // Row 0 holds no field, so the rows of a set start at 1 and RowCount is one more than the last
    // row's number.
    for (int r = 1; r < grid.RowCount(); ++r) {
        std::string row;
        for (int c = 0; c < 4; ++c)
            row += (c ? "|" : "") + grid.Cell(c, r);
        rows.push_back(row);
    }
    // A grid has spare rows after the filled ones; "|||" is a row with four empty cells. Only the
    // trailing ones go, so an empty row between filled ones would still show in a comparison.
    while (!rows.empty() && rows.back() == "|||")
        rows.pop_back();
    return rows;
}

class ExportSetFileTest : public ::testing::Test
{
protected:
    std::string Expand(std::string text) const
    {
        // The search starts from the front after each replacement, so the directory's own path
        // must not contain "{dir}", or the loop would not end. The 5 is the length of that mark.
        for (size_t at; (at = text.find("{dir}")) != std::string::npos;)
            text.replace(at, 5, m_dir.Path().string());
        return text;
    }
    std::string SetPath(const std::string& name = "CUST.EXP") const { return (m_dir / name).string(); }
    void WriteSet(const std::string& text, const std::string& name = "CUST.EXP") const
    {
        WriteFileBytes(SetPath(name), Expand(text));
    }
    app::ExportChoices Read(const std::string& name = "CUST.EXP") const
    {
        // Each call makes a new ExportSetFile, so a read after a write depends on the file and not
        // on anything an object remembers.
        return app::ExportSetFile(SetPath(name)).Read();
    }
    void Write(const app::ExportChoices& choices, const std::string& name = "CUST.EXP") const
    {
        app::ExportSetFile(SetPath(name)).Write(choices);
    }

    // What a window gives before File Save: a table chosen, two rows marked, a range.
    app::ExportChoices Filled() const
    {
        app::ExportChoices c;
        c.description = "Customers for the mailing";
        c.sourceDirectory = (m_dir / "data").string();
        c.sourceFile = (m_dir / "data" / "CUSTOMER.DB").string();
        c.saveDirectory = (m_dir / "sets").string(); // not part of a set
        const char* const names[] = {"Number", "Name", "City"};
        for (int r = 1; r <= 3; ++r) {
            c.grid.SetCell(GridColumn::Fieldname, r, names[r - 1]);
            c.grid.SetCell(GridColumn::Type, r, "A");
            c.grid.SetCell(GridColumn::Size, r, "10");
        }
        // Row 2 stays unmarked, so the round trip covers both states of the Export cell.
        c.grid.SetCell(GridColumn::Export, 1, "YES");
        c.grid.SetCell(GridColumn::Export, 3, "YES");
        c.grid.SetCell(GridColumn::Size, 2, "30");
        c.grid.SetCell(GridColumn::From, 2, "A"); // bounds are not stored
        c.grid.SetCell(GridColumn::To, 2, "M");
        // Columns, lines, separator and mask all differ from what a missing key gives, so a key
        // lost in writing shows up as a difference after reading.
        c.columns = false;
        c.lines = true;
        c.separator = "<TAB>";
        c.exportFileFilter = 1;
        c.exportFileMask = "*.DAT";
        c.exportDirectory = (m_dir / "export").string();
        c.destination = (m_dir / "export" / "CUST.DAT").string();
        c.fieldNames = true;
        c.indexName = "ByCity";
        // An empty bound between filled ones shows whether the four texts keep their places.
        c.range = {true, "A", "", "M", "Z"};
        return c;
    }

    TempDir m_dir;
};

// Serves both as input and, in NewFileHasTheShapeOfTheExample, as the expected output, so the
// order of its keys matters as much as their values.
const char* const kExample = "[Settings]\n"
                             "Description=Customers for the mailing\n"
                             "Sourcepath={dir}/data\n"
                             "FileName={dir}/data/CUSTOMER.DB\n"
                             "Fields=2\n"
                             "Columns=1\n"
                             "Lines=0\n"
                             "Separator=;\n"
                             "ExportFileFilter=0\n"
                             "ExportFileMask=*.TXT\n"
                             "ExportDir={dir}/export\n"
                             "ExportFile={dir}/export/CUSTOMER.TXT\n"
                             "FieldNames=1\n"
                             "IndexName=ByName\n"
                             "RangeBegin1=A\n"
                             "RangeBegin2=\n"
                             "RangeEnd1=M\n"
                             "RangeEnd2=\n"
                             "RangeActive=1\n"
                             "\n"
                             "[TableFields]\n"
                             "Field-1=Number\n"
                             "Selection-1=YES\n"
                             "Type-1=I\n"
                             "Size-1=0\n"
                             "Field-2=Name\n"
                             "Selection-2=\n"
                             "Type-2=A\n"
                             "Size-2=30\n";

TEST_F(ExportSetFileTest, ExampleSetReadsAsDescribed)
{
    WriteSet(kExample);
    const app::ExportChoices c = Read();

    EXPECT_EQ(c.description, "Customers for the mailing");
    EXPECT_EQ(c.sourceDirectory, (m_dir / "data").string());
    EXPECT_EQ(c.sourceFile, (m_dir / "data" / "CUSTOMER.DB").string());
    EXPECT_EQ(c.fieldCount, 2);
    // The empty Selection-2 reads as an empty Export cell, which is how an unmarked row looks.
    EXPECT_EQ(Rows(c.grid), (std::vector<std::string>{"YES|Number|I|0", "|Name|A|30"}));
    // Two fields do not shrink the grid below its default number of rows.
    EXPECT_EQ(c.grid.RowCount(), exporting::FieldGrid::kDefaultRowCount);
    EXPECT_TRUE(c.columns);
    EXPECT_FALSE(c.lines);
    EXPECT_EQ(c.separator, ";");
    EXPECT_EQ(c.exportFileFilter, 0);
    EXPECT_EQ(c.exportFileMask, "*.TXT");
    EXPECT_EQ(c.exportDirectory, (m_dir / "export").string());
    EXPECT_EQ(c.destination, (m_dir / "export" / "CUSTOMER.TXT").string());
    EXPECT_TRUE(c.fieldNames);
    // The example has no key for the migration choice, nor for the code page checked below, so
    // both show their values for a set that does not mention them.
    EXPECT_FALSE(c.migration);
    EXPECT_EQ(c.indexName, "ByName");
    EXPECT_EQ(c.range, (filter::ExportRange{true, "A", "", "M", ""}));
    EXPECT_EQ(c.codePage, 0);
    EXPECT_NO_THROW(app::ExportSetFile(SetPath()).CheckFieldCount(c));
}

TEST_F(ExportSetFileTest, WriteThenReadGivesTheSameChoices)
{
    const app::ExportChoices written = Filled();
    Write(written);
    const app::ExportChoices back = Read();

    EXPECT_EQ(back.description, written.description);
    EXPECT_EQ(back.sourceDirectory, written.sourceDirectory);
    EXPECT_EQ(back.sourceFile, written.sourceFile);
    // Filled gives a save directory, and it must not come back.
    EXPECT_EQ(back.saveDirectory, "");
    // Filled leaves fieldCount alone, so the 3 can only come from the filled rows of the grid.
    EXPECT_EQ(back.fieldCount, 3);
    EXPECT_EQ(Rows(back.grid), (std::vector<std::string>{"YES|Number|A|10", "|Name|A|30", "YES|City|A|10"}));
    EXPECT_EQ(back.grid.Cell(GridColumn::From, 2), "");
    EXPECT_EQ(back.grid.Cell(GridColumn::To, 2), "");
    EXPECT_EQ(back.columns, written.columns);
    EXPECT_EQ(back.lines, written.lines);
    EXPECT_EQ(back.separator, written.separator);
    EXPECT_EQ(back.exportFileFilter, written.exportFileFilter);
    EXPECT_EQ(back.exportFileMask, written.exportFileMask);
    EXPECT_EQ(back.exportDirectory, written.exportDirectory);
    EXPECT_EQ(back.destination, written.destination);
    EXPECT_EQ(back.fieldNames, written.fieldNames);
    EXPECT_EQ(back.indexName, written.indexName);
    EXPECT_EQ(back.range, written.range);
}

TEST_F(ExportSetFileTest, NewFileHasTheShapeOfTheExample)
{
    // The example is read under one name and written under another, so no old file lends the new
    // one its order of keys.
    WriteSet(kExample, "EXAMPLE.EXP");
    Write(Read("EXAMPLE.EXP"));

    // Blank lines between the sections are the profile file's business; the lines and their order are ours.
    auto lines = [](std::string text) {
        std::vector<std::string> out;
        std::string line;
        // The added line end closes a last line that has none; otherwise its text would stay in
        // the buffer and be lost.
        for (char ch : text + "\n") {
            if (ch == '\n') {
                // Dropping the carriage return makes files with either kind of line end compare
                // equal.
                if (!line.empty() && line.back() == '\r')
                    line.pop_back();
                if (!line.empty())
                    out.push_back(line);
                line.clear();
            } else {
                line += ch;
            }
        }
        return out;
    };
    EXPECT_EQ(lines(ReadFileBytes(SetPath())), lines(Expand(kExample)));
}

TEST_F(ExportSetFileTest, MissingKeysGiveTheirDefaults)
{
    WriteSet("[Settings]\nFields=3\n[TableFields]\nField-1=A\nSelection-1=YES\nType-1=N\nSize-1=0\n"
             "Field-3=C\nSelection-3=\nType-3=A\nSize-3=0x10\n");
    // Field 2 lies within the count but has no keys: its name and type become "?", its size 0 and
    // its mark empty. The size 0x10 is read as hexadecimal and shown as 16.
    EXPECT_EQ(Rows(Read().grid), (std::vector<std::string>{"YES|A|N|0", "|?|?|0", "|C|A|16"}));

    // No file at all: every key's default, no rows.
    const app::ExportChoices none = Read("NOTHERE.EXP");
    EXPECT_TRUE(Rows(none.grid).empty());
    EXPECT_EQ(none.grid.RowCount(), exporting::FieldGrid::kDefaultRowCount);
    EXPECT_EQ(none.fieldCount, 0);
    EXPECT_TRUE(none.columns);
    EXPECT_FALSE(none.lines);
    EXPECT_EQ(none.separator, ";");
    EXPECT_EQ(none.exportFileMask, "*.TXT");
    // The joined text is empty only if all four parts are.
    EXPECT_EQ(none.sourceDirectory + none.sourceFile + none.exportDirectory + none.indexName, "");
    EXPECT_FALSE(none.range.active);
}

TEST_F(ExportSetFileTest, CountNoGridCanHaveIsRefusedByName)
{
    // 32768 is the smallest count refused, one above the largest accepted below. 2147483647 and
    // 0x7FFFFFFF are the same number in two notations; adding row 0 to it would overflow a 32-bit
    // int.
    for (const char* count : {"99999999", "2147483647", "0x7FFFFFFF", "32768"}) {
        SCOPED_TRACE(count);
        WriteSet(std::string("[Settings]\nSourcepath={dir}/data\nFileName=CUSTOMER.DB\nFields=") + count +
                 "\n[TableFields]\nField-1=A\n");
        // Reading does not throw for such a count: it leaves the grid at its default size, and
        // CheckFieldCount raises the error afterwards from the choices that were read.
        const app::ExportChoices c = Read();
        // No row is made for it.
        EXPECT_EQ(c.grid.RowCount(), exporting::FieldGrid::kDefaultRowCount);
        EXPECT_TRUE(Rows(c.grid).empty());
        try {
            app::ExportSetFile(SetPath()).CheckFieldCount(c);
            // Reached only when nothing was thrown. It records the failure without leaving the
            // loop, so the remaining counts are still tried.
            ADD_FAILURE() << "the count was accepted";
        } catch (const Error& e) {
            const std::string text = e.what();
            // The message has to name both the key and the file, so the user can find the entry.
            EXPECT_NE(text.find("\"Fields\""), std::string::npos) << text;
            EXPECT_NE(text.find(SetPath()), std::string::npos) << text;
        }
    }

    // The most rows a grid can have are read, the rows the file lacks with their defaults.
    WriteSet("[Settings]\nFields=32767\n[TableFields]\nField-1=A\nField-32767=Z\n", "MAX.EXP");
    const app::ExportChoices most = Read("MAX.EXP");
    EXPECT_NO_THROW(app::ExportSetFile(SetPath("MAX.EXP")).CheckFieldCount(most));
    // 32767 fields and row 0.
    EXPECT_EQ(most.grid.RowCount(), 32768);
    EXPECT_EQ(most.grid.Cell(GridColumn::Fieldname, 32767), "Z");
    EXPECT_EQ(most.grid.Cell(GridColumn::Fieldname, 2), "?");
}

TEST_F(ExportSetFileTest, StoredRangeBoundsMakeTheRangeActive)
{
    // One stored bound is enough to switch the range on, even against a flag of 0.
    WriteSet("[Settings]\nRangeActive=0\nRangeEnd1=M\n");
    EXPECT_EQ(Read().range, (filter::ExportRange{true, "", "", "M", ""}));

    // The flag also works alone, without any bound.
    WriteSet("[Settings]\nRangeActive=1\n", "FLAG.EXP");
    EXPECT_TRUE(Read("FLAG.EXP").range.active);

    // With neither flag nor bound the range stays off.
    WriteSet("[Settings]\nRangeActive=0\n", "NONE.EXP");
    EXPECT_FALSE(Read("NONE.EXP").range.active);
}

TEST_F(ExportSetFileTest, SavingOverALongerSetRewritesTheRows)
{
    // The old set has more rows than the new one, and also a key and a section that no choice
    // stands for. The save must remove the former and keep the latter.
    WriteSet("[Settings]\nDescription=old\nExtra=kept\nFields=4\n[TableFields]\nField-1=a\nField-2=b\n"
             "Field-3=c\nField-4=d\nSize-4=5\n[Notes]\nNote=kept too\n");
    app::ExportChoices c;
    c.grid.SetCell(GridColumn::Fieldname, 1, "Only");
    c.grid.SetCell(GridColumn::Size, 1, "7");
    Write(c);

    const std::string text = ReadFileBytes(SetPath());
    // Rows 2 to 4 must go from the file itself; the smaller count alone would hide them from a
    // reader but leave them lying there.
    EXPECT_EQ(text.find("Field-2"), std::string::npos);
    EXPECT_EQ(text.find("Size-4"), std::string::npos);
    EXPECT_NE(text.find("Extra=kept"), std::string::npos);
    EXPECT_NE(text.find("Note=kept too"), std::string::npos);
    // The line end belongs to the search, since "Fields=1" alone would also match "Fields=10".
    EXPECT_NE(text.find("Fields=1\n"), std::string::npos);
    // An empty description replaces the old one with an empty value.
    EXPECT_NE(text.find("Description=\n"), std::string::npos);
    // The empty Type comes back empty and not as "?", because that default is for a missing key
    // only.
    EXPECT_EQ(Rows(Read().grid), (std::vector<std::string>{"|Only||7"}));
}

TEST_F(ExportSetFileTest, EmptyGridWritesNoRowSection)
{
    Write(app::ExportChoices{});
    const std::string text = ReadFileBytes(SetPath());
    EXPECT_NE(text.find("Fields=0"), std::string::npos);
    // With no field to store, not even the section's heading is written.
    EXPECT_EQ(text.find("[TableFields]"), std::string::npos);
}

TEST_F(ExportSetFileTest, TwentyFiveRowsGrowTheGridByOne)
{
    app::ExportChoices c;
    // 25 fields and row 0.
    c.grid.SetRowCount(26);
    for (int r = 1; r <= 25; ++r) {
        c.grid.SetCell(GridColumn::Fieldname, r, "F" + std::to_string(r));
        c.grid.SetCell(GridColumn::Size, r, std::to_string(r));
    }
    Write(c);
    const std::string text = ReadFileBytes(SetPath());
    EXPECT_NE(text.find("Field-25=F25"), std::string::npos);
    EXPECT_NE(text.find("Fields=25"), std::string::npos);

    const app::ExportChoices back = Read();
    // Reading starts from new choices, so the grid has to reach 26 rows by itself to hold field
    // 25.
    EXPECT_EQ(back.grid.RowCount(), 26);
    EXPECT_EQ(back.grid.Cell(GridColumn::Fieldname, 25), "F25");
    EXPECT_EQ(back.grid.Cell(GridColumn::Size, 25), "25");
}

struct SaveFailure
{
    // Becomes the last part of the test's name, where GoogleTest takes only letters, digits and
    // underscores.
    const char* name;
    bool directoryInTheWay; // the set's path is a directory: nothing can be written
    // Null means the size is not at fault, which differs from "", an empty cell that must be
    // refused.
    const char* badSize;    // a Size cell that is no integer
};

const SaveFailure kSaveFailures[] = {
    {"UnwritableDestination", true, nullptr},
    {"SizeIsNoInteger", false, "1x"},
    {"SizeIsEmpty", false, ""},
    // The Size editor's "##" mask lets a sign through on its own.
    {"SizeIsMinus", false, "-"},
    {"SizeIsPlus", false, "+"},
};

class ExportSetSaveFailure : public ExportSetFileTest, public ::testing::WithParamInterface<SaveFailure>
{
};

TEST_P(ExportSetSaveFailure, RaisesAndKeepsTheOldSetWhole)
{
    const SaveFailure& c = GetParam();
    if (c.directoryInTheWay)
        fs::create_directories(SetPath());
    else
        WriteSet(kExample);
    const std::string before = c.directoryInTheWay ? std::string() : ReadFileBytes(SetPath());
    app::ExportChoices choices;
    choices.description = "Set";
    // The first row is good and the fault sits in the second, so a save that wrote each row as it
    // checked it would already have changed the file.
    choices.grid.SetCell(GridColumn::Fieldname, 1, "A");
    choices.grid.SetCell(GridColumn::Size, 1, "1");
    choices.grid.SetCell(GridColumn::Fieldname, 2, "B");
    choices.grid.SetCell(GridColumn::Size, 2, c.badSize ? c.badSize : "2");

    EXPECT_ANY_THROW(Write(choices));

    // A directory in the way has no old contents to compare.
    if (!c.directoryInTheWay) {
        // The set that was there is whole, and it still reads as it did.
        EXPECT_EQ(ReadFileBytes(SetPath()), before);
        EXPECT_EQ(Rows(Read().grid), (std::vector<std::string>{"YES|Number|I|0", "|Name|A|30"}));
    }
    // No temporary file is left beside it.
    size_t entries = 0;
    // rfind with position 0 tests whether the name starts with the text. The leading dot keeps
    // CUST.EXP itself out of the count.
    for (const auto& entry : fs::directory_iterator(m_dir.Path()))
        entries += entry.path().filename().string().rfind(".CUST.EXP", 0) == 0 ? 1 : 0;
    EXPECT_EQ(entries, 0u);
}

INSTANTIATE_TEST_SUITE_P(Cases, ExportSetSaveFailure, ::testing::ValuesIn(kSaveFailures),
                         [](const auto& param) { return std::string(param.param.name); });

TEST(ExportSetNames, ChooserOkRuleAndSetPaths)
{
    EXPECT_TRUE(app::ExportSetFile::AcceptsName("CUST.EXP"));
    EXPECT_TRUE(app::ExportSetFile::AcceptsName("CUST"));
    EXPECT_TRUE(app::ExportSetFile::AcceptsName("noname.exp"));
    // Only the capital spelling is refused; the lower-case one above passes as an ordinary name.
    EXPECT_FALSE(app::ExportSetFile::AcceptsName("NONAME.EXP"));
    EXPECT_FALSE(app::ExportSetFile::AcceptsName(""));
    EXPECT_FALSE(app::ExportSetFile::AcceptsName("*.EXP"));
    EXPECT_FALSE(app::ExportSetFile::AcceptsName("A*"));

    EXPECT_EQ(app::ExportSetFile::PathFor("/sets", "A"), "/sets/A");
    // The root already ends with the separator, so no second one is added.
    EXPECT_EQ(app::ExportSetFile::PathFor("/", "A.EXP"), "/A.EXP");

    EXPECT_TRUE(app::ExportSetFile::IsExportSetPath("/x/a.exp"));
    EXPECT_TRUE(app::ExportSetFile::IsExportSetPath("A.Exp"));
    // Only the last extension counts, in any case of letters, and the dot is part of it: "EXP"
    // alone is a plain name.
    EXPECT_FALSE(app::ExportSetFile::IsExportSetPath("a.exp.db"));
    EXPECT_FALSE(app::ExportSetFile::IsExportSetPath("EXP"));
}

} // namespace
} // namespace tabwell::test
