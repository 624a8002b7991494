/*
 * Checks how app::SettingsFile turns the window's choices into Tabwell.INI and back. The fixture
 * builds a directory tree and a set of default choices; tests either write the file's text
 * themselves and read it through SettingsFile, or write choices and compare the file byte for
 * byte. A table of cases covers defaults and odd values, and the last tests make the write fail to
 * check the error raised or that the old file survives.
 */
#include "app/SettingsFile.h"

#include "platform/Error.h"
#include "platform/FileReplacement.h"
#include "support/TestPaths.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <string>

namespace tabwell::test {
namespace {

namespace fs = std::filesystem;

// A configuration directory and a small tree of source, set and destination directories.
class SettingsFileTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // Only the directory is made, not the settings file, so a test that writes nothing first
        // starts in the state of a first run.
        fs::create_directories(m_dir / "config");
        fs::create_directories(m_dir / "data");
        fs::create_directories(m_dir / "sets");
        fs::create_directories(m_dir / "out");
        WriteFileBytes(m_dir / "data" / "CUSTOMER.DB", "x");
        // The choices a window standing in the temporary directory gives, nothing selected.
        choices.sourceDirectory = choices.saveDirectory = choices.exportDirectory = m_dir.Path().string();
    }

    // Replaces "{dir}" by the temporary directory.
    std::string Expand(std::string text) const
    {
        // Each round searches from the front again, so the temporary path must not itself contain
        // the placeholder.
        for (size_t at; (at = text.find("{dir}")) != std::string::npos;)
            text.replace(at, 5, m_dir.Path().string());
        return text;
    }
    // The body holds only key lines; the section header is added here, so an empty body still
    // gives a file with an empty section.
    void WriteSettings(const std::string& body) { WriteFileBytes(IniPath(), Expand("[Settings]\n" + body)); }
    // Must be the same name SettingsFile uses in its directory, since tests plant and compare the
    // file through this path.
    fs::path IniPath() const { return m_dir / "config" / "Tabwell.INI"; }
    // Each call builds a new object, so a Read after a Write gets its values from the disk and not
    // from anything the writing object kept.
    app::SettingsFile File() const { return app::SettingsFile(m_dir / "config"); }

    TempDir m_dir;
    app::ExportChoices choices;
};

// One settings text and the choices expected from it; the defaults in the members' order are true,
// false, ";", 0, "*.TXT", "" and false.
struct ReadCase
{
    // Becomes part of the GoogleTest name, so it must be unique and consist of letters and digits.
    const char* name;
    const char* body; // the section's lines; nullptr: no settings file at all
    bool columns;
    bool lines;
    const char* separator;
    int filter;
    const char* mask;
    const char* destination;
    bool fieldNames;
};

// A value that is not a number falls back to its key's own default: "yes" gives true for Columns
// but false for Lines, and a filter of "two" gives 0. Hexadecimal numbers do count, so 0x1 is true
// and 0X0 false. When both layouts are stored as 1, Lines wins and Columns is reported off.
const ReadCase kReadCases[] = {
    {"NoFile", nullptr, true, false, ";", 0, "*.TXT", "", false},
    {"EmptySection", "", true, false, ";", 0, "*.TXT", "", false},
    {"NeitherLayout", "Columns=0\nLines=0\n", false, false, ";", 0, "*.TXT", "", false},
    {"BothLayoutsLinesWins", "Columns=1\nLines=1\n", false, true, ";", 0, "*.TXT", "", false},
    {"FilterPositionKeepsStoredMask", "ExportFileFilter=2\nExportFileMask=*.TXT\n", true, false, ";", 2,
     "*.TXT", "", false},
    {"HexadecimalTrue", "Columns=0x1\nLines=0X0\n", true, false, ";", 0, "*.TXT", "", false},
    {"WordYesGivesDefaults", "Columns=yes\nLines=yes\n", true, false, ";", 0, "*.TXT", "", false},
    {"SeveralCharacterSeparator", "Separator=<TAB>;|\n", true, false, "<TAB>;|", 0, "*.TXT", "", false},
    {"BadIntegerFilter", "ExportFileFilter=two\n", true, false, ";", 0, "*.TXT", "", false},
    {"StoredDestinationWinsOverDirectory", "ExportDir={dir}/out\nExportFile=/x/OUT.TXT\nFieldNames=1\n", true,
     false, ";", 0, "*.TXT", "/x/OUT.TXT", true},
    {"EmptyDestinationEmptiesEdit", "ExportDir={dir}/out\nExportFile=\n", true, false, ";", 0, "*.TXT", "",
     false},
};

