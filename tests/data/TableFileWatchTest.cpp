#include "data/TableFileWatch.h"

#include "data/Field.h"
#include "data/Table.h"
#include "data/TableSource.h"
#include "support/MemoryTable.h"
#include "support/TestPaths.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace tabwell::data {
namespace {

namespace fs = std::filesystem;

// What another program may do to a watched file, and whether the watch must see it. The cases that keep
// time and size show that the file's identity alone tells a replaced file from the one that was read.
struct Change
{
    const char* name;
    std::function<void(const fs::path& file)> apply;
    bool seen;
};

TEST(FileWatch, SeesAnotherProgramsChangeOfTheFile)
{
    const Change changes[] = {
        {"nothing", [](const fs::path&) {}, false},
        {"rewritten in place, same size and time",
         [](const fs::path& file) {
             const auto time = fs::last_write_time(file);
             test::WriteFileBytes(file, "ABCDEFGH");
             fs::last_write_time(file, time);
         },
         false},
        {"replaced by another file of the same size and time",
         [](const fs::path& file) {
             const auto time = fs::last_write_time(file);
             const fs::path other = file.parent_path() / "other.db";
             test::WriteFileBytes(other, "abcdefgX");
             fs::last_write_time(other, time);
             fs::rename(other, file);
         },
         true},
        {"grown, same time",
         [](const fs::path& file) {
             const auto time = fs::last_write_time(file);
             test::WriteFileBytes(file, "abcdefgh+");
             fs::last_write_time(file, time);
         },
         true},
        {"touched",
         [](const fs::path& file) {
             fs::last_write_time(file, fs::last_write_time(file) + std::chrono::seconds(2));
         },
         true},
        // The table keeps showing what it read of a file that went away.
        {"removed", [](const fs::path& file) { fs::remove(file); }, false},
    };
    for (const Change& change : changes) {
        SCOPED_TRACE(change.name);
        test::TempDir dir;
        const fs::path file = dir / "table.db";
        test::WriteFileBytes(file, "abcdefgh");
        FileWatch watch;
        watch.Watch(file.string());
        ASSERT_TRUE(watch.Known());
        change.apply(file);
        EXPECT_EQ(watch.Changed(file.string()), change.seen);
    }
}

TEST(FileWatch, ARereadTakesTheFileAsItStoodBeforeTheRead)
{
    test::TempDir dir;
    const fs::path file = dir / "table.db";
    test::WriteFileBytes(file, "abcdefgh");
    FileWatch watch;
    watch.Watch(file.string());
    const FileWatch::State before = FileWatch::Stat(file.string());
    test::WriteFileBytes(file, "abcdefgh+");
    watch.Update(before);
    // Written after the stat the re-read started from: still a change to see.
    EXPECT_TRUE(watch.Changed(file.string()));
    watch.Update(FileWatch::Stat(file.string()));
    EXPECT_FALSE(watch.Changed(file.string()));

    FileWatch other;
    other.Watch(file.string());
    EXPECT_TRUE(other.SameAs(watch));
    other.Stop();
    EXPECT_FALSE(other.SameAs(watch));
    EXPECT_FALSE(other.Changed(file.string()));
}

TEST(FileWatch, AFileMissingAtOpenIsNotWatched)
{
    test::TempDir dir;
    FileWatch watch;
    watch.Watch((dir / "missing.db").string());
    EXPECT_FALSE(watch.Known());
    test::WriteFileBytes(dir / "missing.db", "abc");
    EXPECT_FALSE(watch.Changed((dir / "missing.db").string()));
}

TEST(FileWatch, LooksAtMostOncePerInterval)
{
    FileWatch watch;
    watch.SetInterval(std::chrono::hours(1));
    watch.Looked();
    EXPECT_FALSE(watch.LookDue());
    watch.SetInterval(std::chrono::milliseconds(0));
    EXPECT_TRUE(watch.LookDue());
}

// A reader that hands every record out in the one buffer it fills anew, as a scrambled Paradox table does.
class OneBufferSource : public TableSource
{
public:
    OneBufferSource()
    {
        FieldDef def;
        def.name = "N";
        def.kind = FieldKind::Integer;
        def.size = 4;
        def.length = 4;
        m_fields.push_back(def);
    }
    const TableInfo& Info() const override { return m_info; }
    const std::vector<FieldDef>& Fields() const override { return m_fields; }
    const std::vector<IndexDef>& Indexes() const override { return m_indexes; }
    uint32_t RecordCount() const override { return 5; }
    const uint8_t* Record(uint32_t n) override
    {
        m_buffer = n * 10;
        return reinterpret_cast<const uint8_t*>(&m_buffer);
    }
    void Read(const uint8_t* record, int, Value& out) override
    {
        out = test::Int(*reinterpret_cast<const uint32_t*>(record));
    }

private:
    TableInfo m_info;
    std::vector<FieldDef> m_fields;
    std::vector<IndexDef> m_indexes;
    uint32_t m_buffer = 0;
};

// The refresh after a move must leave the cursor on its own record's values, whether the reader's record
// bytes stay where they are (the unscrambled files) or another read has filled its one buffer anew.
TEST(TableRefresh, KeepsTheCursorsRecordAfterAnotherRecordWasRead)
{
    struct Case
    {
        const char* name;
        std::function<void(Table&)> open;
    };
    const Case cases[] = {
        {"one buffer", [](Table& t) { t.OpenSource(std::make_unique<OneBufferSource>()); }},
        {"Paradox",
         [](Table& t) {
             t.SetTableName(test::FixturePath("paradox/types.db").string());
             t.Open();
         }},
        {"dBASE",
         [](Table& t) {
             t.SetTableName(test::FixturePath("dbase/db3memo.dbf").string());
             t.Open();
         }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Table t;
        c.open(t);
        ASSERT_GE(t.RecordCount(), 2);
        t.First();
        t.Next();
        const auto texts = [&] {
            std::vector<std::string> out;
            for (int i = 0; i < t.FieldCount(); ++i)
                out.push_back(t.Fields(i).AsString());
            return out;
        };
        const std::vector<std::string> before = texts();
        t.Source().Record(0);
        t.Refresh();
        EXPECT_EQ(texts(), before);
        EXPECT_EQ(t.RecordNumber(), 1);
    }
}

} // namespace
} // namespace tabwell::data
