// Export sets of the migration formats: the keys of their own, what a reader without them makes of such a
// set, and the same bytes from a set as from the command line.
#include "app/ExportSetFile.h"
#include "app/ExportSetJob.h"
#include "export/ProgressSink.h"
#include "platform/IniFile.h"
#include "support/MessageRecorder.h"
#include "support/TestPaths.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <sys/wait.h>

namespace tabwell::test {
namespace {

namespace fs = std::filesystem;

class MigrationSetTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        fs::create_directories(m_dir / "data");
        for (const char* name : {"migrate.dbf", "migrate.dbt"})
            fs::copy_file(FixturePath(std::string("dbase/") + name), m_dir / "data" / name);
    }
    std::string WriteSet(const std::string& settings) const
    {
        const std::string rows = "[TableFields]\nField-1=NAME\nSelection-1=YES\nType-1=A\nSize-1=4\n"
                                 "Field-2=NOTE\nSelection-2=\nType-2=M\nSize-2=0\n"
                                 "Field-3=BORN\nSelection-3=YES\nType-3=D\nSize-3=0\n";
        const std::string path = (m_dir / "MIGRATE.EXP").string();
        WriteFileBytes(path, "[Settings]\nSourcepath=" + (m_dir / "data").string() +
                                 "\nFileName=migrate.dbf\nFields=3\nExportFile=" +
                                 (m_dir / "out.sql").string() + "\n" + settings + "\n" + rows);
        return path;
    }

    TempDir m_dir;
};

TEST_F(MigrationSetTest, KeysOfTheirOwnAndColumnsForOlderReaders)
{
    // What the window gives with the format group's third choice: neither Columns nor Lines checked.
    app::ExportChoices choices;
    choices.sourceDirectory = (m_dir / "data").string();
    choices.sourceFile = (m_dir / "data" / "migrate.dbf").string();
    choices.columns = false;
    exporting::MigrationOptions options;
    options.format = exporting::MigrationFormat::Sql;
    options.separator = ";";
    options.encoding = 1252;
    options.blobs = exporting::BlobPlacement::Inline;
    options.dialect = exporting::SqlDialect::PostgreSql;
    choices.migration = options;
    const std::string path = (m_dir / "SAVED.EXP").string();
    app::ExportSetFile(path).Write(choices);

    const platform::IniFile ini(path);
    EXPECT_EQ(ini.ReadString("Settings", "MigrationFormat", ""), "sql");
    EXPECT_EQ(ini.ReadString("Settings", "MigrationSeparator", ""), ";");
    EXPECT_EQ(ini.ReadString("Settings", "MigrationEncoding", ""), "1252");
    EXPECT_EQ(ini.ReadString("Settings", "MigrationBlobs", ""), "inline");
    EXPECT_EQ(ini.ReadString("Settings", "SqlDialect", ""), "postgresql");
    EXPECT_EQ(ini.ReadString("Settings", "Columns", ""), "1");
    EXPECT_EQ(ini.ReadString("Settings", "Lines", ""), "0");

    // Read again, the set holds the same choice, and its layout keys are what a reader that knows no
    // migration format opens: a Columns set.
    app::ExportChoices reopened = app::ExportSetFile(path).Read();
    ASSERT_TRUE(reopened.migration.has_value());
    EXPECT_EQ(reopened.migration->format, options.format);
    EXPECT_EQ(reopened.migration->separator, options.separator);
    EXPECT_EQ(reopened.migration->encoding, options.encoding);
    EXPECT_EQ(reopened.migration->blobs, options.blobs);
    EXPECT_EQ(reopened.migration->dialect, options.dialect);
    EXPECT_TRUE(reopened.columns);
    EXPECT_FALSE(reopened.lines);

    // Saved again as a Lines set, the migration keys are gone, so it opens as the Lines set it now is.
    reopened.migration.reset();
    reopened.columns = false;
    reopened.lines = true;
    app::ExportSetFile(path).Write(reopened);
    const platform::IniFile again(path);
    for (const char* key :
         {"MigrationFormat", "MigrationSeparator", "MigrationEncoding", "MigrationBlobs", "SqlDialect"})
        EXPECT_FALSE(again.ValueExists("Settings", key)) << key;
    const app::ExportChoices lines = app::ExportSetFile(path).Read();
    EXPECT_FALSE(lines.migration.has_value());
    EXPECT_TRUE(lines.lines);
}

TEST_F(MigrationSetTest, UnknownFormatIsAColumnsSet)
{
    const app::ExportSetJob job = app::LoadExportSetForRun(WriteSet("MigrationFormat=xml\n"));
    EXPECT_EQ(job.options.layout, exporting::ExportLayout::Columns);
}

// The same choices from a set and from the command line give the same bytes.
TEST_F(MigrationSetTest, SameBytesAsTheCommandLine)
{
    const std::string set = WriteSet("FieldNames=1\nMigrationFormat=csv\nMigrationSeparator=;\n"
                                     "MigrationEncoding=utf-8-bom\nMigrationBlobs=inline\n");
    MessageRecorder messages;
    exporting::NullProgressSink progress;
    const exporting::ExportResult result = app::RunExportSet(set, "", messages, progress);
    ASSERT_EQ(result.status, exporting::ExportStatus::Finished) << result.errorText;

    const std::string cli = (m_dir / "cli.csv").string();
    const std::string command =
        std::string("'") + TABWELL_EXPORT_EXE + "' '" + (m_dir / "data/migrate.dbf").string() +
        "' --format csv --separator ';' --encoding utf-8-bom --fields NAME:4,BORN -o '" + cli +
        "' </dev/null 2>/dev/null";
    ASSERT_EQ(std::system(command.c_str()), 0);
    const std::string bytes = ReadFileBytes(m_dir / "out.sql");
    EXPECT_EQ(bytes, ReadFileBytes(cli));
    // The Size cut leaves a,b" of the first name, quoted for its quote.
    EXPECT_EQ(bytes.rfind("\xef\xbb\xbfNAME;BORN\r\n\"a,b\"\"\";1850-01-02\r\n", 0), 0u) << bytes;
}

} // namespace
} // namespace tabwell::test