// Joins the fixture with the parameter interface, which TEST_P needs to offer both the directories
// and GetParam.
class SettingsRead : public SettingsFileTest, public ::testing::WithParamInterface<ReadCase>
{
};

TEST_P(SettingsRead, GivesEveryKeyWithItsDefault)
{
    const ReadCase& c = GetParam();
    // A null body leaves the file out altogether, while an empty one writes the bare section; both
    // must give the same defaults.
    if (c.body)
        WriteSettings(c.body);

    const app::ExportChoices read = File().Read();

    EXPECT_EQ(read.columns, c.columns);
    EXPECT_EQ(read.lines, c.lines);
    EXPECT_EQ(read.separator, c.separator);
    EXPECT_EQ(read.exportFileFilter, c.filter);
    EXPECT_EQ(read.exportFileMask, c.mask);
    EXPECT_EQ(read.destination, c.destination);
    EXPECT_EQ(read.fieldNames, c.fieldNames);
    // Without stored directories the lists stay where they are and nothing is selected.
    if (!c.body || std::string(c.body).find("ExportDir") == std::string::npos) {
        EXPECT_EQ(read.exportDirectory, "");
    }
    // None of the cases stores Sourcepath, FileName or SaveDir, so these stay empty throughout.
    EXPECT_EQ(read.sourceDirectory, "");
    EXPECT_EQ(read.sourceFile, "");
    EXPECT_EQ(read.saveDirectory, "");
}

// Names each case after its first member, so a failure shows "BothLayoutsLinesWins" and not an
// index.
INSTANTIATE_TEST_SUITE_P(Cases, SettingsRead, ::testing::ValuesIn(kReadCases),
                         [](const auto& param) { return std::string(param.param.name); });

TEST_F(SettingsFileTest, StoredPathsComeBackAsWritten)
{
    // A bare file name stays bare: the window looks for it in the directory "Sourcepath" sets.
    WriteSettings("Sourcepath={dir}/data\nFileName=CUSTOMER.DB\nSaveDir={dir}/sets\nExportDir={dir}/out\n");
    const app::ExportChoices read = File().Read();
    EXPECT_EQ(read.sourceDirectory, (m_dir / "data").string());
    EXPECT_EQ(read.sourceFile, "CUSTOMER.DB");
    EXPECT_EQ(read.saveDirectory, (m_dir / "sets").string());
    EXPECT_EQ(read.exportDirectory, (m_dir / "out").string());
    // Keys of export sets only keep their defaults.
    EXPECT_EQ(read.description, "");
    EXPECT_FALSE(read.migration);
    EXPECT_EQ(read.range, filter::ExportRange{});
}

