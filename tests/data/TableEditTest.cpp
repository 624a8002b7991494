/*
 * Drives a table through editing, inserting, deleting, posting and cancelling, on copies of the
 * fixture files. Field writes go to a pending record that the fields read back at once; a post, or
 * a move away from a modified record, carries it to the file. The tests therefore look at three
 * things: the state of the table, what its fields show, and the bytes on disk. Where an operation
 * is refused, the pending record must survive and the file must stay as it was.
 */
#include "data/DataSource.h"
#include "data/Table.h"
#include "platform/Error.h"
#include "platform/FileReplacement.h"
#include "support/MemoryTable.h"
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

// Without an overwrite option copy_file throws if the target exists, so a fixture can be copied
// only once into a directory.
fs::path Copy(const TempDir& dir, const std::string& fixture)
{
    const fs::path source = FixturePath(fixture);
    const fs::path target = dir / source.filename().string();
    fs::copy_file(source, target);
    return target;
}

void OpenOn(Table& table, const fs::path& path)
{
    table.SetTableName(path.string());
    // Any password request gets the same answer, so the protected fixture opens without asking
    // anyone.
    table.SetOptions({0, [](const std::string&) { return std::optional<std::string>("geheim"); }});
    table.Open();
}

// Walks the whole table in its current order, so the cursor is left at the end afterwards.
std::vector<int64_t> Numbers(Table& table, const std::string& field)
{
    std::vector<int64_t> out;
    for (table.First(); !table.Eof(); table.Next())
        out.push_back(table.FieldByName(field).AsInteger());
    return out;
}

// Gives each test its own copy of the keyed table, already open. Members are destroyed in reverse
// order, so the table goes before the directory that holds its file.
class KeyedTable : public ::testing::Test
{
protected:
    void SetUp() override
    {
        m_path = Copy(m_dir, "paradox/keyed.db");
        OpenOn(m_table, m_path);
    }
    TempDir m_dir;
    fs::path m_path;
    Table m_table;
};

TEST_F(KeyedTable, EditInsertAndDeleteReachTheFileInKeyOrder)
{
    EXPECT_TRUE(m_table.CanModify());
    m_table.First();
    m_table.Next();
    m_table.Edit();
    EXPECT_EQ(m_table.State(), DataSetState::Edit);
    EXPECT_FALSE(m_table.Modified());
    m_table.FieldByName("Name").SetAsString("Zwanzig");
    EXPECT_TRUE(m_table.Modified());
    EXPECT_EQ(m_table.FieldByName("Name").AsString(), "Zwanzig"); // fields read the edited record
    m_table.Post();
    EXPECT_EQ(m_table.State(), DataSetState::Browse);
    // The post leaves the cursor on the edited record, the second one.
    EXPECT_EQ(m_table.FieldByName("Nr").AsInteger(), 20);

    m_table.Insert();
    EXPECT_TRUE(m_table.FieldByName("Nr").IsNull());
    m_table.FieldByName("Nr").SetAsString("15");
    m_table.FieldByName("Name").SetAsString("Fünfzehn");
    m_table.Post();
    // Record numbers start at 0 here: 10 is at 0, the new 15 at 1, and 20 moves on to 2.
    EXPECT_EQ(m_table.RecNo(), 1); // the cursor stays on the posted record, in its key place
    EXPECT_EQ(m_table.FieldByName("Name").AsString(), "Fünfzehn");
    EXPECT_EQ(m_table.RecordCount(), 201);

    m_table.Last();
    m_table.Delete();
    EXPECT_EQ(m_table.RecordCount(), 200);
    // With the last record gone, the cursor falls back to the one before it.
    EXPECT_EQ(m_table.FieldByName("Nr").AsInteger(), 1990);

    // A second table reads the file afresh, so these checks see what was stored and not what the
    // first table holds in memory.
    Table again;
    OpenOn(again, m_path);
    const auto numbers = Numbers(again, "Nr");
    ASSERT_EQ(numbers.size(), 200u);
    EXPECT_EQ(numbers[0], 10);
    EXPECT_EQ(numbers[1], 15);
    EXPECT_EQ(numbers[2], 20);
    EXPECT_EQ(numbers.back(), 1990);
    again.First();
    again.Next();
    again.Next();
    EXPECT_EQ(again.FieldByName("Name").AsString(), "Zwanzig");
}

