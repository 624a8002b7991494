#include "app/SettingsFile.h"

#include "FakeWindow.h"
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
        fs::create_directories(m_dir / "config");
        fs::create_directories(m_dir / "data");
        fs::create_directories(m_dir / "sets");
        fs::create_directories(m_dir / "out");
        WriteFileBytes(m_dir / "data" / "CUSTOMER.DB", "x");
        m_start = m_dir.Path();
        window.sourceDir = window.fileDir = window.saveDir = window.exportDir = m_start;
    }

    // Replaces "{dir}" by the temporary directory.
    std::string Expand(std::string text) const
    {
        for (size_t at; (at = text.find("{dir}")) != std::string::npos;)
            text.replace(at, 5, m_dir.Path().string());
        return text;
    }
    void WriteSettings(const std::string& body) { WriteFileBytes(IniPath(), Expand("[Settings]\n" + body)); }
    fs::path IniPath() const { return m_dir / "config" / "Tabwell.INI"; }
    app::SettingsFile File() const { return app::SettingsFile(m_dir / "config"); }

    TempDir m_dir;
    fs::path m_start;
    FakeWindow window;
};

struct ReadCase
{
    const char* name;
    const char* body; // the section's lines; nullptr: no settings file at all
    bool columns;
    bool lines;
    bool formatEnabled;
    const char* separator;
    int filter;
    const char* mask;
    const char* destination;
    bool fieldNames;
};

const ReadCase kReadCases[] = {
    {"NoFile", nullptr, true, false, true, ";", 0, "*.TXT", "", false},
    {"EmptySection", "", true, false, true, ";", 0, "*.TXT", "", false},
    {"NeitherLayout", "Columns=0\nLines=0\n", false, false, false, ";", 0, "*.TXT", "", false},
    {"BothLayoutsLinesWins", "Columns=1\nLines=1\n", false, true, false, ";", 0, "*.TXT", "", false},
    {"FilterPositionKeepsStoredMask", "ExportFileFilter=2\nExportFileMask=*.TXT\n", true, false, true, ";", 2,
     "*.TXT", "", false},
    {"HexadecimalTrue", "Columns=0x1\nLines=0X0\n", true, false, true, ";", 0, "*.TXT", "", false},
    {"WordYesGivesDefaults", "Columns=yes\nLines=yes\n", true, false, true, ";", 0, "*.TXT", "", false},
    {"SeveralCharacterSeparator", "Separator=<TAB>;|\n", true, false, true, "<TAB>;|", 0, "*.TXT", "", false},
    {"BadIntegerFilter", "ExportFileFilter=two\n", true, false, true, ";", 0, "*.TXT", "", false},
    {"StoredDestinationWinsOverDirectory", "ExportDir={dir}/out\nExportFile=/x/OUT.TXT\nFieldNames=1\n", true,
     false, true, ";", 0, "*.TXT", "/x/OUT.TXT", true},
    {"EmptyDestinationEmptiesEdit", "ExportDir={dir}/out\nExportFile=\n", true, false, true, ";", 0, "*.TXT", "",
     false},
};

class SettingsRead : public SettingsFileTest, public ::testing::WithParamInterface<ReadCase>
{
};

TEST_P(SettingsRead, AppliesEveryKeyWithItsDefault)
{
    const ReadCase& c = GetParam();
    if (c.body)
        WriteSettings(c.body);
    window.destination = "TYPED.TXT";

    File().Read(window);

    EXPECT_EQ(window.columns, c.columns);
    EXPECT_EQ(window.lines, c.lines);
    EXPECT_EQ(window.formatEnabled, c.formatEnabled);
    EXPECT_EQ(window.separator, c.separator);
    EXPECT_EQ(window.filter, c.filter);
    EXPECT_EQ(window.mask, c.mask);
    EXPECT_EQ(window.destination, c.destination);
    EXPECT_EQ(window.fieldNames, c.fieldNames);
    // Without stored directories the lists stay where they were and nothing is selected.
    if (!c.body || std::string(c.body).find("ExportDir") == std::string::npos) {
        EXPECT_EQ(window.exportDir, m_start);
    }
    EXPECT_EQ(window.sourceDir, m_start);
    EXPECT_EQ(window.selected, "");
}

INSTANTIATE_TEST_SUITE_P(Cases, SettingsRead, ::testing::ValuesIn(kReadCases),
                         [](const auto& param) { return std::string(param.param.name); });

TEST_F(SettingsFileTest, LaterKeysSeeTheEffectOfEarlierOnes)
{
    // A bare file name is looked for in the directory "Sourcepath" has just set.
    WriteSettings("Sourcepath={dir}/data\nFileName=CUSTOMER.DB\nSaveDir={dir}/sets\nExportDir={dir}/out\n");
    File().Read(window);
    EXPECT_EQ(window.SelectedSourceFile(), (m_dir / "data" / "CUSTOMER.DB").string());
    EXPECT_EQ(window.saveDir, m_dir / "sets");
    EXPECT_EQ(window.exportDir, m_dir / "out");
    const std::vector<std::string> order = {
        "SetSourceDirectory", "SelectSourceFile", "SetSaveDirectory", "SetColumns",
        "SetLines",           "UpdateFormatControls", "SetSeparator", "SetExportFileFilter",
        "SetExportFileMask",  "SetExportDirectory", "SetDestination", "SetDestination", "SetFieldNames"};
    EXPECT_EQ(window.log, order);
}

struct StopCase
{
    const char* name;
    const char* body;
    const char* message;
    int applied; // operations that ran, the refused one included
};

