#include "data/TableFileWatch.h"

#include "support/TestPaths.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <functional>
#include <string>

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

} // namespace
} // namespace tabwell::data