// A refused post keeps the record in its state with its changes, and leaves the file alone.
TEST_F(KeyedTable, KeyViolationAndFailingDiskLeaveTheRecordInItsState)
{
    const std::string before = ReadFileBytes(m_path);
    m_table.Insert();
    // The key 30 is already taken, so this record cannot be posted.
    m_table.FieldByName("Nr").SetAsInteger(30);
    m_table.FieldByName("Name").SetAsString("doppelt");
    EXPECT_THROW(
        {
            try {
                m_table.Post();
            } catch (const EngineError& e) {
                EXPECT_STREQ(e.what(), "Schlüsselverletzung");
                // Rethrown so that the surrounding check sees the exception after its text was
                // compared.
                throw;
            }
        },
        EngineError);
    EXPECT_EQ(m_table.State(), DataSetState::Insert);
    EXPECT_TRUE(m_table.Modified());
    EXPECT_EQ(m_table.FieldByName("Name").AsString(), "doppelt");

    m_table.FieldByName("Nr").SetAsInteger(31);
    // Fails at the step that puts the new file in the place of the old one, and only for the table
    // itself. By then the key is valid, so the disk error is the one cause left.
    platform::FileReplacement::SetFaultHook([](std::string_view step, const std::string& target) {
        if (step == "rename" && target.ends_with(".db"))
            throw IoError("Schreibfehler", target);
    });
    EXPECT_THROW(m_table.Post(), IoError);
    // The hook is set on the class, not on one table, so it has to be removed before the retry and
    // before any other test writes.
    platform::FileReplacement::SetFaultHook({});
    EXPECT_EQ(m_table.State(), DataSetState::Insert);
    EXPECT_EQ(m_table.FieldByName("Nr").AsInteger(), 31);
    EXPECT_EQ(ReadFileBytes(m_path), before);

    // The same pending record is posted again with nothing entered anew, which shows that the
    // failure lost none of it.
    m_table.Post(); // the disk is back
    EXPECT_EQ(m_table.FieldByName("Nr").AsInteger(), 31);
    EXPECT_NE(ReadFileBytes(m_path), before);
}

TEST_F(KeyedTable, FieldWritesConvertByTypeAndTakeEmptyValues)
{
    m_table.First();
    m_table.Edit();
    Field& nr = m_table.FieldByName("Nr");
    try {
        nr.SetAsString("abc");
        ADD_FAILURE() << "no conversion error";
    } catch (const ConversionError& e) {
        EXPECT_STREQ(e.what(), "'abc' ist kein gültiger Integerwert");
    }
    // A refused conversion leaves the value the field had.
    EXPECT_EQ(nr.AsInteger(), 10);
    m_table.FieldByName("Name").SetAsString("");
    // An empty text is stored as no value, so the field reads as null.
    EXPECT_TRUE(m_table.FieldByName("Name").IsNull());
    m_table.Cancel();
    EXPECT_EQ(m_table.State(), DataSetState::Browse);
    EXPECT_EQ(m_table.FieldByName("Name").AsString(), "Satz 10");
    EXPECT_THROW(nr.SetAsInteger(5), EngineError); // browsing takes no writes
}

