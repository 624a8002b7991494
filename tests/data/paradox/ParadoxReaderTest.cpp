/*
 * Runs the Paradox reader over fixture tables and over table images built in memory, and compares
 * what it decodes with literal expectations. Show turns a decoded value into a string of type and
 * contents, so one table of expected strings covers many field types. The in-memory cases patch
 * header, block or record bytes and hand the reader a view of them, so the buffer has to outlive
 * the reader. The long-chain cases check that opening walks only part of the block chain, and that
 * a fault further down is raised when the walk gets there. Other cases go through data::Table, to
 * see that such faults and unusable indexes surface there too.
 */
#include "data/paradox/ParadoxTable.h"
#include "data/paradox/Scrambler.h"
#include "data/Table.h"
#include "platform/CodePage.h"
#include "platform/Error.h"
#include "platform/FormatSettings.h"
#include "platform/Messages.h"
#include "platform/Strings.h"
#include "support/LongParadoxChain.h"
#include "support/TestPaths.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <charconv>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <functional>
#include <string>
#include <vector>

namespace tabwell::data::paradox {
namespace {

namespace fs = std::filesystem;
using test::FixturePath;

std::string Px(const std::string& name)
{
    return FixturePath("paradox/" + name).string();
}

// The default options carry neither a password provider nor a code page override, so text is
// decoded with the code page that the table names.
std::unique_ptr<TableSource> Open(const std::string& name, OpenOptions options = {})
{
    return OpenParadoxTable(Px(name), options);
}

// A day that DecodeDay rejects is shown as its plain number, so a failing comparison still tells
// which value was read.
std::string DayText(int32_t day)
{
    int y = 0, m = 0, d = 0;
    if (!platform::DecodeDay(day, y, m, d))
        return "day " + std::to_string(day);
    char buf[48];
    std::snprintf(buf, sizeof buf, "%04d-%02d-%02d", y, m, d);
    return buf;
}

// Splits milliseconds since midnight: 49530250 gives 13 hours, 45 minutes, 30 seconds and 250 ms,
// shown as 13:45:30.250.
std::string MsText(int32_t ms)
{
    char buf[48];
    std::snprintf(buf, sizeof buf, "%02d:%02d:%02d.%03d", ms / 3600000, ms / 60000 % 60, ms / 1000 % 60,
                  ms % 1000);
    return buf;
}

// A compact, unambiguous form of a decoded value: its type and contents.
std::string Show(const Value& v)
{
    switch (v.type) {
    case ValueType::Null:
        return "null";
    case ValueType::Integer:
        return "int " + std::to_string(v.integer);
    case ValueType::Float: {
        char buf[64];
        // Without a precision, to_chars writes the shortest text that reads back as the same
        // double. The expected strings can therefore be as short as "-0.1" or "1e+15" and still
        // pin the exact value.
        auto r = std::to_chars(buf, buf + sizeof buf, v.real);
        return "float " + std::string(buf, r.ptr);
    }
    case ValueType::Boolean:
        return v.integer ? "bool true" : "bool false";
    case ValueType::Date:
        return "date " + DayText(v.dateTime.day);
    case ValueType::Time:
        return "time " + MsText(v.dateTime.ms);
    case ValueType::DateTime:
        return "datetime " + DayText(v.dateTime.day) + " " + MsText(v.dateTime.ms);
    case ValueType::String:
        return "text " + v.text;
    case ValueType::Bytes:
        return "bytes " + test::HexBytes(v.text);
    }
    return "?";
}

// An unknown field name comes back as text instead of failing here, so the caller's comparison
// fails and its message names the missing field.
std::string ReadShown(TableSource& t, uint32_t record, const std::string& field)
{
    const auto& fields = t.Fields();
    for (size_t i = 0; i < fields.size(); ++i) {
        if (fields[i].name == field) {
            Value v;
            t.Read(t.Record(record), static_cast<int>(i), v);
            return Show(v);
        }
    }
    return "no field " + field;
}

// Gives -1 for an unknown name. The callers pass the result straight on as a field index, so the
// name they ask for has to exist in the fixture.
int FieldIndex(TableSource& t, const std::string& name)
{
    for (size_t i = 0; i < t.Fields().size(); ++i) {
        if (t.Fields()[i].name == name)
            return static_cast<int>(i);
    }
    return -1;
}

// Repeats 26 consecutive characters starting at base: with 'A' the 26th is 'Z' and the 27th is 'A'
// again. A piece read from the wrong offset of a blob therefore shows up in the comparison, unless
// it is shifted by a multiple of 26.
std::string Pattern(size_t size, char base)
{
    std::string s;
    for (size_t i = 0; i < size; ++i)
        s.push_back(static_cast<char>(base + i % 26));
    return s;
}

// --- field definitions and values of every type pxlib writes ---

TEST(ParadoxReader, FieldClassesAndSizesFollowTheFieldTypes)
{
    auto t = Open("types.db");
    struct Row
    {
        const char* name;
        FieldKind kind;
        uint16_t size;
        char type;
    };
    // The rows stand in the order of the table's fields, because the loop matches them by
    // position. Size is 0 for types such as date, integer and time, while Name gives its width of
    // 20 and Notiz its 10.
    const Row rows[] = {
        {"Name", FieldKind::String, 20, 'A'},    {"Datum", FieldKind::Date, 0, 'D'},
        {"Kurz", FieldKind::SmallInt, 0, 'S'},   {"Lang", FieldKind::Integer, 0, 'I'},
        {"Betrag", FieldKind::Currency, 0, '$'}, {"Zahl", FieldKind::Float, 0, 'N'},
        {"Ja", FieldKind::Boolean, 0, 'L'},      {"Notiz", FieldKind::Memo, 10, 'M'},
        {"Daten", FieldKind::Blob, 4, 'B'},      {"Format", FieldKind::Blob, 2, 'F'},
        {"Objekt", FieldKind::Blob, 0, 'O'},     {"Bild", FieldKind::Graphic, 0, 'G'},
        {"Zeit", FieldKind::Time, 0, 'T'},       {"Stempel", FieldKind::DateTime, 0, '@'},
        {"Nr", FieldKind::Integer, 0, '+'},      {"Preis", FieldKind::BCD, 2, '#'},
        {"Roh", FieldKind::Bytes, 6, 'Y'},
    };
    // Has to stop the test on a mismatch, as the loop indexes the table's fields by the number of
    // rows.
    ASSERT_EQ(t->Fields().size(), std::size(rows));
    for (size_t i = 0; i < std::size(rows); ++i) {
        SCOPED_TRACE(rows[i].name);
        const FieldDef& f = t->Fields()[i];
        EXPECT_EQ(f.name, rows[i].name);
        EXPECT_EQ(f.kind, rows[i].kind);
        EXPECT_EQ(f.size, rows[i].size);
        EXPECT_EQ(f.typeChar, rows[i].type);
        // Field numbers count from one, while the indexes passed to Read, IsNull and AppendText
        // count from zero.
        EXPECT_EQ(f.fieldNo, static_cast<int>(i) + 1);
    }
    const TableInfo& info = t->Info();
    EXPECT_EQ(info.format, "Paradox");
    EXPECT_EQ(info.version, "7");
    EXPECT_EQ(info.codePage, 1252);
    EXPECT_EQ(info.sortOrderName, "ANSIINTL");
    EXPECT_EQ(info.sortOrder, SortOrder::International);
    EXPECT_FALSE(info.keyed);
    EXPECT_EQ(t->RecordCount(), 4u);
    EXPECT_TRUE(t->Indexes().empty());
}

TEST(ParadoxReader, ValuesOfEveryTypeWithSignsZerosAndBlanks)
{
    auto t = Open("types.db");
    // Hex of the first five bytes of the picture, compared further down with the start of the
    // graphic as it was read.
    const std::string picture =
        "424d" + test::HexBytes(std::string("\x0e\x15\x1c", 3)); // "BM" and the pattern's start
    struct Row
    {
        uint32_t record;
        const char* field;
        std::string expected;
    };
    // Record 2 has no rows here, as it is the blank record that the loop at the end checks field
    // by field. In the long memo of record 1 the opening "Umlaute äöü: " is 13 characters, so the
    // pattern goes on from its 14th letter, 'n', and the memo has 600 characters in all.
    const std::vector<Row> rows = {
        {0, "Name", "text Grüße € 5"},
        {0, "Datum", "date 1996-05-04"},
        {0, "Kurz", "int -2"},
        {0, "Lang", "int 123456"},
        {0, "Betrag", "float 12.5"},
        {0, "Zahl", "float -0.1"},
        {0, "Ja", "bool true"},
        {0, "Notiz", "text kurz"},
        {0, "Daten", "bytes 01020300ff"},
        {0, "Format", "bytes " + test::HexBytes("formatiert")},
        {0, "Objekt", "bytes " + test::HexBytes("OLE-Daten")},
        {0, "Zeit", "time 13:45:30.250"},
        {0, "Stempel", "datetime 2020-02-01 01:00:01.000"},
        {0, "Nr", "int 1"},
        {0, "Preis", "float -1234.56"},
        {0, "Roh", "bytes 0100ff414200"},
        // Zero is a value, not a blank.
        {1, "Datum", "date 0001-01-01"},
        {1, "Kurz", "int 0"},
        {1, "Lang", "int -1"},
        {1, "Betrag", "float -1234.56"},
        {1, "Zahl", "float 0"},
        {1, "Ja", "bool false"},
        {1, "Notiz", "text Umlaute äöü: " + Pattern(600, 'a').substr(13)},
        {1, "Daten", "bytes " + test::HexBytes(Pattern(3000, 'A'))},
        {1, "Bild", "null"},
        {1, "Zeit", "time 00:00:00.000"},
        {1, "Stempel", "datetime 1970-01-01 00:00:00.000"},
        {1, "Preis", "float 0.01"},
        {1, "Roh", "null"},
        // The limits: a full-width alpha has no terminator.
        {3, "Name", "text ABCDEFGHIJKLMNOPQRST"},
        {3, "Datum", "date 9999-12-31"},
        {3, "Kurz", "int 32767"},
        {3, "Lang", "int -2147483647"},
        {3, "Betrag", "float 1e+15"},
        {3, "Zahl", "float 1e+300"},
        {3, "Ja", "null"},
        {3, "Zeit", "time 23:59:59.999"},
        {3, "Stempel", "datetime 1899-12-30 23:59:59.999"},
        {3, "Preis", "float 99999999.99"},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(std::to_string(row.record) + " " + row.field);
        EXPECT_EQ(ReadShown(*t, row.record, row.field), row.expected);
    }
    // The graphic's 8-byte prefix is not part of the picture.
    Value v;
    // Too long to spell out among the rows, so only its length and its first bytes are compared.
    t->Read(t->Record(0), FieldIndex(*t, "Bild"), v);
    ASSERT_EQ(v.type, ValueType::Bytes);
    EXPECT_EQ(v.text.size(), 300u);
    EXPECT_EQ(test::HexBytes(v.text.substr(0, 5)), picture);
    // Every field of the blank record is NULL, by Read and by IsNull.
    for (size_t f = 0; f < t->Fields().size(); ++f) {
        SCOPED_TRACE(t->Fields()[f].name);
        // The same Value is used again for each field, so a Read that left the old contents in
        // place for a blank would fail the check below.
        t->Read(t->Record(2), static_cast<int>(f), v);
        EXPECT_TRUE(v.IsNull());
        EXPECT_TRUE(t->IsNull(t->Record(2), static_cast<int>(f)));
        EXPECT_FALSE(t->IsNull(t->Record(0), static_cast<int>(f)) && f != 9 && f != 10 && f != 11)
            << "record 0 holds a value in every field";
    }
}

// The fast text path must give exactly what decoding and the generic text form give.
TEST(ParadoxReader, AppendTextMatchesTheGenericTextOfTheDecodedValue)
{
    // Inside this test fs means the format settings and hides the file's namespace alias for
    // std::filesystem.
    const auto& fs = platform::FormatSettings::German();
    for (const char* table : {"types.db", "cp850.db", "keyed.db"}) {
        SCOPED_TRACE(table);
        auto t = Open(table);
        Value v;
        for (uint32_t r = 0; r < t->RecordCount(); ++r) {
            for (size_t f = 0; f < t->Fields().size(); ++f) {
                const uint8_t* record = t->Record(r);
                t->Read(record, static_cast<int>(f), v);
                // Both paths start from a string that already holds text, which shows that they
                // append to it and do not replace it.
                std::string expected = "prefix";
                AppendValueText(v, t->Fields()[f].kind, fs, expected);
                std::string fast = "prefix";
                t->AppendText(record, static_cast<int>(f), fs, fast);
                EXPECT_EQ(fast, expected) << "record " << r << " field " << t->Fields()[f].name;
                // IsNull answers without decoding a value for the caller, so it is held against
                // the decoded one for each field of these tables.
                EXPECT_EQ(t->IsNull(record, static_cast<int>(f)), v.IsNull());
            }
        }
    }
    // A long memo's text is cut at 255 characters, counted as characters.
    auto t = Open("types.db");
    std::string text;
    t->AppendText(t->Record(1), FieldIndex(*t, "Notiz"), fs, text);
    EXPECT_EQ(platform::Utf8Length(text), 255u);
    // The opening is 13 characters but 16 bytes in UTF-8, since ä, ö and ü take two bytes each;
    // substr counts bytes, whereas the limit of 255 above counts characters.
    EXPECT_EQ(text.substr(0, 16), "Umlaute äöü: ");
}

TEST(ParadoxReader, TextIsDecodedFromTheTableCodePageOrTheOverride)
{
    // The code page applies to the field names as well as to the contents, so the lookup by
    // "Straße" works only when the header's 850 was used for both.
    auto t = Open("cp850.db");
    EXPECT_EQ(t->Info().codePage, 850);
    EXPECT_EQ(t->Fields()[0].name, "Straße");
    EXPECT_EQ(ReadShown(*t, 0, "Straße"), "text Äöü ß £");
    EXPECT_EQ(ReadShown(*t, 0, "Text"), "text Grüße aus München, ähnlich wie in Köln.");

    OpenOptions options;
    // The override takes the place of the header's code page and is what Info then reports. Byte
    // 0xE1 is ß in 850 but á in 1252, so the field Straße turns into Straáe and has to be looked
    // up under that name.
    options.codePageOverride = 1252;
    auto overridden = Open("cp850.db", options);
    EXPECT_EQ(overridden->Info().codePage, 1252);
    // The stored bytes of the first record's text, which read as "Äöü ß £" in code page 850.
    const std::string raw("\x8E\x94\x81 \xE1 \x9C");
    EXPECT_EQ(overridden->Fields()[0].name, "Straáe");
    EXPECT_EQ(ReadShown(*overridden, 0, "Straáe"), "text " + platform::CodePage::Find(1252)->ToUtf8(raw));
}

// A table whose text is UTF-8 (its header names no such code page) reads through the override: keyed.db with
// "Grüße 😀" written over the first record's Name.
TEST(ParadoxReader, Utf8TextIsReadThroughTheCodePageOverride)
{
    std::string bytes = test::ReadFileBytes(Px("keyed.db"));
    // The header size is a 16-bit number at offset 2, low byte first. The casts to unsigned keep a
    // byte of 0x80 or more from becoming negative before it is combined.
    const size_t headerSize = static_cast<uint8_t>(bytes[2]) | static_cast<uint8_t>(bytes[3]) << 8;
    // The literal is split because a hex escape takes as many hex digits as follow it: joined up,
    // the 'e' of Grüße would be read as part of \x9F.
    const std::string name = "Gr\xC3\xBC\xC3\x9F"
                             "e \xF0\x9F\x98\x80";
    // The first block starts right behind the header with 6 bytes of its own, and the 4 bytes of
    // Nr precede Name in the record. The 12 bytes of text and their terminator replace 13 bytes,
    // so the file keeps its length and nothing behind the name moves.
    bytes.replace(headerSize + 6 + 4, name.size() + 1, name + std::string(1, '\0'));
    ParadoxFiles files;
    files.table = ByteView(reinterpret_cast<const uint8_t*>(bytes.data()), bytes.size(), "keyed.db");
    OpenOptions options;
    options.codePageOverride = 65001;
    ParadoxTable reader(files, options);
    EXPECT_EQ(reader.Info().codePage, 65001);
    EXPECT_EQ(ReadShown(reader, 0, "Name"), "text Grüße 😀");
    std::string text;
    reader.AppendText(reader.Record(0), 1, platform::FormatSettings::German(), text);
    EXPECT_EQ(text, "Grüße 😀");
    // The record next to the patched one still reads as before, which shows that the longer UTF-8
    // text did not run into it.
    EXPECT_EQ(ReadShown(reader, 1, "Name"), "text Satz 20");
}

// --- block chain, key order, indexes ---

TEST(ParadoxReader, KeyedTableReadsInChainOrderAcrossBlocks)
{
    // Both tables have to give the same records in the same order, so the expectations hold for
    // the two of them: record r has Nr (r + 1) * 10.
    for (const char* table : {"keyed.db", "reordered.db"}) {
        SCOPED_TRACE(table);
        auto t = Open(table);
        ASSERT_EQ(t->RecordCount(), 200u);
        EXPECT_TRUE(t->Info().keyed);
        // Sequential, then jumping back and forth between blocks.
        for (uint32_t r = 0; r < 200; ++r)
            ASSERT_EQ(ReadShown(*t, r, "Nr"), "int " + std::to_string((r + 1) * 10));
        for (uint32_t r : {199u, 0u, 130u, 59u, 60u, 119u, 120u, 7u})
            EXPECT_EQ(ReadShown(*t, r, "Name"), "text Satz " + std::to_string((r + 1) * 10));
        // Asking for the record just past the last one gives a null pointer and raises no error.
        EXPECT_EQ(t->Record(200), nullptr);
    }
}

TEST(ParadoxReader, IndexDefinitionsComeFromTheHeaderAndTheIndexFiles)
{
    auto t = Open("keyed.db");
    const auto& indexes = t->Indexes();
    // The primary index comes first and has no name; the secondary indexes follow. Field positions
    // in an index count from zero, so {1} is Name, the second field.
    ASSERT_EQ(indexes.size(), 3u);
    EXPECT_TRUE(indexes[0].primary);
    EXPECT_EQ(indexes[0].name, "");
    EXPECT_EQ(indexes[0].fields, std::vector<int>{0});
    EXPECT_EQ(indexes[0].fieldNames, "Nr");

    // A single-field index is named after its field; a composite-style index by its stored name.
    EXPECT_EQ(indexes[1].name, "Name");
    EXPECT_EQ(indexes[1].fields, std::vector<int>{1});
    EXPECT_FALSE(indexes[1].descending);
    EXPECT_FALSE(indexes[1].caseInsensitive);
    EXPECT_EQ(fs::path(indexes[1].file).filename(), "keyed.X02");

    EXPECT_EQ(indexes[2].name, "byname");
    EXPECT_EQ(indexes[2].fieldNames, "Name");
    EXPECT_TRUE(indexes[2].descending);
    EXPECT_TRUE(indexes[2].caseInsensitive);
    EXPECT_FALSE(indexes[2].primary);
}

// An index file that is damaged or belongs to another table is listed as unusable under its file name, with
// the reason; the table opens and reads, its good indexes work, and only choosing the bad one fails.
TEST(ParadoxReader, DamagedIndexFileIsListedAsUnusableAndOnlyChoosingItFails)
{
    struct Case
    {
        const char* what;
        std::string table;  // fixture copied as T.DB
        std::string index;  // the bytes of T.X02
        const char* reason; // part of the message that says what is wrong
    };
    // A sound index file on Name, the second field of keyed.db.
    const std::string x02 = test::ReadFileBytes(Px("keyed.X02"));
    // The first case leaves 100 bytes, too few for the index file's header. The second uses the
    // whole file beside a table that has a single field, so the second field it refers to does not
    // exist there.
    const Case cases[] = {
        {"cut index file", "keyed.db", x02.substr(0, 100), "Kopflänge"},
        {"index on a field the table lacks", "empty.db", x02, "Tabelle"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        test::TempDir dir;
        fs::copy_file(Px(c.table), dir / "T.DB");
        test::WriteFileBytes(dir / "T.X02", c.index);
        // An .XG0 under a lower-case name is found as well.
        fs::copy_file(Px("keyed.XG0"), dir / "t.xg0");
        const std::string path = (dir / "T.DB").string();
        auto source = OpenParadoxTable(path, {});
        const IndexDef* bad = nullptr;
        for (const IndexDef& index : source->Indexes()) {
            // A broken index file is listed under its file name, extension included, because that
            // is the name the user has to be able to find.
            if (index.name == "T.X02")
                bad = &index;
        }
        // Ends the test when the index is not listed, as the lines below dereference the pointer.
        ASSERT_NE(bad, nullptr);
        EXPECT_EQ(fs::path(bad->file).filename(), "T.X02");
        // The reason carries the full path as well as the cause, so it can be shown to the user as
        // it stands.
        EXPECT_NE(bad->unusable.find((dir / "T.X02").string()), std::string::npos) << bad->unusable;
        EXPECT_NE(bad->unusable.find(c.reason), std::string::npos) << bad->unusable;
        EXPECT_TRUE(bad->fields.empty());

        // The same file is now opened through data::Table, to see that the reader's unusable entry
        // is left out of the offered names and that choosing it by name is still refused.
        data::Table table;
        table.SetTableName(path);
        table.Open();
        // Not offered to choose from, so no chooser picks it for the user.
        std::vector<std::string> names;
        table.GetIndexNames(names);
        EXPECT_EQ(std::find(names.begin(), names.end(), "T.X02"), names.end());
        try {
            table.SetIndexName("T.X02");
            ADD_FAILURE() << "chose a damaged index";
        } catch (const EngineError& e) {
            EXPECT_NE(std::string(e.what()).find((dir / "T.X02").string()), std::string::npos) << e.what();
        }
        // The refused choice leaves the table open with all its records, so the caller can carry
        // on without an index.
        EXPECT_TRUE(table.Active());
        EXPECT_EQ(table.RecordCount(), static_cast<int32_t>(source->RecordCount()));
    }
    // The table of the first case still takes its good index.
    test::TempDir dir;
    fs::copy_file(Px("keyed.db"), dir / "T.DB");
    test::WriteFileBytes(dir / "T.X02", x02.substr(0, 100));
    fs::copy_file(Px("keyed.XG0"), dir / "t.xg0");
    data::Table table;
    table.SetTableName((dir / "T.DB").string());
    table.Open();
    std::vector<std::string> names;
    table.GetIndexNames(names);
    // Just the usable secondary index is offered: the primary index is not in the list, and
    // neither is the cut one.
    EXPECT_EQ(names, std::vector<std::string>{"byname"});
    table.SetIndexName("byname");
    table.First();
    // The index orders by Name as text and descending, so "Satz 990" comes first: its '9' ranks
    // above the '2' of "Satz 2000", and "990" ranks above "980".
    EXPECT_EQ(table.Fields(1).AsString(), "Satz 990");
    EXPECT_EQ(table.RecordCount(), 200);
}

TEST(ParadoxReader, EmptyTableHasNoRecords)
{
    auto t = Open("empty.db");
    // A table without records is valid: it opens, keeps its field definitions and has no record 0.
    EXPECT_EQ(t->RecordCount(), 0u);
    EXPECT_EQ(t->Record(0), nullptr);
    EXPECT_EQ(t->Fields().size(), 1u);
}

// --- a chain longer than what is walked at open ---

// keyed.db's first block repeated over and over, chained in file order, its key renumbered so that record r
// holds Nr r + 1 and no record looks like another.
using test::LongChain;
using test::MakeLongChain;

// The table reads from c.bytes and does not own them, so the chain has to stay alive and unmoved
// for as long as the table is used. The name given to the view is the one that ExpectFault looks
// for in the error.
std::unique_ptr<ParadoxTable> OpenBytes(const LongChain& c)
{
    ParadoxFiles files;
    files.table = ByteView(reinterpret_cast<const uint8_t*>(c.bytes.data()), c.bytes.size(), "LONG.DB");
    return std::make_unique<ParadoxTable>(files, OpenOptions{});
}

// Record r of an undamaged long chain holds r + 1. A value of another type, such as NULL, gives
// -1, which no record of the chain holds.
int64_t Nr(TableSource& t, uint32_t record)
{
    Value v;
    t.Read(t.Record(record), 0, v);
    return v.type == ValueType::Integer ? v.integer : -1;
}

// Passes only when the step throws a FormatError that names LONG.DB and contains the given text.
// An exception of another type is not caught here and fails the running test.
void ExpectFault(const std::function<void()>& step, const std::string& fault)
{
    try {
        step();
        ADD_FAILURE() << "no error";
    } catch (const FormatError& e) {
        EXPECT_EQ(e.File(), "LONG.DB");
        EXPECT_NE(std::string(e.what()).find(fault), std::string::npos) << e.what();
    }
}

// Long enough that opening leaves part of the chain unwalked, and that the faults placed at blocks
// 90 and 91 lie in that part.
constexpr uint16_t kLongBlocks = 100;

TEST(ParadoxReader, LongChainOpensWithTheCountPendingAndReadsWhatTheFullWalkReads)
{
    const LongChain c = MakeLongChain(kLongBlocks);
    const uint32_t total = kLongBlocks * c.perBlock;
    auto full = OpenBytes(c);
    // Asking for the count walks the whole chain, which is what makes this table the reference for
    // the lazy one.
    ASSERT_EQ(full->RecordCount(), total);
    EXPECT_FALSE(full->RecordCountPending());

    auto lazy = OpenBytes(c);
    EXPECT_TRUE(lazy->RecordCountPending());
    // Asking for an early record does not walk the rest.
    EXPECT_TRUE(lazy->HasRecord(c.perBlock * 70));
    // Record perBlock * 70 is the first of the 71st block, so up to 29 blocks are still unread and
    // the count has to stay pending.
    EXPECT_TRUE(lazy->RecordCountPending());
    uint32_t n = 0;
    // The loop ends only once HasRecord has reached the end of the chain, so the total is known
    // afterwards and the count is no longer pending.
    for (; lazy->HasRecord(n); ++n) {
        ASSERT_EQ(std::string(reinterpret_cast<const char*>(lazy->Record(n)), c.recordSize),
                  std::string(reinterpret_cast<const char*>(full->Record(n)), c.recordSize))
            << "record " << n;
        ASSERT_EQ(Nr(*lazy, n), n + 1);
    }
    EXPECT_EQ(n, total);
    EXPECT_FALSE(lazy->RecordCountPending());
    EXPECT_EQ(lazy->RecordCount(), total);
    EXPECT_EQ(lazy->Record(total), nullptr);

    // Record alone walks as far as it needs, jumping ahead and back.
    auto jumping = OpenBytes(c);
    // No HasRecord or RecordCount comes first: Record itself has to extend the walk up to the
    // block it needs, and still find the earlier blocks on the way back.
    EXPECT_EQ(Nr(*jumping, total - 1), total);
    EXPECT_EQ(Nr(*jumping, 0), 1);
    EXPECT_EQ(Nr(*jumping, c.perBlock * 64 + 3), c.perBlock * 64 + 4);
    EXPECT_EQ(jumping->Record(total), nullptr);

    // A copy made halfway takes the walk so far and goes on by itself.
    auto original = OpenBytes(c);
    EXPECT_EQ(Nr(*original, 5), 6);
    auto copy = original->Clone();
    EXPECT_EQ(copy->RecordCount(), total);
    EXPECT_EQ(Nr(*copy, total - 1), total);
    // The copy has walked to the end by now, but the walk is not shared: the original's count
    // stays pending and its own walk still works.
    EXPECT_TRUE(original->RecordCountPending());
    EXPECT_EQ(Nr(*original, total - 2), total - 1);
}

// damage alters an intact chain in place, and fault is a part of the message which the walk has to
// raise afterwards.
struct ChainFault
{
    const char* what;
    std::function<void(LongChain&)> damage;
    std::string fault;
};

// Each fault lies past the blocks walked at open; the 90 blocks before it stay readable.
std::vector<ChainFault> FarChainFaults()
{
    // Blocks count from one, and the first two bytes of a block hold the number of the next. The
    // first two faults bend the link of block 90: to 500 in a file of 100 blocks, and back to
    // block 10. The last two hit block 91 itself, by its record offset at +4 and by ending the
    // file 100 bytes into it. In all four, blocks 1 to 90 stay whole.
    return {
        {"next block outside the file", [](LongChain& c) { c.Put16(c.BlockAt(90), 500); },
         "Block 500 liegt außerhalb der Datei"},
        {"loop", [](LongChain& c) { c.Put16(c.BlockAt(90), 10); }, "Schleife (Block 10)"},
        {"records past the block end", [](LongChain& c) { c.Put16(c.BlockAt(91) + 4, 0x7F00); },
         "Block 91: die Datensätze reichen über das Blockende"},
        {"truncated block", [](LongChain& c) { c.bytes.resize(c.BlockAt(91) + 100); },
         "Block 91 ist abgeschnitten"},
    };
}

TEST(ParadoxReader, FaultFarDownTheChainIsRaisedWhereTheWalkReachesIt)
{
    for (const ChainFault& f : FarChainFaults()) {
        SCOPED_TRACE(f.what);
        LongChain c = MakeLongChain(kLongBlocks);
        f.damage(c);
        // Record numbers count from zero, so this is both the number of readable records and the
        // number of the first one behind the fault.
        const uint32_t readable = 90 * c.perBlock;
        auto t = OpenBytes(c);
        EXPECT_TRUE(t->RecordCountPending());
        EXPECT_EQ(Nr(*t, 0), 1);
        EXPECT_EQ(Nr(*t, readable - 1), readable);
        ExpectFault([&] { t->HasRecord(readable); }, f.fault);
        // The same fault has to come again from each call that needs the blocks behind it. Had the
        // first error ended the walk for good, this call would return a null pointer, as if the
        // table simply stopped there.
        ExpectFault([&] { t->Record(readable); }, f.fault);
        ExpectFault([&] { t->RecordCount(); }, f.fault);
        // A failed count must not be stored as the total, so it stays pending, and the records
        // before the fault can still be read.
        EXPECT_TRUE(t->RecordCountPending());
        EXPECT_EQ(Nr(*t, readable - 1), readable);
    }
}

TEST(ParadoxReader, TableWalkOverAFarChainFaultRaisesInsteadOfEndingEarly)
{
    for (const ChainFault& f : FarChainFaults()) {
        SCOPED_TRACE(f.what);
        LongChain c = MakeLongChain(kLongBlocks);
        f.damage(c);
        data::Table walked;
        walked.OpenSource(OpenBytes(c));
        int64_t seen = 0;
        ExpectFault(
            [&] {
                // The error has to come out of the step behind the 90th block. If Eof turned true
                // there instead, the loop would end quietly and ExpectFault would report that no
                // error was raised.
                for (walked.First(); !walked.Eof(); walked.Next())
                    ASSERT_EQ(walked.Fields(0).AsInteger(), ++seen);
            },
            f.fault);
        // Counted outside the lambda, so the number survives the exception and shows that each
        // record before the fault was delivered first.
        EXPECT_EQ(seen, 90 * int64_t{c.perBlock});

        // A fresh table, whose walk has not met the fault yet. The count and the jump to the last
        // record both need the whole chain, so both have to raise.
        data::Table counted;
        counted.OpenSource(OpenBytes(c));
        ExpectFault([&] { counted.RecordCount(); }, f.fault);
        ExpectFault([&] { counted.Last(); }, f.fault);
    }
}

// A change is refused while a fault lies anywhere in the chain, also one the open did not walk to.
TEST(ParadoxReader, TableWithAFarChainFaultIsNotOpenForChanges)
{
    test::TempDir dir;
    const std::string path = (dir / "LONG.DB").string();
    test::WriteFileBytes(path, MakeLongChain(kLongBlocks).bytes);
    {
        // The undamaged chain can be modified, so the refusals below come from the fault and not
        // from the way the file is built. The inner scope destroys this table before the loop
        // writes over its file.
        data::Table intact;
        intact.SetTableName(path);
        intact.Open();
        EXPECT_TRUE(intact.CanModify()) << intact.ModifyRefusal();
    }
    for (const ChainFault& f : FarChainFaults()) {
        SCOPED_TRACE(f.what);
        LongChain c = MakeLongChain(kLongBlocks);
        f.damage(c);
        test::WriteFileBytes(path, c.bytes);
        data::Table table;
        table.SetTableName(path);
        // Opening still succeeds, as the table remains readable up to the fault; only changes are
        // refused, and the refusal quotes the fault.
        table.Open();
        EXPECT_FALSE(table.CanModify());
        EXPECT_NE(table.ModifyRefusal().find(f.fault), std::string::npos) << table.ModifyRefusal();
    }
}

// A block whose record offset went negative holds no records, and a count walked that way falls short of
// the header's: the table opens (so --info can show both counts), and whatever must take every record finds
// out, also when the fault lies past what opening walks.
TEST(ParadoxReader, RecordsLostFromABlockShowAgainstTheHeadersCount)
{
    const LongChain intact = MakeLongChain(kLongBlocks);
    const uint32_t total = kLongBlocks * intact.perBlock;
    EXPECT_NO_THROW(OpenBytes(intact)->VerifyRecordCount());
    // Block 2 lies near the start of the chain and block 90 far behind what opening walks; the
    // shortfall has to be noticed in both places.
    for (uint16_t block : {uint16_t{2}, uint16_t{90}}) {
        SCOPED_TRACE(block);
        LongChain c = MakeLongChain(kLongBlocks);
        // The offset is a signed 16-bit number, so 0xFF00 is -256. The link to the next block is
        // left alone, so the walk goes on behind the emptied block.
        c.Put16(c.BlockAt(block) + 4, 0xFF00);
        auto t = OpenBytes(c);
        EXPECT_EQ(t->Info().headerRecordCount, total);
        EXPECT_EQ(Nr(*t, 0), 1);
        const std::string fault = "Der Tabellenkopf nennt " + std::to_string(total) +
                                  " Datensätze, die Datenblöcke enthalten " +
                                  std::to_string(total - c.perBlock);
        ExpectFault([&] { t->VerifyRecordCount(); }, fault);
        // RecordCount gives what the blocks really hold and does not raise; comparing that with
        // the header is left to VerifyRecordCount.
        EXPECT_EQ(t->RecordCount(), total - c.perBlock);
        // The records around the empty block are all there, in order.
        EXPECT_EQ(Nr(*t, (block - 1) * c.perBlock), block * c.perBlock + 1);
    }
}

// A header size far past what the header holds moves every block out of place; when the blocks the header
// counts no longer fit behind it, the header is damaged. A header padded within reason, and a file cut
// short, still open.
TEST(ParadoxReader, HeaderSizePastTheHeaderIsADamagedHeader)
{
    LongChain c = MakeLongChain(kLongBlocks);
    // The file has to reach well past 65535 bytes. Otherwise it would be shorter than the header
    // size written below and could be refused for that alone.
    ASSERT_GT(c.bytes.size(), 0xFFFFu + 4 * c.blockSize);
    c.Put16(0x02, 0xFFFF);
    ExpectFault([&] { OpenBytes(c); }, "Ungültige Kopflänge 65535: der Kopf belegt");

    // keyed.db with its header grown by 6 KB of zeros: unusual, but the blocks still fit behind it.
    std::string keyed = test::ReadFileBytes(Px("keyed.db"));
    const size_t headerSize = static_cast<uint8_t>(keyed[2]) | static_cast<uint8_t>(keyed[3]) << 8;
    // The zeros go in right behind the old header, so the blocks move by exactly as much as the
    // header size grows. As 6144 is 24 * 256, the low byte of the size stays as it was and the
    // high byte rises by 24.
    keyed.insert(headerSize, std::string(6144, '\0'));
    keyed[2] = static_cast<char>((headerSize + 6144) & 0xFF);
    keyed[3] = static_cast<char>((headerSize + 6144) >> 8);
    ParadoxFiles files;
    files.table = ByteView(reinterpret_cast<const uint8_t*>(keyed.data()), keyed.size(), "PADDED.DB");
    ParadoxTable padded(files, OpenOptions{});
    EXPECT_EQ(padded.RecordCount(), 200u);
    EXPECT_NO_THROW(padded.VerifyRecordCount());
    EXPECT_EQ(ReadShown(padded, 199, "Name"), "text Satz 2000");
}

// --- protected tables ---

TEST(ParadoxReader, ProtectedTableOpensOnlyWithItsPassword)
{
    const std::string path = Px("secret.db");
    // Builds options whose provider gives the same answer for whichever file it is asked about;
    // nullopt stands for a user who enters nothing.
    auto withPassword = [](std::optional<std::string> password) {
        OpenOptions options;
        options.passwords = [password](const std::string&) { return password; };
        return options;
    };
    struct Case
    {
        const char* what;
        OpenOptions options;
        std::string message;
    };
    // A missing provider and an unanswered request give the same message. The wrong password
    // differs from the right one only in the case of its first letter, so case has to matter.
    const Case refused[] = {
        {"no provider", OpenOptions{}, platform::messages::PasswordRequired(path)},
        {"no password given", withPassword(std::nullopt), platform::messages::PasswordRequired(path)},
        {"wrong password", withPassword("Geheim"), platform::messages::WrongPassword(path)},
    };
    for (const Case& c : refused) {
        SCOPED_TRACE(c.what);
        try {
            OpenParadoxTable(path, c.options);
            ADD_FAILURE() << "opened";
        } catch (const EngineError& e) {
            EXPECT_EQ(e.what(), c.message);
            EXPECT_NE(std::string(e.what()).find(path), std::string::npos);
        }
    }

    auto t = OpenParadoxTable(path, withPassword("geheim"));
    EXPECT_TRUE(t->Info().encrypted);
    ASSERT_EQ(t->RecordCount(), 3u);
    EXPECT_EQ(ReadShown(*t, 0, "Geheim"), "text Erster");
    EXPECT_EQ(ReadShown(*t, 2, "Geheim"), "text Dritter");
    EXPECT_EQ(ReadShown(*t, 2, "Nr"), "int 3");
}

TEST(ParadoxReader, PasswordChecksumIsTheOneTheHeaderStores)
{
    // The corpus's protected table carries 0x0A25E09A for the password "123".
    EXPECT_EQ(Scrambler::PasswordChecksum("123"), 0x0A25E09Au);
    EXPECT_EQ(Scrambler::PasswordChecksum(""), 0u);
    // Changing a single character must change the checksum.
    EXPECT_NE(Scrambler::PasswordChecksum("124"), 0x0A25E09Au);
}

// Timestamps are milliseconds in a double; a fraction rounds to the nearest millisecond, half away from zero,
// also just below a half and before day 0.
TEST(ParadoxReader, TimestampFractionsRoundHalfAwayFromZero)
{
    const std::string original = test::ReadFileBytes(Px("types.db"));
    // Day 737456 is 2020-02-01, counted from 0001-01-01 as day 1. At this size a double still
    // holds half and quarter milliseconds exactly.
    const double day = 737456.0 * 86400000.0;
    // 0.49999999999999994 is the largest double below one half. Adding 0.5 and rounding down would
    // turn it into 1, because the sum itself rounds up to 1.0; the right result is 0.
    const double stored[] = {day + 1000.5,        day + 1000.25, day - 1000.5, 0.5,
                             0.49999999999999994, -0.5,          -86400000.5};
    for (double ms : stored) {
        SCOPED_TRACE(ms);
        std::string bytes = original;
        ParadoxFiles files;
        files.table = ByteView(reinterpret_cast<const uint8_t*>(bytes.data()), bytes.size(), "types.db");
        ParadoxTable reader(files, OpenOptions{});
        const int field = FieldIndex(reader, "Stempel");
        // The position of the field in the buffer: how far the record lies from the start of the
        // file, plus the field's offset within the record.
        const auto at =
            static_cast<size_t>(reader.Record(0) - reinterpret_cast<const uint8_t*>(bytes.data())) +
            reader.Fields()[static_cast<size_t>(field)].offset;
        uint64_t bits;
        std::memcpy(&bits, &ms, sizeof bits);
        // A negative number has all its bits inverted, any other only its sign bit set, so the
        // stored bytes sort like the numbers. 0.5 goes from 3FE0... to BFE0..., and -0.5 from
        // BFE0... to 401F..., which ranks below it.
        bits = ms < 0 ? ~bits : bits | 0x8000000000000000ull; // big-endian, ordered as stored
        // Writes the highest byte first. The reader was built before this and looks at the same
        // buffer, so the Read below sees the new bytes; assigning a longer string here could move
        // the buffer away from under it.
        for (int i = 0; i < 8; ++i)
            bytes[at + static_cast<size_t>(i)] = static_cast<char>(bits >> (56 - 8 * i));

        const int64_t total = std::llround(ms);
        // Rounds the days down, where plain division would round towards zero, so that the time of
        // day is not negative. For -86400000.5 the total is -86400001: the division gives -1 and
        // leaves -1, so the day is -2 and the time 86399999 ms.
        const int64_t wholeDays = total / 86400000 - (total % 86400000 < 0 ? 1 : 0);
        Value v;
        reader.Read(reader.Record(0), field, v);
        ASSERT_EQ(v.type, ValueType::DateTime);
        EXPECT_EQ(v.dateTime.day, wholeDays);
        EXPECT_EQ(v.dateTime.ms, total - wholeDays * 86400000);
    }
}

// --- damaged files (the fixtures of damaged/ are in ParadoxDamagedTest.cpp) ---

TEST(ParadoxReader, MissingBlobFileFailsOnlyTheFieldsThatNeedIt)
{
    // Only the .db is copied, so the table has no blob file beside it.
    test::TempDir dir;
    fs::copy_file(Px("types.db"), dir / "types.db");
    auto t = OpenParadoxTable((dir / "types.db").string(), {});
    EXPECT_EQ(ReadShown(*t, 1, "Name"), "text Zweite Zeile");
    EXPECT_EQ(ReadShown(*t, 0, "Notiz"), "text kurz"); // kept in the record
    Value v;
    try {
        // This memo has 600 characters, far more than the field keeps in the record, so reading it
        // needs the blob file.
        t->Read(t->Record(1), FieldIndex(*t, "Notiz"), v);
        ADD_FAILURE() << "read a memo without its blob file";
    } catch (const IoError& e) {
        EXPECT_NE(std::string(e.what()).find("types.MB"), std::string::npos) << e.what();
    }
    // Whether the memo is blank can be told from the record alone, so IsNull answers without the
    // blob file and does not raise.
    EXPECT_FALSE(t->IsNull(t->Record(1), FieldIndex(*t, "Notiz")));
}

// Every cut of a table either opens and reads all its records or raises FormatError; nothing else.
TEST(ParadoxReader, EveryTruncationOpensCleanlyOrRaisesFormatError)
{
    for (const char* table : {"keyed.db", "types.db", "secret.db"}) {
        const std::string bytes = test::ReadFileBytes(Px(table));
        const std::string blob = test::ReadFileBytes(Px("types.mb"));
        // Begins with an empty file. As 97 is prime, the cuts fall at shifting offsets within
        // header and blocks and do not keep landing on block boundaries.
        for (size_t size = 0; size <= bytes.size(); size += 97) {
            SCOPED_TRACE(std::string(table) + " cut to " + std::to_string(size));
            // A buffer of just the cut bytes. A shorter view of the whole file would leave the
            // good bytes behind the cut, where a read past the end would go unnoticed.
            std::vector<uint8_t> copy(bytes.begin(), bytes.begin() + static_cast<std::ptrdiff_t>(size));
            ParadoxFiles files;
            files.table = ByteView(copy.data(), copy.size(), table);
            // Half of the blob file, so that blobs behind its middle are cut as well. It is passed
            // with each of the three tables, though it belongs to types.db.
            files.blob = ByteView(reinterpret_cast<const uint8_t*>(blob.data()), blob.size() / 2, "types.mb");
            OpenOptions options;
            options.passwords = [](const std::string&) { return std::optional<std::string>("geheim"); };
            try {
                ParadoxTable reader(files, options);
                Value v;
                for (uint32_t r = 0; r < reader.RecordCount(); ++r) {
                    for (size_t f = 0; f < reader.Fields().size(); ++f) {
                        // A damaged field or record is skipped and the loop goes on to the next,
                        // while an error from opening or counting ends this cut in the outer
                        // catch. An exception that is not a FormatError passes both and fails the
                        // test.
                        try {
                            reader.Read(reader.Record(r), static_cast<int>(f), v);
                        } catch (const FormatError&) {
                        }
                    }
                }
            } catch (const FormatError&) {
            }
        }
    }
}

} // namespace
} // namespace tabwell::data::paradox