TEST_F(SettingsFileTest, WritesEveryKeyInOrderAndReadsItBack)
{
    // The values differ from the defaults, so a key that was not written or not read shows up in
    // the comparison below.
    choices.sourceDirectory = (m_dir / "data").string();
    choices.sourceFile = (m_dir / "data" / "CUSTOMER.DB").string();
    choices.saveDirectory = (m_dir / "sets").string();
    choices.columns = false;
    choices.lines = true;
    choices.separator = "::";
    // A negative position has to survive the round trip with its sign.
    choices.exportFileFilter = -1;
    choices.exportFileMask = "*.CSV";
    choices.exportDirectory = (m_dir / "out").string();
    choices.destination = (m_dir / "out" / "CUST.TXT").string();
    choices.fieldNames = true;
    // Export set keys are not part of the settings file.
    choices.description = "not kept";
    choices.indexName = "ByName";
    choices.range = {true, "A", "", "M", ""};
    // A foreign key of the section and another section survive.
    WriteFileBytes(IniPath(), "[Other]\nKeep=1\n[Settings]\nUnknown=7\nColumns=1\n");

    File().Write(choices);

    // Columns was already in the file, so its value changes in place and it stays ahead of
    // Sourcepath. The ten keys that were missing follow at the end of the section in writing
    // order. The planted file ends its lines with LF, and the added lines do the same.
    EXPECT_EQ(ReadFileBytes(IniPath()),
              Expand("[Other]\nKeep=1\n[Settings]\nUnknown=7\nColumns=0\nSourcepath={dir}/data\n"
                     "FileName={dir}/data/CUSTOMER.DB\nSaveDir={dir}/sets\nLines=1\nSeparator=::\n"
                     "ExportFileFilter=-1\nExportFileMask=*.CSV\nExportDir={dir}/out\n"
                     "ExportFile={dir}/out/CUST.TXT\nFieldNames=1\n"));

    const app::ExportChoices back = File().Read();
    EXPECT_EQ(back.sourceDirectory, choices.sourceDirectory);
    EXPECT_EQ(back.sourceFile, choices.sourceFile);
    EXPECT_EQ(back.saveDirectory, choices.saveDirectory);
    EXPECT_FALSE(back.columns);
    EXPECT_TRUE(back.lines);
    EXPECT_EQ(back.separator, "::");
    EXPECT_EQ(back.exportFileFilter, -1);
    EXPECT_EQ(back.exportFileMask, "*.CSV");
    EXPECT_EQ(back.exportDirectory, choices.exportDirectory);
    EXPECT_EQ(back.destination, choices.destination);
    EXPECT_TRUE(back.fieldNames);
    // The description and range given to Write have left no trace, so reading gives their
    // defaults.
    EXPECT_EQ(back.description, "");
    EXPECT_EQ(back.range, filter::ExportRange{});
}

TEST_F(SettingsFileTest, NewFileHoldsTheKeysInTheirOrder)
{
    File().Write(choices);
    // With no earlier file, Columns takes its regular place after SaveDir and the lines end in
    // CRLF. Empty values are written as well, as "FileName=" and "ExportFile=" show.
    EXPECT_EQ(
        ReadFileBytes(IniPath()),
        Expand("[Settings]\r\nSourcepath={dir}\r\nFileName=\r\nSaveDir={dir}\r\nColumns=1\r\nLines=0\r\n"
               "Separator=;\r\nExportFileFilter=0\r\nExportFileMask=*.TXT\r\nExportDir={dir}\r\n"
               "ExportFile=\r\nFieldNames=0\r\n"));
}

TEST_F(SettingsFileTest, UnwritableFileRaisesTheMessage)
{
    // A directory in the file's place cannot be replaced by the new file (also not for root).
    fs::create_directories(IniPath());
    try {
        File().Write(choices);
        FAIL() << "the write succeeded";
    } catch (const IoError& e) {
        EXPECT_EQ(std::string(e.what()), "Kann nicht nach Tabwell.INI schreiben");
    }
}

TEST_F(SettingsFileTest, FailedWriteKeepsTheOldSettingsWhole)
{
    WriteSettings("Sourcepath={dir}/data\nSeparator=::\nExportFile=/x/OLD.TXT\n");
    // Taken after {dir} has been expanded, so it holds the exact bytes that must still be there
    // after the failed write.
    const std::string before = ReadFileBytes(IniPath());
    choices.separator = "|";
    // Throwing at the "rename" step stops the write just before the new file would take the old
    // one's place; other steps run normally.
    platform::FileReplacement::SetFaultHook([](std::string_view step, const std::string& target) {
        if (step == "rename")
            throw IoError("disk full", target);
    });
    // An EXPECT and not an ASSERT, so the hook below is removed even when this check fails.
    EXPECT_THROW(File().Write(choices), IoError);
    // The hook is set on the class and outlives this test, so leaving it in place would break
    // later writes in the same process.
    platform::FileReplacement::SetFaultHook(nullptr);
    EXPECT_EQ(ReadFileBytes(IniPath()), before);
}

TEST_F(SettingsFileTest, MissingConfigurationDirectoryRaisesTheMessage)
{
    // Neither directory is created by the fixture, and Write is expected to fail and not to create
    // them.
    const app::SettingsFile file(m_dir / "no" / "such");
    EXPECT_THROW(
        {
            try {
                file.Write(choices);
            } catch (const IoError& e) {
                EXPECT_EQ(std::string(e.what()), "Kann nicht nach Tabwell.INI schreiben");
                // Thrown on so that EXPECT_THROW still sees the exception; the inner catch is
                // there only to compare the text.
                throw;
            }
        },
        IoError);
}

} // namespace
} // namespace tabwell::test
