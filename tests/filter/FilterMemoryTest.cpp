#include "filter/FilterMemory.h"

#include "filter/FilterFile.h"
#include "platform/Error.h"
#include "support/MessageRecorder.h"
#include "support/TestPaths.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <string>

using namespace tabwell;
using namespace tabwell::filter;
using tabwell::test::MessageRecorder;
using tabwell::test::ReadFileBytes;
using tabwell::test::TempDir;
using tabwell::test::WriteFileBytes;

namespace fs = std::filesystem;

namespace {

std::string Record(const std::string& key, const std::string& value)
{
    std::string r(kFilterRecordSize, '\0');
    r[0] = static_cast<char>(key.size());
    r.replace(1, key.size(), key);
    r[256] = static_cast<char>(value.size());
    r.replace(257, value.size(), value);
    return r;
}

class FilterMemory : public ::testing::Test
{
protected:
    std::string Load(const std::string& key, size_t max = 255)
    {
        return LoadFilter(kUserNumber, m_dir.Path().string(), key, max, m_messages);
    }
    void Save(const std::string& key, const std::string& value)
    {
        SaveFilter(kUserNumber, m_dir.Path().string(), key, value, m_messages);
    }
    fs::path FilePath() const { return m_dir.Path() / "USER" / "0.~~~" / "filter.dat"; }
    std::string FileBytes() const { return ReadFileBytes(FilePath()); }

    TempDir m_dir;
    MessageRecorder m_messages;
};

} // namespace

TEST_F(FilterMemory, FirstLoadCreatesDirectoriesAndEmptyFile)
{
    EXPECT_EQ(Load("TExport;Export Selection - Datenbankfilter;ByName"), "");
    EXPECT_TRUE(fs::is_directory(m_dir.Path() / "USER" / "0.~~~"));
    ASSERT_TRUE(fs::exists(FilePath()));
    EXPECT_EQ(fs::file_size(FilePath()), 0u);
    EXPECT_TRUE(m_messages.Entries().empty());
}

TEST_F(FilterMemory, MissingDataDirectoryIsCreatedWithItsParents)
{
    const std::string dataDir = (m_dir.Path() / "share" / "Tabwell").string();
    SaveFilter(kUserNumber, dataDir, "k", "v", m_messages);
    EXPECT_EQ(LoadFilter(kUserNumber, dataDir, "k", 255, m_messages), "v");
    EXPECT_TRUE(m_messages.Entries().empty());
}

TEST_F(FilterMemory, SaveReplacesInPlaceAndAppendsNewKeys)
{
    Save("T;C;A", "1;2;;");
    Save("T;C;B", "x;y;;");
    Save("T;C;A", "3;4;5;6");
    EXPECT_EQ(Load("T;C;A"), "3;4;5;6");
    EXPECT_EQ(Load("T;C;B"), "x;y;;");
    // Two records, the replaced one still first, and zeros behind every text.
    EXPECT_EQ(FileBytes(), Record("T;C;A", "3;4;5;6") + Record("T;C;B", "x;y;;"));
}

TEST_F(FilterMemory, KeysDifferingInCaseAreDifferentRecords)
{
    Save("TExport;X;Name", "a");
    Save("texport;x;name", "b");
    EXPECT_EQ(Load("TExport;X;Name"), "a");
    EXPECT_EQ(Load("texport;x;name"), "b");
    EXPECT_EQ(Load("TEXPORT;X;NAME"), "");
    EXPECT_EQ(fs::file_size(FilePath()), 2 * kFilterRecordSize);
}

TEST_F(FilterMemory, UnknownKeyGivesEmptyTextAndLeavesFileAlone)
{
    Save("k", "v");
    const std::string before = FileBytes();
    EXPECT_EQ(Load("other"), "");
    EXPECT_EQ(FileBytes(), before);
}

TEST_F(FilterMemory, LongTextsAreCutTo255BytesAtACharacterBoundary)
{
    // 254 ASCII bytes then "ä" (2 bytes) would end at byte 256: the cut keeps 254 bytes, not half a
    // character.
    const std::string value = std::string(254, 'v') + "ä" + "tail";
    const std::string key = std::string(300, 'k');
    Save(key, value);
    EXPECT_EQ(Load(key), std::string(254, 'v'));
    const std::string bytes = FileBytes();
    ASSERT_EQ(bytes.size(), kFilterRecordSize);
    EXPECT_EQ(static_cast<unsigned char>(bytes[0]), 255);
    EXPECT_EQ(static_cast<unsigned char>(bytes[256]), 254);
    // The same long key finds its record again rather than appending a second one.
    Save(key, "new");
    EXPECT_EQ(fs::file_size(FilePath()), kFilterRecordSize);
    EXPECT_EQ(Load(std::string(255, 'k')), "new");
}

