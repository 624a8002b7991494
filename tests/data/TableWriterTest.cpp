/*
 * Changes copies of fixture tables through a TableWriter and reads the result back. A test copies
 * the table and its companion files into a TempDir, opens a TableSource, builds Values, hands them
 * to a writer opened for the same path and source, then opens a new source to see what is on disk.
 * Records and columns count from 0, and an update carries one flag per column saying which values
 * to take. Where pxlib or python3-dbf is installed, its dump serves as a second reader. The last
 * two tests cover refusals and failing disks.
 */
#include "data/TableWriter.h"

#include "data/dbase/DbaseMessages.h"
#include "data/OracleTools.h"
#include "data/TableSource.h"
#include "data/WriteMessages.h"
#include "platform/Error.h"
#include "platform/FileReplacement.h"
#include "support/TestPaths.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

namespace tabwell::data {
namespace {

namespace fs = std::filesystem;
using test::FixturePath;
using test::ReadFileBytes;
using test::TempDir;

// Without a name the copy keeps the fixture's file name, so a table and its memo or index files
// still share their base name in the temporary directory. An existing target makes copy_file
// throw.
fs::path Copy(const TempDir& dir, const std::string& fixture, const std::string& name = {})
{
    const fs::path source = FixturePath(fixture);
    const fs::path target = dir / (name.empty() ? source.filename().string() : name);
    fs::copy_file(source, target);
    return target;
}

Value Text(const std::string& text)
{
    Value v;
    v.type = ValueType::String;
    v.text = text;
    return v;
}

Value Int(int64_t n)
{
    Value v;
    v.type = ValueType::Integer;
    v.integer = n;
    return v;
}

Value Real(double r)
{
    Value v;
    v.type = ValueType::Float;
    v.real = r;
    return v;
}

// The bytes travel in the same member as a string's text; the type alone tells the two apart,
// which is why TextOf can read blobs too.
Value Blob(const std::string& bytes)
{
    Value v;
    v.type = ValueType::Bytes;
    v.text = bytes;
    return v;
}

// Gives one Value per column in field order, the shape that Insert and Update take, so a test can
// read a record, alter a few entries and write it back.
std::vector<Value> ReadRecord(TableSource& source, uint32_t n)
{
    std::vector<Value> values(source.Fields().size());
    const uint8_t* rec = source.Record(n);
    for (size_t c = 0; c < values.size(); ++c)
        source.Read(rec, static_cast<int>(c), values[c]);
    return values;
}

std::string TextOf(TableSource& source, uint32_t n, int column)
{
    Value v;
    source.Read(source.Record(n), column, v);
    return v.text;
}

// Reads integer and floating columns alike, so key checks need not know how the column is stored.
// It does not look for Null.
double NumberOf(TableSource& source, uint32_t n, int column)
{
    Value v;
    source.Read(source.Record(n), column, v);
    return v.type == ValueType::Float ? v.real : static_cast<double>(v.integer);
}

// Inserting into a full block of a keyed table splits it; the key order holds along the chain, the primary
// index is rebuilt, and pxlib reads the same records in the same order.
TEST(TableWriter, KeyedParadoxInsertSplitsBlockAndKeepsKeyOrder)
{
    TempDir dir;
    const fs::path table = Copy(dir, "paradox/keyed.db");
    {
        auto source = OpenTableSource(table.string());
        ASSERT_EQ(source->RecordCount(), 200u);
        // The writer is declared after the source it refers to and so goes first at the end of the
        // block. The block also closes both before the next one opens the changed table.
        auto writer = OpenTableWriter(table.string(), *source);
        // The keys run 10, 20, 30 and so on, so 15 belongs at position 1, and the return value
        // confirms where the record went.
        EXPECT_EQ(writer->Insert(1, {Int(15), Text("Neu 15")}), 1u);
    }
    {
        auto source = OpenTableSource(table.string());
        ASSERT_EQ(source->RecordCount(), 201u);
        // Strictly less, so that a repeated key fails as well as a wrong order. The message gives
        // the position of the first break.
        for (uint32_t i = 1; i < 201; ++i)
            ASSERT_LT(NumberOf(*source, i - 1, 0), NumberOf(*source, i, 0)) << i;
        // The insert shifted key 30 from position 2 to 3. Its flag is 0, so the empty Value in the
        // first place is ignored and the key stays 30, as the next block checks.
        EXPECT_EQ(TextOf(*source, 1, 1), "Neu 15");
        // Update in place, move by a changed key, delete, append at the end: each one a whole replacement.
        OpenTableWriter(table.string(), *source)->Update(3, 3, {Value{}, Text("Geändert")}, {0, 1});
    }
    {
        auto source = OpenTableSource(table.string());
        EXPECT_EQ(TextOf(*source, 3, 1), "Geändert");
        EXPECT_EQ(NumberOf(*source, 3, 0), 30.0);
        auto values = ReadRecord(*source, 0);
        values[0] = Int(2005);
        // Key 10 becomes 2005, greater than the last key 2000, so the record moves from position 0
        // to the end: 200 is the last place among 201 records. The text is not flagged and travels
        // along, hence "Satz 10" beside 2005 later.
        EXPECT_EQ(OpenTableWriter(table.string(), *source)->Update(0, 200, values, {1, 0}), 200u);
    }
    {
        auto source = OpenTableSource(table.string());
        ASSERT_EQ(source->RecordCount(), 201u);
        EXPECT_EQ(NumberOf(*source, 0, 0), 15.0);
        EXPECT_EQ(NumberOf(*source, 199, 0), 2000.0);
        EXPECT_EQ(NumberOf(*source, 200, 0), 2005.0);
        EXPECT_EQ(TextOf(*source, 200, 1), "Satz 10");
        // Removes key 15, which moved up to the front when key 10 left; the table is back at 200
        // records and begins with 20.
        OpenTableWriter(table.string(), *source)->Delete(0);
    }
    auto source = OpenTableSource(table.string());
    ASSERT_EQ(source->RecordCount(), 200u);
    EXPECT_EQ(NumberOf(*source, 0, 0), 20.0);

    // Only keyed.db was copied into the fresh directory, so an index found here was written along
    // with the table.
    const fs::path px = dir / "keyed.px";
    ASSERT_TRUE(fs::exists(px));
    const std::string index = ReadFileBytes(px);
    ASSERT_GT(index.size(), 0x800u);
    EXPECT_EQ(index[4], 1); // a primary index

    const auto dump = test::PxlibDump(dir, table);
    // Skipping ends the test at once, so the engine's own checks have to stand before this point.
    if (!dump)
        GTEST_SKIP() << "pxlib is not installed";
    // The first line is the record count, so 200 records give 201 lines and record n stands on
    // line n + 1.
    ASSERT_EQ(dump->size(), 201u);
    EXPECT_EQ((*dump)[0], "records 200");
    EXPECT_EQ((*dump)[1], "20|Satz 20");
    // The dump shows the byte as stored: ä is 0x84 in the DOS code pages 437 and 850, while the
    // test handed it over as UTF-8.
    EXPECT_EQ((*dump)[2], "30|Ge\x84ndert");
    EXPECT_EQ((*dump)[200], "2005|Satz 10");
}

// New blobs of every size go to the .MB file (inline, suballocated, own block; a graphic with its
// prefix) and read back in the engine and in pxlib.
TEST(TableWriter, ParadoxBlobsOfEverySizeReadBack)
{
    TempDir dir;
    const fs::path table = Copy(dir, "paradox/types.db");
    Copy(dir, "paradox/types.mb");
    // 700 characters are small enough to share a block with other blobs, 5000 need a block of
    // their own, and the "ok" further down fits into the record itself.
    const std::string memo(700, 'm');
    const std::string big(5000, 'b');
    {
        auto source = OpenTableSource(table.string());
        std::vector<Value> values = ReadRecord(*source, 0);
        // Starts with no column taken over. A value placed in the list without its flag would not
        // be written, so the lines below set both together.
        std::vector<uint8_t> changed(values.size(), 0);
        values[7] = Text(memo);
        changed[7] = 1;
        values[8] = Blob(big);
        changed[8] = 1;
        values[11] = Blob("BMpicture");
        changed[11] = 1;
        values[0] = Text("Erste");
        changed[0] = 1;
        OpenTableWriter(table.string(), *source)->Update(0, 0, values, changed);
        values = ReadRecord(*source, 1);
        values[7] = Text("ok");
        // Position 0 is asked for, but the record lands behind the four existing ones, and the
        // return value says so. A caller must go by the returned number, not by the one it passed.
        EXPECT_EQ(OpenTableWriter(table.string(), *source)->Insert(0, values), 4u);
    }
    auto source = OpenTableSource(table.string());
    ASSERT_EQ(source->RecordCount(), 5u);
    EXPECT_EQ(TextOf(*source, 0, 0), "Erste");
    EXPECT_EQ(TextOf(*source, 0, 7), memo);
    EXPECT_EQ(TextOf(*source, 0, 8), big);
    EXPECT_EQ(TextOf(*source, 0, 11), "BMpicture");
    EXPECT_EQ(TextOf(*source, 0, 9), "formatiert"); // an unchanged blob keeps its pointer
    EXPECT_EQ(TextOf(*source, 4, 7), "ok");
    // Inserting a record read from the table carries its blob along: the new record gives the same
    // bytes as record 1, from which it was copied.
    EXPECT_EQ(TextOf(*source, 4, 8), TextOf(*source, 1, 8));

    // pxlib (0.6.8) aborts on opening any .MB whose size is a multiple of 4 KB, its own included; it reads
    // the table without one, blobs up to their leader.
    const auto dump = test::PxlibDump(dir, table);
    if (!dump)
        GTEST_SKIP() << "pxlib is not installed";
    ASSERT_EQ(dump->size(), 6u) << ::testing::PrintToString(*dump);
    EXPECT_EQ((*dump)[0], "records 5");
    EXPECT_EQ((*dump)[1].rfind("Erste|728783|-2|123456|", 0), 0u) << (*dump)[1];
    EXPECT_EQ((*dump)[5].rfind("Zweite Zeile|1|0|-1|", 0), 0u) << (*dump)[5];
    // The dump writes a blob as its length and its leader, so the two characters of "ok" show as
    // 2:ok.
    EXPECT_NE((*dump)[5].find("|2:ok|"), std::string::npos) << (*dump)[5];
}

// A dBASE III table with memos: update in place, append, delete; python3-dbf reads what was written.
TEST(TableWriter, DbaseUpdateAppendDeleteWithMemos)
{
    TempDir dir;
    const fs::path table = Copy(dir, "dbase/db3memo.dbf");
    Copy(dir, "dbase/db3memo.dbt");
    // Lives outside the blocks, because the number of records before the changes is what the later
    // steps are measured against.
    uint32_t count = 0;
    {
        auto source = OpenTableSource(table.string());
        count = source->RecordCount();
        auto values = ReadRecord(*source, 0);
        values[0] = Text("Schäfer");
        values[4] = Text("neues Memo für Satz eins");
        OpenTableWriter(table.string(), *source)->Update(0, 0, values, {1, 0, 0, 0, 1});
    }
    {
        auto source = OpenTableSource(table.string());
        // Columns 2 and 3 stay empty Values and are stored as blanks; python3-dbf reports them as
        // None.
        std::vector<Value> values(5);
        values[0] = Text("Neu");
        values[1] = Real(-3.25);
        values[4] = Text("angehängt");
        // As the table has no key order, the requested 0 gives way to the end, whose position
        // equals the old record count.
        EXPECT_EQ(OpenTableWriter(table.string(), *source)->Insert(0, values), count);
    }
    {
        auto source = OpenTableSource(table.string());
        OpenTableWriter(table.string(), *source)->Delete(1);
    }
    auto source = OpenTableSource(table.string());
    // One record was added and one deleted, so the count is back where it began and the new record
    // is found at count - 1.
    ASSERT_EQ(source->RecordCount(), count);
    EXPECT_EQ(TextOf(*source, 0, 0), "Schäfer");
    EXPECT_EQ(TextOf(*source, 0, 4), "neues Memo für Satz eins");
    EXPECT_EQ(TextOf(*source, count - 1, 0), "Neu");
    EXPECT_EQ(NumberOf(*source, count - 1, 1), -3.25);
    EXPECT_EQ(TextOf(*source, count - 1, 4), "angehängt");

    const auto dump = test::DbfDump(table);
    if (!dump)
        GTEST_SKIP() << "python3-dbf is not installed";
    // A deleted dBASE record stays in the file with a mark, and the dump begins its line with "*".
    // Counting the lines without it gives the number the engine reports.
    size_t live = 0;
    for (const auto& line : *dump)
        live += line.rfind("*", 0) != 0 ? 1 : 0;
    EXPECT_EQ(live, count);
    EXPECT_EQ(dump->front(), "Schäfer|12.5|1996-03-07|True|neues Memo für Satz eins");
    EXPECT_EQ(dump->back(), "Neu|-3.25|None|None|angehängt");
}

TEST(TableWriter, FoxProMemoAppendReadByPythonDbf)
{
    TempDir dir;
    const fs::path table = Copy(dir, "dbase/fox850.dbf");
    Copy(dir, "dbase/fox850.fpt");
    {
        auto source = OpenTableSource(table.string());
        auto values = ReadRecord(*source, 2);
        // The ending after 1000 equal characters shows that the tail of a long memo arrives and is
        // not cut off.
        values[3] = Text(std::string(1000, 'z') + "Ende");
        // 2.125 has an exact binary form, so the stored digits can be compared as text without
        // rounding.
        values[1] = Real(2.125);
        OpenTableWriter(table.string(), *source)->Update(2, 2, values, {0, 1, 0, 1});
    }
    auto source = OpenTableSource(table.string());
    EXPECT_EQ(TextOf(*source, 2, 3), std::string(1000, 'z') + "Ende");
    EXPECT_EQ(TextOf(*source, 0, 3), "fox memo ½");
    const auto dump = test::DbfDump(table);
    if (!dump)
        GTEST_SKIP() << "python3-dbf is not installed";
    ASSERT_EQ(dump->size(), 3u);
    EXPECT_NE((*dump)[2].find("|2.125|"), std::string::npos) << (*dump)[2];
    EXPECT_NE((*dump)[2].find(std::string(1000, 'z') + "Ende"), std::string::npos);
    EXPECT_NE((*dump)[0].find("fox memo ½"), std::string::npos);
}

// Compares the members that belong to the type and ignores the rest, which may differ without
// meaning. Two Nulls are equal, a Null and an empty string are not. Floats must match exactly,
// since a round trip has no reason to alter them.
bool SameValue(const Value& a, const Value& b)
{
    if (a.type != b.type)
        return false;
    switch (a.type) {
    case ValueType::Null:
        return true;
    case ValueType::Integer:
    case ValueType::Boolean:
        return a.integer == b.integer;
    case ValueType::Float:
        return a.real == b.real;
    case ValueType::Date:
    case ValueType::Time:
    case ValueType::DateTime:
        return a.dateTime.day == b.dateTime.day && a.dateTime.ms == b.dateTime.ms;
    case ValueType::String:
    case ValueType::Bytes:
        return a.text == b.text;
    }
    return false;
}

// Every field type a writer knows: the values of one record written over another read back the same.
TEST(TableWriter, EveryFieldTypeRoundTrips)
{
    // The first file is the table, the others are the files it needs beside it. The record numbers
    // name the source and the target of the copy.
    struct Case
    {
        std::vector<std::string> files;
        uint32_t from;
        uint32_t to;
    };
    const std::vector<Case> cases = {
        {{"paradox/types.db", "paradox/types.mb"}, 0, 2},   {{"paradox/types.db", "paradox/types.mb"}, 3, 0},
        {{"dbase/level7.dbf", "dbase/level7.dbt"}, 0, 1},   {{"dbase/db4blk.dbf", "dbase/db4blk.dbt"}, 0, 1},
        {{"dbase/db3memo.dbf", "dbase/db3memo.dbt"}, 2, 0}, {{"dbase/fox850.dbf", "dbase/fox850.fpt"}, 0, 1},
    };
    for (const Case& c : cases) {
        TempDir dir;
        fs::path table;
        for (const auto& f : c.files) {
            const fs::path p = Copy(dir, f);
            if (table.empty())
                table = p;
        }
        std::vector<Value> expected;
        {
            auto source = OpenTableSource(table.string());
            // Stops before Record is asked for a number the fixture does not have.
            ASSERT_LT(std::max(c.from, c.to), source->RecordCount()) << table;
            expected = ReadRecord(*source, c.from);
            // Flags every column, so blobs are written anew as well and do not merely keep their
            // old pointers.
            const std::vector<uint8_t> all(expected.size(), 1);
            OpenTableWriter(table.string(), *source)->Update(c.to, c.to, expected, all);
        }
        auto source = OpenTableSource(table.string());
        const std::vector<Value> actual = ReadRecord(*source, c.to);
        ASSERT_EQ(actual.size(), expected.size());
        for (size_t i = 0; i < actual.size(); ++i)
            EXPECT_TRUE(SameValue(actual[i], expected[i]))
                << table.filename() << " field " << source->Fields()[i].name << ": '" << actual[i].text
                << "' " << actual[i].real << " " << actual[i].integer;
        // pxlib decodes the written record like the one it was copied from (blobs without the .MB file).
        if (table.extension() == ".db") {
            const auto dump = test::PxlibDump(dir, table);
            if (dump && dump->size() > std::max(c.from, c.to) + 1) {
                EXPECT_EQ((*dump)[c.to + 1], (*dump)[c.from + 1]);
            }
        }
    }
}

// Tables the engine must not write: the refusal names the index file (or the protection), and nothing is
// written.
TEST(TableWriter, RefusesTablesWithIndexFilesItDoesNotKeep)
{
    struct Case
    {
        std::vector<std::string> files;
        std::string expected;
    };
    namespace wm = writemessages;
    const std::vector<Case> cases = {
        {{"paradox/keyed.db", "paradox/keyed.X02"}, wm::UnmaintainedIndex("keyed.db", "keyed.X02")},
        {{"paradox/keyed.db", "paradox/keyed.XG0"}, wm::UnmaintainedIndex("keyed.db", "keyed.XG0")},
        {{"dbase/db4blk.dbf", "dbase/db4blk.dbt", "dbase/db4blk.mdx"},
         wm::UnmaintainedIndex("db4blk.dbf", "db4blk.mdx")},
        {{"dbase/NDXTAB.DBF", "dbase/ndxtab.ndx"}, wm::UnmaintainedIndex("NDXTAB.DBF", "ndxtab.ndx")},
        {{"paradox/secret.db"}, wm::ProtectedTable("secret.db")},
        {{"dbase/vfp1252.dbf", "dbase/vfp1252.fpt"},
         wm::FormatNotWritten("vfp1252.dbf", dbase::messages::kNullFlagsNotWritten)},
    };
    for (const Case& c : cases) {
        TempDir dir;
        fs::path table;
        for (const auto& f : c.files) {
            const fs::path p = Copy(dir, f);
            if (table.empty())
                table = p;
        }
        const std::string before = ReadFileBytes(table);
        OpenOptions options;
        // Answers any password request, so that the protected table opens for reading and the
        // refusal comes from the writing side.
        options.passwords = [](const std::string&) { return std::optional<std::string>("geheim"); };
        auto source = OpenTableSource(table.string(), options);
        // The reason can be asked for without an exception; OpenTableWriter must then throw the
        // very same text.
        const std::string refusal = WriteRefusal(table.string(), *source);
        EXPECT_EQ(refusal, c.expected);
        try {
            OpenTableWriter(table.string(), *source);
            ADD_FAILURE() << "opened a writer on " << table;
        } catch (const EngineError& e) {
            EXPECT_EQ(e.what(), c.expected);
        }
        EXPECT_EQ(ReadFileBytes(table), before);
    }
}

// A disk that fails at any step of a change leaves the table and its memo file as they were, and no
// temporary file behind.
TEST(TableWriter, FailureAtAnyStepLeavesOldFilesWhole)
{
    // Four steps times two files make eight runs, each on fresh copies.
    for (const char* step : {"copy", "write", "sync", "rename"}) {
        for (const char* failing : {".dbt", ".dbf"}) {
            TempDir dir;
            const fs::path table = Copy(dir, "dbase/db3memo.dbf");
            const fs::path memo = Copy(dir, "dbase/db3memo.dbt");
            const std::string tableBefore = ReadFileBytes(table);
            const std::string memoBefore = ReadFileBytes(memo);
            // The step and the ending of the target together pick one point of failure; other
            // calls pass through. The lambda refers to the loop variables, so it must not stay
            // installed beyond this round.
            platform::FileReplacement::SetFaultHook([&](std::string_view at, const std::string& target) {
                if (at == step && target.ends_with(failing))
                    throw IoError("Schreibfehler", target);
            });
            {
                auto source = OpenTableSource(table.string());
                auto values = ReadRecord(*source, 0);
                // Changing memo and name together makes the writer replace both files, so the hook
                // meets its target whichever ending is chosen.
                values[4] = Text("verloren");
                values[0] = Text("verloren");
                EXPECT_THROW(OpenTableWriter(table.string(), *source)->Update(0, 0, values, {1, 0, 0, 0, 1}),
                             IoError)
                    << step << failing;
            }
            // Removed before the files are opened and checked again, and before the variables it
            // refers to go out of scope.
            platform::FileReplacement::SetFaultHook({});
            EXPECT_EQ(ReadFileBytes(table), tableBefore) << step << failing;
            // The memo file is renamed first and only ever grows: the old table still reads it.
            if (std::string(failing) == ".dbt" || std::string(step) != "rename") {
                EXPECT_EQ(ReadFileBytes(memo), memoBefore) << step << failing;
            }
            auto source = OpenTableSource(table.string());
            // Read through the table, this shows that its memo pointer still leads to the old
            // text, also when the memo file has already been replaced.
            EXPECT_EQ(TextOf(*source, 0, 4), "first memo: Grüße");
            size_t files = 0;
            for (const auto& entry : fs::directory_iterator(dir.Path())) {
                (void)entry;
                ++files;
            }
            // The table and its memo; a leftover temporary file would be a third.
            EXPECT_EQ(files, 2u) << step << failing;
        }
    }
}

} // namespace
} // namespace tabwell::data