const StopCase kStopCases[] = {
    {"MissingSourceDirectory", "Sourcepath={dir}/gone\nFileName={dir}/data/CUSTOMER.DB\nColumns=0\nLines=1\n",
     "I/O-Fehler 3: {dir}/gone", 1},
    {"MissingTableFile", "Sourcepath={dir}/data\nFileName={dir}/data/GONE.DB\nColumns=0\nLines=1\n",
     "Ungültiger Dateiname - {dir}/data/GONE.DB", 2},
    {"MissingSaveDirectory", "SaveDir={dir}/gone\nColumns=0\nLines=1\n", "I/O-Fehler 3: {dir}/gone", 1},
    {"MissingExportDirectory", "Columns=0\nLines=1\nExportDir={dir}/gone\nExportFile=A.TXT\nFieldNames=1\n",
     "I/O-Fehler 3: {dir}/gone", 7},
};

class SettingsStop : public SettingsFileTest, public ::testing::WithParamInterface<StopCase>
{
};

TEST_P(SettingsStop, RefusedPathStopsReadingAtItsKey)
{
    const StopCase& c = GetParam();
    WriteSettings(c.body);
    window.destination = "KEPT.TXT";
    try {
        File().Read(window);
        FAIL() << "the read ran to its end";
    } catch (const Error& e) {
        EXPECT_EQ(std::string(e.what()), Expand(c.message));
    }
    EXPECT_EQ(window.log.size(), static_cast<size_t>(c.applied));
    // The keys after the refused one keep what the window had.
    EXPECT_EQ(window.destination, "KEPT.TXT");
    EXPECT_FALSE(window.fieldNames);
}

INSTANTIATE_TEST_SUITE_P(Cases, SettingsStop, ::testing::ValuesIn(kStopCases),
                         [](const auto& param) { return std::string(param.param.name); });

TEST_F(SettingsFileTest, WritesEveryKeyInOrderAndReadsItBack)
{
    window.SetSourceDirectory((m_dir / "data").string());
    window.SelectSourceFile("CUSTOMER.DB");
    window.saveDir = m_dir / "sets";
    window.SetLines(true);
    window.separator = "::";
    window.filter = -1;
    window.mask = "*.CSV";
    window.exportDir = m_dir / "out";
    window.destination = (m_dir / "out" / "CUST.TXT").string();
    window.fieldNames = true;
    // A foreign key of the section and another section survive.
    WriteFileBytes(IniPath(), "[Other]\nKeep=1\n[Settings]\nUnknown=7\nColumns=1\n");

    File().Write(window);

    EXPECT_EQ(ReadFileBytes(IniPath()),
              Expand("[Other]\nKeep=1\n[Settings]\nUnknown=7\nColumns=0\nSourcepath={dir}/data\n"
                     "FileName={dir}/data/CUSTOMER.DB\nSaveDir={dir}/sets\nLines=1\nSeparator=::\n"
                     "ExportFileFilter=-1\nExportFileMask=*.CSV\nExportDir={dir}/out\n"
                     "ExportFile={dir}/out/CUST.TXT\nFieldNames=1\n"));

    FakeWindow back;
    File().Read(back);
    EXPECT_EQ(back.SelectedSourceFile(), window.SelectedSourceFile());
    EXPECT_EQ(back.saveDir, window.saveDir);
    EXPECT_FALSE(back.columns);
    EXPECT_TRUE(back.lines);
    EXPECT_EQ(back.separator, "::");
    EXPECT_EQ(back.filter, -1);
    EXPECT_EQ(back.mask, "*.CSV");
    EXPECT_EQ(back.exportDir, window.exportDir);
    EXPECT_EQ(back.destination, window.destination);
    EXPECT_TRUE(back.fieldNames);
}

TEST_F(SettingsFileTest, NewFileHoldsTheKeysInTheirOrder)
{
    File().Write(window);
    EXPECT_EQ(ReadFileBytes(IniPath()),
              Expand("[Settings]\r\nSourcepath={dir}\r\nFileName=\r\nSaveDir={dir}\r\nColumns=1\r\nLines=0\r\n"
                     "Separator=;\r\nExportFileFilter=0\r\nExportFileMask=*.TXT\r\nExportDir={dir}\r\n"
                     "ExportFile=\r\nFieldNames=0\r\n"));
}

TEST_F(SettingsFileTest, UnwritableFileRaisesTheMessage)
{
    // A directory in the file's place cannot be replaced by the new file (also not for root).
    fs::create_directories(IniPath());
    try {
        File().Write(window);
        FAIL() << "the write succeeded";
    } catch (const IoError& e) {
        EXPECT_EQ(std::string(e.what()), "Kann nicht nach Tabwell.INI schreiben");
    }
}

TEST_F(SettingsFileTest, FailedWriteKeepsTheOldSettingsWhole)
{
    WriteSettings("Sourcepath={dir}/data\nSeparator=::\nExportFile=/x/OLD.TXT\n");
    const std::string before = ReadFileBytes(IniPath());
    window.separator = "|";
    platform::FileReplacement::SetFaultHook([](std::string_view step, const std::string& target) {
        if (step == "rename")
            throw IoError("disk full", target);
    });
    EXPECT_THROW(File().Write(window), IoError);
    platform::FileReplacement::SetFaultHook(nullptr);
    EXPECT_EQ(ReadFileBytes(IniPath()), before);
}

TEST_F(SettingsFileTest, MissingConfigurationDirectoryRaisesTheMessage)
{
    const app::SettingsFile file(m_dir / "no" / "such");
    EXPECT_THROW(
        {
            try {
                file.Write(window);
            } catch (const IoError& e) {
                EXPECT_EQ(std::string(e.what()), "Kann nicht nach Tabwell.INI schreiben");
                throw;
            }
        },
        IoError);
}

} // namespace
} // namespace tabwell::test