TEST_F(KeyedTable, HooksRunInOrderAndAbortStopsSilently)
{
    std::vector<std::string> events;
    // Makes a handler that notes its name. The handler keeps its own copy of the name, since it
    // runs after this lambda has returned.
    const auto record = [&](const char* name) { return [&events, name](Table&) { events.push_back(name); }; };
    m_table.Events().beforeEdit = record("BeforeEdit");
    m_table.Events().afterEdit = record("AfterEdit");
    m_table.Events().beforePost = record("BeforePost");
    m_table.Events().afterPost = record("AfterPost");
    m_table.Events().beforeInsert = record("BeforeInsert");
    m_table.Events().afterInsert = record("AfterInsert");
    m_table.Events().beforeCancel = record("BeforeCancel");
    m_table.Events().afterCancel = record("AfterCancel");
    m_table.Events().beforeDelete = record("BeforeDelete");
    m_table.Events().afterDelete = record("AfterDelete");
    m_table.First();
    m_table.Edit();
    m_table.FieldByName("Name").SetAsString("x");
    m_table.Post();
    m_table.Insert();
    m_table.Cancel();
    m_table.Delete();
    // Each pair encloses its own operation: the cancelled insert brings no post events, and
    // deleting brings no edit events.
    EXPECT_EQ(events, (std::vector<std::string>{"BeforeEdit", "AfterEdit", "BeforePost", "AfterPost",
                                                "BeforeInsert", "AfterInsert", "BeforeCancel", "AfterCancel",
                                                "BeforeDelete", "AfterDelete"}));

    const std::string before = ReadFileBytes(m_path);
    // Abort thrown before the post stops it ahead of any write, and the record stays in edit with
    // its changes.
    m_table.Events().beforePost = [](Table&) { throw Abort(); };
    m_table.Edit();
    m_table.FieldByName("Name").SetAsString("nie");
    EXPECT_THROW(m_table.Post(), Abort);
    EXPECT_EQ(m_table.State(), DataSetState::Edit);
    EXPECT_EQ(ReadFileBytes(m_path), before);
    m_table.Events().beforeCancel = [](Table&) { throw Abort(); };
    EXPECT_THROW(m_table.Cancel(), Abort);
    EXPECT_EQ(m_table.State(), DataSetState::Edit);
    EXPECT_EQ(m_table.FieldByName("Name").AsString(), "nie");
    // The veto must be lifted before the record can be given up, and the next check needs a
    // browsing table.
    m_table.Events().beforeCancel = {};
    m_table.Cancel();
    m_table.Events().beforeEdit = [](Table&) { throw Abort(); };
    EXPECT_THROW(m_table.Edit(), Abort);
    EXPECT_EQ(m_table.State(), DataSetState::Browse);
}

// A table another program changed since it was read takes no post: the record numbers no longer fit.
TEST_F(KeyedTable, PostOnAFileChangedMeanwhileIsRefused)
{
    // Plays the other program: it opens the same file, changes a record and posts after m_table
    // has read the table.
    Table other;
    OpenOn(other, m_path);
    other.First();
    other.Edit();
    other.FieldByName("Name").SetAsString("von anderswo");
    other.Post();
    const std::string written = ReadFileBytes(m_path);

    m_table.First();
    m_table.Edit();
    m_table.FieldByName("Name").SetAsString("veraltet");
    try {
        m_table.Post();
        ADD_FAILURE() << "posted over a changed file";
    } catch (const EngineError& e) {
        EXPECT_NE(std::string(e.what()).find("inzwischen"), std::string::npos) << e.what();
    }
    // The refusal keeps the edit open, so the user's input is not lost, and the other program's
    // version stays in the file.
    EXPECT_EQ(m_table.State(), DataSetState::Edit);
    EXPECT_EQ(ReadFileBytes(m_path), written);
    m_table.Events().beforeCancel = {};
    m_table.Cancel();
    // Reads the table again, after which the first record shows the other program's text and a new
    // edit can be posted.
    m_table.Resync();
    EXPECT_EQ(m_table.FieldByName("Name").AsString(), "von anderswo");
    m_table.Edit();
    m_table.FieldByName("Name").SetAsString("jetzt");
    m_table.Post();
    EXPECT_EQ(m_table.FieldByName("Name").AsString(), "jetzt");
}