TEST_F(FilterMemory, LoadCutsToMaxLengthInCharacters)
{
    Save("k", "äöü;x");
    EXPECT_EQ(Load("k", 2), "äö");
}

TEST_F(FilterMemory, OlderWindows1252RecordsAreReadAndFoundAsSuch)
{
    fs::create_directories(FilePath().parent_path());
    // "Müller" and "Straße" in Windows-1252.
    WriteFileBytes(FilePath(), Record("T;C;M\xFCller", "Stra\xDF"
                                                       "e;;;"));
    EXPECT_EQ(Load("T;C;Müller"), "Straße;;;");
    Save("T;C;Müller", "neu");
    EXPECT_EQ(FileBytes(), Record("T;C;Müller", "neu"));
}

TEST_F(FilterMemory, TruncatedFileRaisesWhenTheLastRecordIsReached)
{
    fs::create_directories(FilePath().parent_path());
    const std::string whole = Record("first", "1") + Record("second", "2");
    WriteFileBytes(FilePath(), whole.substr(0, kFilterRecordSize + 100));
    // A record before the damage is still found.
    EXPECT_EQ(Load("first"), "1");
    EXPECT_THROW(Load("second"), IoError);
    EXPECT_THROW(Save("third", "3"), IoError);
    // Nothing was written over the damaged file.
    EXPECT_EQ(FileBytes(), whole.substr(0, kFilterRecordSize + 100));
    // Replacing a record before the damage works and keeps the rest byte for byte.
    Save("first", "9");
    EXPECT_EQ(FileBytes(), Record("first", "9") + whole.substr(kFilterRecordSize, 100));
}

TEST_F(FilterMemory, DirectoryThatCannotBeCreatedIsReportedOnceAndNothingIsStored)
{
    // A plain file where the USER directory should be.
    WriteFileBytes(m_dir.Path() / "USER", "x");
    Save("k", "v");
    EXPECT_EQ(Load("k"), "");
    const auto errors = m_messages.Errors();
    ASSERT_EQ(errors.size(), 2u); // one per call, for the first level that fails
    EXPECT_EQ(errors[0],
              "Fehler beim Erstellen des Benutzerveichnisses: " + (m_dir.Path() / "USER").string());
    EXPECT_EQ(ReadFileBytes(m_dir.Path() / "USER"), "x");
}

// A filter.dat that is there but cannot be opened (here a directory of that name; a file without read
// permission takes the same way) is a memory that cannot be used: no message, the empty text, nothing stored.
TEST_F(FilterMemory, FileThatCannotBeOpenedGivesEmptyTextAndStoresNothing)
{
    fs::create_directories(FilePath());
    WriteFileBytes(FilePath() / "inside", "x");
    EXPECT_EQ(Load("k"), "");
    EXPECT_NO_THROW(Save("k", "v"));
    EXPECT_EQ(Load("k"), "");
    EXPECT_TRUE(m_messages.Entries().empty());
    EXPECT_TRUE(fs::is_directory(FilePath()));
    EXPECT_EQ(ReadFileBytes(FilePath() / "inside"), "x");
    size_t entries = 0;
    for (const auto& entry : fs::directory_iterator(FilePath().parent_path())) {
        (void)entry;
        ++entries;
    }
    EXPECT_EQ(entries, 1u); // no temporary file beside it
}

TEST_F(FilterMemory, NoTemporaryFileStaysBehind)
{
    Save("a", "1");
    Save("a", "2");
    size_t entries = 0;
    for (const auto& entry : fs::directory_iterator(FilePath().parent_path())) {
        (void)entry;
        ++entries;
    }
    EXPECT_EQ(entries, 1u);
}

TEST(FilterRecordSearch, StopsOnTheMatchAndAtTheEnd)
{
    FilterFile file;
    file.bytes = Record("a", "1") + Record("b", "2");
    FilterRecord record;
    EXPECT_EQ(FindFilterRecord("b", file, record), 0);
    EXPECT_EQ(file.position, 1u);
    EXPECT_EQ(record.value, "2");
    file.position = 0;
    EXPECT_EQ(FindFilterRecord("c", file, record), -1);
    EXPECT_EQ(file.position, 2u);
}
