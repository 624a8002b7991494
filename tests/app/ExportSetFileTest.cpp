#include "app/ExportSetFile.h"

#include "FakeWindow.h"
#include "platform/Error.h"
#include "support/MessageRecorder.h"
#include "support/TestPaths.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <string>

namespace tabwell::test {
namespace {

namespace fs = std::filesystem;
using exporting::GridColumn;

class ExportSetFileTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        fs::create_directories(m_dir / "data");
        fs::create_directories(m_dir / "export");
        WriteFileBytes(m_dir / "data" / "CUSTOMER.DB", "x");
        window.sourceDir = window.fileDir = window.saveDir = window.exportDir = m_dir.Path();
        window.tableFields = {"Number", "Name", "City"};
        window.tableIndexes = {"ByName", "ByCity"};
    }

    std::string Expand(std::string text) const
    {
        for (size_t at; (at = text.find("{dir}")) != std::string::npos;)
            text.replace(at, 5, m_dir.Path().string());
        return text;
    }
    std::string SetPath(const std::string& name = "CUST.EXP") const { return (m_dir / name).string(); }
    void WriteSet(const std::string& text, const std::string& name = "CUST.EXP") const
    {
        WriteFileBytes(SetPath(name), Expand(text));
    }
    void Open(const std::string& name = "CUST.EXP") { app::OpenExportSet(window, SetPath(name), name); }

    // A window as a user leaves it before File Save: a table chosen, two rows marked, a range.
    void FillWindow(FakeWindow& w) const
    {
        w.SetSourceDirectory((m_dir / "data").string());
        w.SelectSourceFile("CUSTOMER.DB");
        w.FileListChange();
        w.description = "Customers for the mailing";
        w.grid.SetCell(GridColumn::Export, 1, "YES");
        w.grid.SetCell(GridColumn::Export, 3, "YES");
        w.grid.SetCell(GridColumn::Size, 2, "30");
        w.grid.SetCell(GridColumn::From, 2, "A"); // bounds are not stored
        w.grid.SetCell(GridColumn::To, 2, "M");
        w.SetLines(true);
        w.separator = "<TAB>";
        w.filter = 1;
        w.mask = "*.DAT";
        w.exportDir = m_dir / "export";
        w.destination = (m_dir / "export" / "CUST.DAT").string();
        w.fieldNames = true;
        w.indexName = "ByCity";
        w.range = {"A", "", "M", "Z"};
        w.rangeActive = true;
    }

    TempDir m_dir;
    FakeWindow window;
    MessageRecorder messages;
};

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

TEST_F(ExportSetFileTest, ExampleSetOpensAsDescribed)
{
    WriteSet(kExample);
    Open();

    EXPECT_EQ(window.description, "Customers for the mailing");
    EXPECT_EQ(window.SelectedSourceFile(), (m_dir / "data" / "CUSTOMER.DB").string());
    EXPECT_EQ(window.setName, "CUST.EXP");
    // The stored rows, not the table's three fields.
    EXPECT_EQ(window.Rows(), (std::vector<std::string>{"YES|Number|I|0", "|Name|A|30"}));
    EXPECT_EQ(window.grid.RowCount(), exporting::FieldGrid::kDefaultRowCount);
    EXPECT_TRUE(window.columns);
    EXPECT_FALSE(window.lines);
    EXPECT_EQ(window.separator, ";");
    EXPECT_EQ(window.exportDir, m_dir / "export");
    EXPECT_EQ(window.destination, (m_dir / "export" / "CUSTOMER.TXT").string());
    EXPECT_TRUE(window.fieldNames);
    EXPECT_EQ(window.indexName, "ByName");
    EXPECT_EQ(window.range, (app::RangeTexts{"A", "", "M", ""}));
    EXPECT_TRUE(window.rangeActive);

    const std::vector<std::string> order = {
        "ResetExportSet",      "SetDescription",    "SetSourceDirectory", "SelectSourceFile",
        "DirListChange",       "FileListChange",    "SetExportSetName",   "ClearFieldList",
        "SetColumns",          "SetLines",          "UpdateFormatControls", "SetSeparator",
        "SetExportFileFilter", "SetExportFileMask", "SetExportDirectory", "SetDestination",
        "SetDestination",      "SetFieldNames",     "SetIndexName",       "SetRange",
        "SetRangeActive",      "SetRangeActive"};
    EXPECT_EQ(window.log, order);
}

