// An export never writes into the table it reads, a file of that table or the export set being run.
#include "data/Table.h"
#include "export/ExportRun.h"
#include "export/FieldGrid.h"
#include "export/OutputFile.h"
#include "export/ProgressSink.h"
#include "support/MessageRecorder.h"
#include "support/TestPaths.h"

#include <gtest/gtest.h>

#include <fcntl.h>
#include <filesystem>
#include <unistd.h>

namespace tabwell::exporting {
namespace {

namespace fs = std::filesystem;

// Copies of two fixture tables with all their files, and a run over one of them.
struct Folder
{
    test::TempDir dir;

    // Builds a fresh folder for each case, so a run that did overwrite a file could not disturb
    // the next case or the committed fixtures.
    Folder()
    {
        for (const char* name :
             {"paradox/types.db", "paradox/types.mb", "paradox/keyed.db", "paradox/keyed.X02",
              "paradox/keyed.XG0", "dbase/db4blk.dbf", "dbase/db4blk.dbt", "dbase/db4blk.mdx"})
            fs::copy_file(test::FixturePath(name), dir / fs::path(name).filename().string());
        test::WriteFileBytes(dir / "SET.EXP", "[Settings]\n");
    }
    // Gives the full path as a string, the form in which the table name and the destination are
    // passed on.
    std::string operator/(const std::string& name) const { return (dir / name).string(); }

    // Runs one export of the table's first field with default options apart from the two paths.
    // The mark on row 1 gives the run a field to write, so a refusal comes from the destination
    // and not from an empty selection. With exportSet left empty the run is told of no set.
    ExportResult Export(const std::string& table, const std::string& destination,
                        test::MessageRecorder& messages, const std::string& exportSet = {})
    {
        data::Table t;
        t.SetTableName(*this / table);
        t.Open();
        FieldGrid grid;
        grid.LoadFromTable(t);
        grid.SetCell(GridColumn::Export, 1, FieldGrid::kMarked);
        NullProgressSink sink;
        ExportOptions options;
        options.destination = destination;
        options.exportSetPath = exportSet;
        ExportRun run(grid, t, messages, sink);
        return run.Run(options);
    }
};

TEST(KeptFiles, DestinationThatIsAFileOfTheTableOrTheSetIsRefusedUntouched)
{
    struct Case
    {
        // Both table and destination are names inside the folder; the message is expected to carry
        // their full paths.
        const char* table;
        const char* destination; // in the folder
        const char* link;        // made as a symbolic link to destination and exported to, or nullptr
        // Read only when link is given.
        bool hardLink;
        const char* kept; // the file named in the message
        KeptFile kind;
    };
    // The direct cases come first, then the same kinds of file reached through symbolic links, a
    // detour in the path and a hard link. A companion file such as types.mb is reported as
    // TableFile, the table itself as Table.
    const Case cases[] = {
        {"keyed.db", "keyed.db", nullptr, false, "keyed.db", KeptFile::Table},
        {"types.db", "types.mb", nullptr, false, "types.mb", KeptFile::TableFile},
        {"keyed.db", "keyed.X02", nullptr, false, "keyed.X02", KeptFile::TableFile},
        {"keyed.db", "keyed.XG0", nullptr, false, "keyed.XG0", KeptFile::TableFile},
        {"db4blk.dbf", "db4blk.dbf", nullptr, false, "db4blk.dbf", KeptFile::Table},
        {"db4blk.dbf", "db4blk.dbt", nullptr, false, "db4blk.dbt", KeptFile::TableFile},
        {"db4blk.dbf", "db4blk.mdx", nullptr, false, "db4blk.mdx", KeptFile::TableFile},
        {"keyed.db", "keyed.db", "OUT.TXT", false, "keyed.db", KeptFile::Table},
        {"types.db", "types.mb", "sub/../BLOB.TXT", false, "types.mb", KeptFile::TableFile},
        {"keyed.db", "keyed.db", "HARD.TXT", true, "keyed.db", KeptFile::Table},
        {"keyed.db", "SET.EXP", nullptr, false, "SET.EXP", KeptFile::ExportSet},
        {"db4blk.dbf", "SET.EXP", "SETLINK.TXT", false, "SET.EXP", KeptFile::ExportSet},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.table) + " -> " + c.destination +
                     (c.link ? std::string(" via ") + c.link : ""));
        Folder folder;
        // The path sub/../BLOB.TXT resolves only if sub exists. The link itself is created under
        // the normalized name BLOB.TXT, while the export gets the unnormalized spelling.
        fs::create_directory(folder.dir / "sub");
        std::string destination = folder / c.destination;
        if (c.link) {
            const std::string link = folder / c.link;
            // A hard link has no target to follow: HARD.TXT and keyed.db are two equal names of
            // one file, so comparing resolved paths would not reveal it.
            if (c.hardLink)
                fs::create_hard_link(destination, link);
            else
                fs::create_symlink(destination, fs::path(link).lexically_normal());
            destination = link;
        }
        // Read through the target's own name, so the comparison after the run covers the kept file
        // whichever way the export reached it.
        const std::string before = test::ReadFileBytes(folder / c.destination);
        test::MessageRecorder messages;
        const ExportResult result = folder.Export(c.table, destination, messages, folder / "SET.EXP");
        EXPECT_EQ(result.status, ExportStatus::Failed);
        ASSERT_EQ(result.messages.size(), 1u);
        // The message names the destination as the caller spelled it, link included, and the kept
        // file by its own path. For OUT.TXT it therefore shows both OUT.TXT and keyed.db.
        EXPECT_EQ(result.messages[0], DestinationRefusedMessage(destination, folder / c.kept, c.kind));
        EXPECT_EQ(test::ReadFileBytes(folder / c.destination), before);
        // The refusal comes before the first record is read.
        EXPECT_EQ(result.recordsRead, 0);
    }
}