// Tables the engine must not change open and read; a post names the reason and changes nothing.
TEST(TableEdit, RefusedTablesReadButDoNotPost)
{
    // The first file is the table and the rest are its companions. An empty field name means the
    // first text field the table has. The reason must appear both in the refusal and in the error
    // of the post.
    struct Case
    {
        std::vector<std::string> files;
        std::string field;
        std::string reason;
    };
    const std::vector<Case> cases = {
        {{"paradox/keyed.db", "paradox/keyed.X02", "paradox/keyed.XG0"}, "Name", "Indexdatei keyed.X02"},
        {{"dbase/db4blk.dbf", "dbase/db4blk.dbt", "dbase/db4blk.mdx"}, "", "Indexdatei db4blk.mdx"},
        {{"paradox/secret.db"}, "Geheim", "kennwortgeschützt"},
    };
    for (const Case& c : cases) {
        TempDir dir;
        fs::path path;
        for (const auto& f : c.files) {
            const fs::path p = Copy(dir, f);
            if (path.empty())
                path = p;
        }
        const std::string before = ReadFileBytes(path);
        Table table;
        OpenOn(table, path);
        ASSERT_GT(table.RecordCount(), 0);
        EXPECT_FALSE(table.CanModify());
        EXPECT_NE(table.ModifyRefusal().find(c.reason), std::string::npos) << table.ModifyRefusal();
        table.First();
        // Editing may begin even on a table that cannot be changed; the refusal comes with the
        // post.
        table.Edit();
        Field* field = c.field.empty() ? nullptr : &table.FieldByName(c.field);
        for (int i = 0; !field && i < table.FieldCount(); ++i) {
            if (table.Fields(i).Kind() == FieldKind::String)
                field = &table.Fields(i);
        }
        ASSERT_NE(field, nullptr);
        field->SetAsString("neu");
        try {
            table.Post();
            ADD_FAILURE() << "posted " << path;
        } catch (const EngineError& e) {
            EXPECT_NE(std::string(e.what()).find(c.reason), std::string::npos) << e.what();
            EXPECT_NE(std::string(e.what()).find("kann nicht geändert werden"), std::string::npos)
                << e.what();
        }
        EXPECT_EQ(table.State(), DataSetState::Edit);
        EXPECT_EQ(field->AsString(), "neu");
        // Deleting is refused as well, and the comparison of the bytes that follows covers both
        // attempts.
        EXPECT_THROW(table.Delete(), EngineError);
        EXPECT_EQ(ReadFileBytes(path), before);
    }
}

TEST(TableEdit, DbaseAppendPostsOnMoveAndDeleteHidesTheRecord)
{
    TempDir dir;
    const fs::path path = Copy(dir, "dbase/db3memo.dbf");
    // The memo file has to lie beside the table, because the new record also writes a memo.
    Copy(dir, "dbase/db3memo.dbt");
    Table table;
    OpenOn(table, path);
    const int32_t count = table.RecordCount();
    table.Append();
    table.FieldByName("name").SetAsString("Anhang");
    // Number and date are entered in the German form, with a decimal comma and the day first; the
    // number reads back as 7.5.
    table.FieldByName("qty").SetAsString("7,5");
    table.FieldByName("born").SetAsString("24.12.2001");
    table.FieldByName("note").SetAsString("ein neues Memo");
    table.First(); // leaving a modified record posts it
    EXPECT_EQ(table.State(), DataSetState::Browse);
    EXPECT_EQ(table.RecordCount(), count + 1);
    // An appended dBASE record stands at the end, so the last one must be the new one.
    table.Last();
    EXPECT_EQ(table.FieldByName("name").AsString(), "Anhang");
    EXPECT_EQ(table.FieldByName("qty").AsFloat(), 7.5);
    EXPECT_EQ(table.FieldByName("born").AsString(), "24.12.2001");
    EXPECT_EQ(table.FieldByName("note").AsString(), "ein neues Memo");
    table.First();
    const std::string first = table.FieldByName("name").AsString();
    table.Delete();
    EXPECT_EQ(table.RecordCount(), count);
    // The deleted record is passed over and the cursor shows a different one, while the count
    // returns to where it began.
    EXPECT_NE(table.FieldByName("name").AsString(), first);
}

// A source held in memory has no file to write to, so the table refuses changes and gives a
// reason. A closed table cannot be modified either.
TEST(TableEdit, TablesWithoutAFileMayNotBeModified)
{
    auto source = std::make_unique<test::MemoryTableSource>();
    source->AddField("Id", FieldKind::Integer);
    source->AddRecord({test::Int(1)});
    Table table;
    table.OpenSource(std::move(source));
    EXPECT_FALSE(table.CanModify());
    EXPECT_FALSE(table.ModifyRefusal().empty());
    table.Close();
    EXPECT_FALSE(table.CanModify());
}

} // namespace
} // namespace tabwell::data