TEST_F(ExportSetFileTest, SaveThenOpenGivesTheSameWindow)
{
    FillWindow(window);
    ASSERT_TRUE(app::SaveExportSet(window, SetPath(), "CUST.EXP", messages));
    EXPECT_TRUE(messages.Errors().empty());
    EXPECT_EQ(window.setName, "CUST.EXP");

    FakeWindow back;
    back.tableFields = {"Other"};
    back.tableIndexes = window.tableIndexes;
    app::OpenExportSet(back, SetPath(), "CUST.EXP");

    EXPECT_EQ(back.description, window.description);
    EXPECT_EQ(back.sourceDir, window.sourceDir);
    EXPECT_EQ(back.SelectedSourceFile(), window.SelectedSourceFile());
    EXPECT_EQ(back.Rows(), (std::vector<std::string>{"YES|Number|A|10", "|Name|A|30", "YES|City|A|10"}));
    EXPECT_EQ(back.grid.Cell(GridColumn::From, 2), "");
    EXPECT_EQ(back.grid.Cell(GridColumn::To, 2), "");
    EXPECT_EQ(back.columns, window.columns);
    EXPECT_EQ(back.lines, window.lines);
    EXPECT_FALSE(back.formatEnabled);
    EXPECT_EQ(back.separator, window.separator);
    EXPECT_EQ(back.filter, window.filter);
    EXPECT_EQ(back.mask, window.mask);
    EXPECT_EQ(back.exportDir, window.exportDir);
    EXPECT_EQ(back.destination, window.destination);
    EXPECT_EQ(back.fieldNames, window.fieldNames);
    EXPECT_EQ(back.indexName, window.indexName);
    EXPECT_EQ(back.range, window.range);
    EXPECT_EQ(back.rangeActive, window.rangeActive);
}