// Here the destinations are plain files without links, so the decision rests on how their names
// relate to the table. The name must match and the extension must belong to the table's format,
// both regardless of case.
TEST(KeptFiles, WhatBelongsToATableGoesByItsNameAndFormat)
{
    struct Case
    {
        const char* table;
        const char* destination; // an existing file in the folder
        bool refused;
    };
    // The extensions Y02 and XG1 differ from the X02 and XG0 copied into the folder, so the rule
    // covers more than the files a fixture happens to have.
    const Case cases[] = {
        {"keyed.db", "keyed.txt", false},
        {"keyed.db", "KEYED.DBF", false},   // the other format's table of that name
        {"db4blk.dbf", "db4blk.mb", false}, // a Paradox blob name beside a dBASE table
        {"db4blk.dbf", "types.dbt", false}, // another table's memo name
        {"keyed.db", "KEYED.MB", true},     // the blob file the engine would read, in any case
        {"keyed.db", "keyed.Y02", true},
        {"types.db", "types.XG1", true},
        {"db4blk.dbf", "DB4BLK.CDX", true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.table) + " -> " + c.destination);
        Folder folder;
        // The file has to exist with known bytes, so that the check at the end can tell an
        // overwritten file from an untouched one.
        test::WriteFileBytes(folder / c.destination, "old");
        test::MessageRecorder messages;
        const ExportResult result = folder.Export(c.table, folder / c.destination, messages);
        EXPECT_EQ(result.status == ExportStatus::Failed, c.refused);
        // Works both ways: a refused file still holds "old", and an allowed one must have been
        // replaced by the export.
        EXPECT_EQ(test::ReadFileBytes(folder / c.destination) == "old", c.refused);
    }
}

TEST(KeptFiles, StandardOutputThatReachesTheTableIsRefused)
{
    Folder folder;
    const std::string table = folder / "keyed.db";
    const std::string before = test::ReadFileBytes(table);
    // Opened without O_TRUNC, so the open itself leaves the table unchanged. With O_APPEND any
    // byte the run wrote would land at its end and show in the comparison.
    const int fd = ::open(table.c_str(), O_WRONLY | O_APPEND | O_CLOEXEC);
    ASSERT_GE(fd, 0);
    OutputFile out;
    // The text is only a label for messages; with no destination path to compare, the table has to
    // be recognized from the descriptor.
    out.Attach(fd, "standard output");

    data::Table t;
    t.SetTableName(table);
    t.Open();
    FieldGrid grid;
    grid.LoadFromTable(t);
    grid.SetCell(GridColumn::Export, 1, FieldGrid::kMarked);
    test::MessageRecorder messages;
    NullProgressSink sink;
    ExportRun run(grid, t, messages, sink);
    // The default options carry no destination; the output is the file passed as the second
    // argument. The test closes the descriptor itself afterwards.
    const ExportResult result = run.Run(ExportOptions{}, out);
    ::close(fd);
    EXPECT_EQ(result.status, ExportStatus::Failed);
    ASSERT_EQ(result.messages.size(), 1u);
    EXPECT_EQ(result.messages[0], DestinationRefusedMessage("standard output", table, KeptFile::Table));
    EXPECT_EQ(test::ReadFileBytes(table), before);
}

// The check once the file is open holds when the path reaches a kept file only by then (a link put in place
// after the run looked at the path).
TEST(KeptFiles, OutputFileLeavesAKeptFileItOpensAsItWas)
{
    Folder folder;
    const std::string table = folder / "keyed.db";
    const std::string before = test::ReadFileBytes(table);
    fs::create_symlink(table, folder / "LATE.TXT");
    OutputFile out;
    // The order matters: KeptIndex gives a position in this list, so the table, listed second, is
    // reported as 1. Both files exist, which the dereferences rely on.
    const std::vector<platform::FileIdentity> keep{*platform::FileIdentity::Of(folder / "SET.EXP"),
                                                   *platform::FileIdentity::Of(table)};
    // Create has to find out what it opened before it empties anything; truncating on open would
    // destroy the table even though the call then fails.
    EXPECT_FALSE(out.Create(folder / "LATE.TXT", keep));
    EXPECT_EQ(out.KeptIndex(), 1);
    EXPECT_FALSE(out.IsOpen());
    EXPECT_EQ(test::ReadFileBytes(table), before);

    // The same object is used again after the refusal, so the earlier index of 1 must be reset to
    // -1.
    EXPECT_TRUE(out.Create(folder / "NEW.TXT", keep));
    EXPECT_EQ(out.KeptIndex(), -1);
    out.Write("x");
    // Closed before the file is read back, so that what was written has reached it.
    EXPECT_TRUE(out.Close());
    EXPECT_EQ(test::ReadFileBytes(folder / "NEW.TXT"), "x");
}

} // namespace
} // namespace tabwell::exporting