TEST_F(ExportSetFileTest, NewFileHasTheShapeOfTheExample)
{
    WriteSet(kExample, "EXAMPLE.EXP");
    Open("EXAMPLE.EXP");
    ASSERT_TRUE(app::SaveExportSet(window, SetPath(), "CUST.EXP", messages));

    // Blank lines between the sections are the profile file's business; the lines and their order are ours.
    auto lines = [](std::string text) {
        std::vector<std::string> out;
        std::string line;
        for (char ch : text + "\n") {
            if (ch == '\n') {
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

TEST_F(ExportSetFileTest, MissingRowKeysGiveTheirDefaults)
{
    WriteSet("[Settings]\nFields=3\n[TableFields]\nField-1=A\nSelection-1=YES\nType-1=N\nSize-1=0\n"
             "Field-3=C\nSelection-3=\nType-3=A\nSize-3=0x10\n");
    Open();
    EXPECT_EQ(window.Rows(), (std::vector<std::string>{"YES|A|N|0", "|?|?|0", "|C|A|16"}));
}

TEST_F(ExportSetFileTest, CountNoGridCanHaveIsRefusedByName)
{
    for (const char* count : {"99999999", "2147483647", "0x7FFFFFFF", "32768"}) {
        SCOPED_TRACE(count);
        WriteSet(std::string("[Settings]\nSourcepath={dir}/data\nFileName=CUSTOMER.DB\nFields=") + count +
                 "\n[TableFields]\nField-1=A\n");
        window.tableOpen = false;
        try {
            Open();
            ADD_FAILURE() << "the count was accepted";
        } catch (const Error& e) {
            const std::string text = e.what();
            EXPECT_NE(text.find("\"Fields\""), std::string::npos) << text;
            EXPECT_NE(text.find(SetPath()), std::string::npos) << text;
        }
        // Refused where it is read: the table is not opened and no row is made.
        EXPECT_FALSE(window.tableOpen);
        EXPECT_EQ(window.grid.RowCount(), exporting::FieldGrid::kDefaultRowCount);
    }

    // The most rows a grid can have still open, the rows the file lacks with their defaults.
    WriteSet("[Settings]\nFields=32767\n[TableFields]\nField-1=A\nField-32767=Z\n", "MAX.EXP");
    Open("MAX.EXP");
    EXPECT_EQ(window.grid.RowCount(), 32768);
    EXPECT_EQ(window.grid.Cell(GridColumn::Fieldname, 32767), "Z");
    EXPECT_EQ(window.grid.Cell(GridColumn::Fieldname, 2), "?");
}

TEST_F(ExportSetFileTest, StoredRangeBoundsMakeTheRangeActive)
{
    WriteSet("[Settings]\nRangeActive=0\nRangeEnd1=M\n");
    Open();
    EXPECT_EQ(window.range, (app::RangeTexts{"", "", "M", ""}));
    EXPECT_TRUE(window.rangeActive);

    WriteSet("[Settings]\nRangeActive=1\n", "FLAG.EXP");
    Open("FLAG.EXP");
    EXPECT_TRUE(window.rangeActive);

    WriteSet("[Settings]\nRangeActive=0\n", "NONE.EXP");
    Open("NONE.EXP");
    EXPECT_FALSE(window.rangeActive);
}

TEST_F(ExportSetFileTest, MissingFileGivesEmptyGridWithCurrentTableOpen)
{
    window.SetSourceDirectory((m_dir / "data").string());
    window.SelectSourceFile("CUSTOMER.DB");
    Open("NOTHERE.EXP");
    EXPECT_TRUE(window.tableOpen);
    EXPECT_TRUE(window.Rows().empty());
    EXPECT_EQ(window.grid.RowCount(), exporting::FieldGrid::kDefaultRowCount);
    EXPECT_EQ(window.setName, "NOTHERE.EXP");
    EXPECT_TRUE(window.columns);
    EXPECT_EQ(window.mask, "*.TXT");
}

TEST_F(ExportSetFileTest, RefusedStepsStopTheOpening)
{
    // A directory that is gone: the reset and the description stay, nothing after.
    WriteSet("[Settings]\nDescription=D\nSourcepath={dir}/gone\nFields=1\n[TableFields]\nField-1=X\n");
    window.setName = "OLD.EXP";
    EXPECT_THROW(Open(), IoError);
    EXPECT_EQ(window.description, "D");
    EXPECT_EQ(window.setName, "NONAME.EXP");
    EXPECT_TRUE(window.Rows().empty());

    // An index the open table lacks: the range keys are not applied.
    WriteSet("[Settings]\nSourcepath={dir}/data\nFileName=CUSTOMER.DB\nIndexName=Nope\nRangeBegin1=A\n",
             "INDEX.EXP");
    try {
        Open("INDEX.EXP");
        FAIL() << "the index was accepted";
    } catch (const EngineError& e) {
        EXPECT_EQ(std::string(e.what()), "Index 'Nope' nicht gefunden");
    }
    EXPECT_EQ(window.setName, "INDEX.EXP");
    EXPECT_EQ(window.range, app::RangeTexts{});
    EXPECT_FALSE(window.rangeActive);
}

TEST_F(ExportSetFileTest, SavingOverALongerSetRewritesTheRows)
{
    WriteSet("[Settings]\nDescription=old\nExtra=kept\nFields=4\n[TableFields]\nField-1=a\nField-2=b\n"
             "Field-3=c\nField-4=d\nSize-4=5\n[Notes]\nNote=kept too\n");
    window.grid.SetCell(GridColumn::Fieldname, 1, "Only");
    window.grid.SetCell(GridColumn::Size, 1, "7");
    ASSERT_TRUE(app::SaveExportSet(window, SetPath(), "CUST.EXP", messages));

    const std::string text = ReadFileBytes(SetPath());
    EXPECT_EQ(text.find("Field-2"), std::string::npos);
    EXPECT_EQ(text.find("Size-4"), std::string::npos);
    EXPECT_NE(text.find("Extra=kept"), std::string::npos);
    EXPECT_NE(text.find("Note=kept too"), std::string::npos);
    EXPECT_NE(text.find("Fields=1\n"), std::string::npos);
    EXPECT_NE(text.find("Description=\n"), std::string::npos);

    FakeWindow back;
    app::OpenExportSet(back, SetPath(), "CUST.EXP");
    EXPECT_EQ(back.Rows(), (std::vector<std::string>{"|Only||7"}));
}

TEST_F(ExportSetFileTest, EmptyWindowWritesNoRowSection)
{
    ASSERT_TRUE(app::SaveExportSet(window, SetPath(), "CUST.EXP", messages));
    const std::string text = ReadFileBytes(SetPath());
    EXPECT_NE(text.find("Fields=0"), std::string::npos);
    EXPECT_EQ(text.find("[TableFields]"), std::string::npos);
}

TEST_F(ExportSetFileTest, TwentyFiveRowsGrowTheGridByOne)
{
    window.grid.SetRowCount(26);
    for (int r = 1; r <= 25; ++r) {
        window.grid.SetCell(GridColumn::Fieldname, r, "F" + std::to_string(r));
        window.grid.SetCell(GridColumn::Size, r, std::to_string(r));
    }
    ASSERT_TRUE(app::SaveExportSet(window, SetPath(), "CUST.EXP", messages));
    const std::string text = ReadFileBytes(SetPath());
    EXPECT_NE(text.find("Field-25=F25"), std::string::npos);
    EXPECT_NE(text.find("Fields=25"), std::string::npos);

    FakeWindow back;
    app::OpenExportSet(back, SetPath(), "CUST.EXP");
    EXPECT_EQ(back.grid.RowCount(), 26);
    EXPECT_EQ(back.grid.Cell(GridColumn::Fieldname, 25), "F25");
    EXPECT_EQ(back.grid.Cell(GridColumn::Size, 25), "25");
}

struct SaveFailure
{
    const char* name;
    bool directoryInTheWay; // the set's path is a directory: nothing can be written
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

TEST_P(ExportSetSaveFailure, ReportsCanNotSaveKeepsTheOldSetAndRenamesAllTheSame)
{
    const SaveFailure& c = GetParam();
    if (c.directoryInTheWay)
        fs::create_directories(SetPath());
    else
        WriteSet(kExample);
    const std::string before = c.directoryInTheWay ? std::string() : ReadFileBytes(SetPath());
    window.description = "Set";
    window.grid.SetCell(GridColumn::Fieldname, 1, "A");
    window.grid.SetCell(GridColumn::Size, 1, "1");
    window.grid.SetCell(GridColumn::Fieldname, 2, "B");
    window.grid.SetCell(GridColumn::Size, 2, c.badSize ? c.badSize : "2");

    EXPECT_FALSE(app::SaveExportSet(window, SetPath(), "CUST.EXP", messages));

    EXPECT_EQ(messages.Errors(), std::vector<std::string>{"Can not save " + SetPath()});
    EXPECT_EQ(window.setName, "CUST.EXP");
    if (!c.directoryInTheWay) {
        // The set that was there is whole, and it still opens as it did.
        EXPECT_EQ(ReadFileBytes(SetPath()), before);
        FakeWindow back;
        back.tableFields = window.tableFields;
        back.tableIndexes = window.tableIndexes;
        app::OpenExportSet(back, SetPath(), "CUST.EXP");
        EXPECT_EQ(back.Rows(), (std::vector<std::string>{"YES|Number|I|0", "|Name|A|30"}));
    }
    // No temporary file is left beside it.
    size_t entries = 0;
    for (const auto& entry : fs::directory_iterator(m_dir.Path()))
        entries += entry.path().filename().string().rfind(".CUST.EXP", 0) == 0 ? 1 : 0;
    EXPECT_EQ(entries, 0u);
}

INSTANTIATE_TEST_SUITE_P(Cases, ExportSetSaveFailure, ::testing::ValuesIn(kSaveFailures),
                         [](const auto& param) { return std::string(param.param.name); });

TEST_F(ExportSetFileTest, FileNewReopensTheSelectedTable)
{
    window.SetSourceDirectory((m_dir / "data").string());
    window.SelectSourceFile("CUSTOMER.DB");
    window.exportDir = m_dir / "export";
    window.destination = "TYPED";
    window.setName = "OLD.EXP";
    window.exportFileSelected = true;
    window.log.clear();

    app::NewExportSet(window);

    EXPECT_EQ(window.setName, "NONAME.EXP");
    EXPECT_TRUE(window.tableOpen);
    EXPECT_EQ(window.Rows(), (std::vector<std::string>{"|Number|A|10", "|Name|A|10", "|City|A|10"}));
    EXPECT_EQ(window.destination, (m_dir / "export").string());
    EXPECT_FALSE(window.exportFileSelected);
    EXPECT_EQ(window.log, (std::vector<std::string>{"ResetExportSet", "DirListChange", "FileListChange",
                                                    "SetDestination", "ClearExportFileSelection"}));
}

TEST(ExportSetNames, ChooserOkRuleAndSetPaths)
{
    EXPECT_TRUE(app::ExportSetFile::AcceptsName("CUST.EXP"));
    EXPECT_TRUE(app::ExportSetFile::AcceptsName("CUST"));
    EXPECT_TRUE(app::ExportSetFile::AcceptsName("noname.exp"));
    EXPECT_FALSE(app::ExportSetFile::AcceptsName("NONAME.EXP"));
    EXPECT_FALSE(app::ExportSetFile::AcceptsName(""));
    EXPECT_FALSE(app::ExportSetFile::AcceptsName("*.EXP"));
    EXPECT_FALSE(app::ExportSetFile::AcceptsName("A*"));

    EXPECT_EQ(app::ExportSetFile::PathFor("/sets", "A"), "/sets/A");
    EXPECT_EQ(app::ExportSetFile::PathFor("/", "A.EXP"), "/A.EXP");

    EXPECT_TRUE(app::ExportSetFile::IsExportSetPath("/x/a.exp"));
    EXPECT_TRUE(app::ExportSetFile::IsExportSetPath("A.Exp"));
    EXPECT_FALSE(app::ExportSetFile::IsExportSetPath("a.exp.db"));
    EXPECT_FALSE(app::ExportSetFile::IsExportSetPath("EXP"));
}

} // namespace
} // namespace tabwell::test
