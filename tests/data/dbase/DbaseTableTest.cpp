/*
 * Checks that tables in several dBASE-family formats are read with the right values, types, text
 * and metadata. The tests open a fixture by name, find a field by its name and compare two routes
 * out of the table: ReadValue for the typed value and TextOf for the German-formatted text. Record
 * numbers count from 0 over the records that are not deleted, so they can differ from positions in
 * the file. One test patches the bytes of a fixture and reopens them from memory. No table is
 * shared between tests, so they can run in any order.
 */
#include "DbaseTestSupport.h"
#include "platform/Convert.h"
#include "platform/Error.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>

using namespace tabwell;
using namespace tabwell::test;
using data::FieldKind;
using data::ValueType;

namespace {

// Day numbers count from 1 January of the year 1, so Day(1996, 3, 7) is 728725, the same figure
// that the timestamp test below multiplies out by hand.
int32_t Day(int y, int m, int d)
{
    return platform::DayNumber(y, m, d);
}

// Rebuilds the text stored in the fixture. A line is 25 bytes with its CR LF, so 40 lines make
// 1000 bytes, more than one 512-byte dBASE III memo block; a reader that stopped after the first
// block would be caught.
std::string LongMemoOfDbase3Fixture()
{
    std::string memo;
    for (int i = 0; i < 40; ++i) {
        char line[40];
        std::snprintf(line, sizeof line, "line %03d of a long memo\r\n", i);
        memo += line;
    }
    return memo;
}

} // namespace

TEST(DbaseTable, Dbase3WithMemoHidesDeletedRecordsAndKeepsTheHeaderCount)
{
    auto table = OpenFixture("db3memo.dbf");
    EXPECT_EQ(table->Info().format, "dBASE");
    EXPECT_EQ(table->Info().version, "III");
    // The header counts deleted records too: 6 in the file, of which 2 are deleted and 4 remain
    // visible.
    EXPECT_EQ(table->Info().headerRecordCount, 6u);
    ASSERT_EQ(table->RecordCount(), 4u);

    EXPECT_EQ(ReadValue(*table, 0, "NAME").text, "Müller");
    // A blank character field is an empty string and not null, unlike the other field kinds, which
    // the next test covers on this same record.
    EXPECT_EQ(ReadValue(*table, 1, "NAME").type, ValueType::String);
    EXPECT_EQ(ReadValue(*table, 1, "NAME").text, "");
    EXPECT_EQ(ReadValue(*table, 2, "NAME").text, "Zoë");
    EXPECT_EQ(ReadValue(*table, 3, "NAME").text, "last");

    EXPECT_DOUBLE_EQ(ReadValue(*table, 0, "QTY").real, 12.5);
    EXPECT_DOUBLE_EQ(ReadValue(*table, 2, "QTY").real, -0.25);
    EXPECT_EQ(ReadValue(*table, 2, "BORN").dateTime.day, Day(1899, 12, 31));
    EXPECT_EQ(ReadValue(*table, 3, "BORN").dateTime.day, Day(2024, 2, 29));
    // A logical value travels in the integer member, where false is 0. The type check on the
    // following line is what tells a stored false from an empty field.
    EXPECT_EQ(ReadValue(*table, 2, "OK").integer, 0);
    EXPECT_EQ(ReadValue(*table, 2, "OK").type, ValueType::Boolean);

    EXPECT_EQ(ReadValue(*table, 0, "NOTE").text, "first memo: Grüße");
    EXPECT_EQ(ReadValue(*table, 2, "NOTE").text, LongMemoOfDbase3Fixture());
    EXPECT_EQ(ReadValue(*table, 3, "NOTE").text, "x");

    // Numbers and dates follow the German settings, with a decimal comma and day.month.year, while
    // logical values are still written as the English words True and False.
    EXPECT_EQ(TextOf(*table, 0, "QTY"), "12,5");
    EXPECT_EQ(TextOf(*table, 3, "QTY"), "1234567,89");
    EXPECT_EQ(TextOf(*table, 0, "BORN"), "07.03.1996");
    EXPECT_EQ(TextOf(*table, 0, "OK"), "True");
    EXPECT_EQ(TextOf(*table, 2, "NAME"), "Zoë");
    // The text route cuts a memo at 255 characters although ReadValue returns it whole: here ten
    // lines of 25 characters and the first five of the eleventh.
    EXPECT_EQ(TextOf(*table, 2, "NOTE"), LongMemoOfDbase3Fixture().substr(0, 255));
}

TEST(DbaseTable, BlankNumbersDatesLogicalsAndMemosAreEmptyNeverZeroOrFalse)
{
    auto table = OpenFixture("db3memo.dbf");
    for (const char* field : {"QTY", "BORN", "OK", "NOTE"}) {
        SCOPED_TRACE(field);
        // Emptiness is asked for in three ways, through the value, through the table's own IsNull
        // and through the text, because the answers have to agree whichever one a caller uses.
        EXPECT_TRUE(ReadValue(*table, 1, field).IsNull());
        EXPECT_TRUE(table->IsNull(table->Record(1), FieldIndex(*table, field)));
        EXPECT_EQ(TextOf(*table, 1, field), "");
    }
    // Counter-check on a stored false: IsNull must not take it for a blank.
    EXPECT_FALSE(table->IsNull(table->Record(2), FieldIndex(*table, "OK")));
}

TEST(DbaseTable, FieldClassesAndSizes)
{
    struct Row
    {
        const char* table;
        const char* field;
        FieldKind kind;
        // Width in characters for String fields; the other kinds report 0, whatever width they
        // occupy in the record.
        int size;
    };
    // The same field name can map to different kinds: COUNT is Float in the FoxPro table, where it
    // is numeric text, but Integer in the Visual FoxPro one.
    const Row rows[] = {
        {"db3memo.dbf", "NAME", FieldKind::String, 20},   {"db3memo.dbf", "QTY", FieldKind::Float, 0},
        {"db3memo.dbf", "BORN", FieldKind::Date, 0},      {"db3memo.dbf", "OK", FieldKind::Boolean, 0},
        {"db3memo.dbf", "NOTE", FieldKind::Memo, 0},      {"fox850.dbf", "RATE", FieldKind::Float, 0},
        {"fox850.dbf", "COUNT", FieldKind::Float, 0},     {"vfp1252.dbf", "AMOUNT", FieldKind::Currency, 0},
        {"vfp1252.dbf", "STAMP", FieldKind::DateTime, 0}, {"vfp1252.dbf", "COUNT", FieldKind::Integer, 0},
        {"vfp1252.dbf", "RATIO", FieldKind::Float, 0},    {"level7.dbf", "ID", FieldKind::Integer, 0},
        {"level7.dbf", "CNT", FieldKind::Integer, 0},     {"level7.dbf", "RATIO", FieldKind::Float, 0},
        {"level7.dbf", "STAMP", FieldKind::DateTime, 0},  {"db4blk.dbf", "PIC", FieldKind::Blob, 0},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(std::string(row.table) + " " + row.field);
        auto table = OpenFixture(row.table);
        int index = FieldIndex(*table, row.field);
        // FieldIndex gives -1 for an unknown name, which the cast below would turn into a huge
        // subscript, so the test has to stop here.
        ASSERT_GE(index, 0);
        const auto& def = table->Fields()[static_cast<size_t>(index)];
        EXPECT_EQ(def.kind, row.kind);
        EXPECT_EQ(def.size, row.size);
        // Field numbers start at 1 while the list index starts at 0.
        EXPECT_EQ(def.fieldNo, index + 1);
    }
}

TEST(DbaseTable, CodePageComesFromTheLanguageDriverOrTheLevel7DriverName)
{
    struct Row
    {
        const char* table;
        const char* field;
        // Names a record whose text has characters outside ASCII, since plain ASCII reads the same
        // in these code pages and would prove nothing. In nocp.dbf that is record 1.
        uint32_t record;
        int codePage;
        const char* text;
    };
    const Row rows[] = {
        {"db3memo.dbf", "NAME", 0, 437, "Müller"},                        // 0x01
        {"fox850.dbf", "NAME", 0, 850, "Größe ÆØÅ"},                      // 0x02
        {"vfp1252.dbf", "NAME", 0, 1252, "Ärger € ñ"},                    // 0x03
        {"nocp.dbf", "NAME", 1, 437, "Äö"},                               // 0x00: the DOS default
        {"level7.dbf", "A_VERY_LONG_FIELD_NAME_OF_31_CH", 0, 850, "Bär"}, // DB850DE0, byte 0
        {"db4blk.dbf", "CITY", 0, 1252, "Köln"},                          // 0x58
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.table);
        auto table = OpenFixture(row.table);
        EXPECT_EQ(table->Info().codePage, row.codePage);
        EXPECT_EQ(ReadValue(*table, row.record, row.field).text, row.text);
        // The text route has to decode with the same code page as the value route, so both are
        // compared with the same UTF-8 literal.
        EXPECT_EQ(TextOf(*table, row.record, row.field), row.text);
    }
}

TEST(DbaseTable, CodePageOverrideWinsOverTheTable)
{
    // This is the record that reads as "Äö" under the default code page 437 in the test above; the
    // same two bytes become other characters under 1252.
    data::OpenOptions options;
    options.codePageOverride = 1252;
    auto table = OpenFixture("nocp.dbf", options);
    EXPECT_EQ(table->Info().codePage, 1252);
    EXPECT_EQ(ReadValue(*table, 1, "NAME").text, "Ž”"); // 0x8E 0x94 in Windows-1252
    // An unknown code page has to be refused while opening, before a record is read.
    options.codePageOverride = 99999;
    EXPECT_THROW(OpenFixture("nocp.dbf", options), Error);
}

TEST(DbaseTable, FoxProFloatNumericAndFptMemo)
{
    auto table = OpenFixture("fox850.dbf");
    EXPECT_EQ(table->Info().version, "FoxPro");
    ASSERT_EQ(table->RecordCount(), 3u);
    EXPECT_DOUBLE_EQ(ReadValue(*table, 0, "RATE").real, -1.5);
    EXPECT_DOUBLE_EQ(ReadValue(*table, 2, "RATE").real, 1000.125);
    // COUNT is a Float field here, yet a whole number is written without a decimal part.
    EXPECT_EQ(TextOf(*table, 0, "COUNT"), "42");
    EXPECT_EQ(TextOf(*table, 2, "COUNT"), "-7");
    // The ½ lies outside ASCII, so it comes out right only if memo text is converted from the
    // table's code page just like the fields.
    EXPECT_EQ(ReadValue(*table, 0, "NOTE").text, "fox memo ½");
    EXPECT_EQ(ReadValue(*table, 2, "NOTE").text, "second memo");
    EXPECT_TRUE(ReadValue(*table, 1, "RATE").IsNull());
    EXPECT_TRUE(ReadValue(*table, 1, "NOTE").IsNull());
}

TEST(DbaseTable, VisualFoxProNullFlagsBinaryTypesAndHiddenSystemField)
{
    auto table = OpenFixture("vfp1252.dbf");
    EXPECT_EQ(table->Info().version, "Visual FoxPro");
    ASSERT_EQ(table->Fields().size(), 7u);
    // The system field is kept out of the field list, which is why seven fields are expected,
    // though its null bits still decide the empty values checked further down.
    EXPECT_EQ(FieldIndex(*table, "_NULLFLAGS"), -1);
    ASSERT_EQ(table->RecordCount(), 3u);

    EXPECT_DOUBLE_EQ(ReadValue(*table, 0, "AMOUNT").real, 12.5);
    // Currency is a 64-bit integer scaled by 10000. This value is stored as -8589934592, which is
    // -2^33, so reading only the lower 32 bits would give zero.
    EXPECT_DOUBLE_EQ(ReadValue(*table, 2, "AMOUNT").real, -858993.4592);
    auto stamp = ReadValue(*table, 0, "STAMP");
    ASSERT_EQ(stamp.type, ValueType::DateTime);
    EXPECT_EQ(stamp.dateTime.day, Day(2003, 4, 4));
    // Milliseconds since midnight: 16:13:11 is 58391 seconds, hence 58391000.
    EXPECT_EQ(stamp.dateTime.ms, (16 * 3600 + 13 * 60 + 11) * 1000);
    // At midnight the time of day is left out of the text.
    EXPECT_EQ(TextOf(*table, 2, "STAMP"), "01.01.1970");
    EXPECT_EQ(ReadValue(*table, 0, "COUNT").integer, -5);
    EXPECT_EQ(ReadValue(*table, 2, "COUNT").integer, 2147483646);
    EXPECT_DOUBLE_EQ(ReadValue(*table, 0, "RATIO").real, 1.5);
    EXPECT_DOUBLE_EQ(ReadValue(*table, 2, "RATIO").real, -0.125);
    EXPECT_EQ(ReadValue(*table, 2, "NOTE").text, "zweites Memo");

    // The second record has the null bits of NAME and QTY set; its other values are plain zeros.
    EXPECT_TRUE(ReadValue(*table, 1, "NAME").IsNull());
    EXPECT_TRUE(ReadValue(*table, 1, "QTY").IsNull());
    EXPECT_TRUE(table->IsNull(table->Record(1), FieldIndex(*table, "NAME")));
    EXPECT_FALSE(ReadValue(*table, 0, "NAME").IsNull());
    // Zero is a real value for currency and integer fields as long as no null bit is set. Currency
    // also comes back as the value type Float, although its field kind is Currency.
    EXPECT_EQ(ReadValue(*table, 1, "AMOUNT").type, ValueType::Float);
    EXPECT_EQ(ReadValue(*table, 1, "COUNT").type, ValueType::Integer);
    // A timestamp of plain zeros holds no date, so it is empty even without a null bit.
    EXPECT_TRUE(ReadValue(*table, 1, "STAMP").IsNull());
}

TEST(DbaseTable, Level7DescriptorsBigEndianNumbersTimestampsAndMemo)
{
    auto table = OpenFixture("level7.dbf");
    EXPECT_EQ(table->Info().version, "7");
    EXPECT_EQ(table->Info().sortOrderName, "DB850DE0");
    ASSERT_EQ(table->Fields().size(), 8u);
    // The name is 31 characters long, far more than the older 32-byte descriptors can hold, where
    // the type byte already sits at offset 11.
    EXPECT_EQ(table->Fields()[1].name, "A_VERY_LONG_FIELD_NAME_OF_31_CH");
    ASSERT_EQ(table->RecordCount(), 3u);

    EXPECT_EQ(ReadValue(*table, 0, "ID").integer, 1);
    EXPECT_EQ(ReadValue(*table, 2, "ID").integer, 3);
    // A negative number and the largest 32-bit one together show up a wrong byte order or a
    // mishandled sign bit.
    EXPECT_EQ(ReadValue(*table, 0, "CNT").integer, -5);
    EXPECT_EQ(ReadValue(*table, 2, "CNT").integer, 2147483647);
    EXPECT_DOUBLE_EQ(ReadValue(*table, 0, "RATIO").real, -2.5);
    EXPECT_DOUBLE_EQ(ReadValue(*table, 2, "RATIO").real, 1234.5);
    EXPECT_EQ(TextOf(*table, 0, "STAMP"), "07.03.1996 14:05:09");
    EXPECT_EQ(TextOf(*table, 2, "STAMP"), "29.02.2024");
    EXPECT_EQ(TextOf(*table, 0, "BORN"), "07.03.1996");
    EXPECT_EQ(TextOf(*table, 2, "OK"), "False");
    EXPECT_EQ(ReadValue(*table, 0, "NOTE").text, "level seven memo");
    EXPECT_EQ(ReadValue(*table, 2, "NOTE").text, "Grüße aus 7");

    for (const char* field : {"CNT", "RATIO", "STAMP", "BORN", "OK", "NOTE"}) {
        SCOPED_TRACE(field);
        EXPECT_TRUE(ReadValue(*table, 1, field).IsNull());
    }
}

// Level-7 writers store a timestamp either in the sort form of the other level-7 doubles (top bit set) or as
// the plain big-endian double (top bit clear); both read alike. level7.dbf's first STAMP is rewritten here.
TEST(DbaseTable, Level7TimestampsInTheSortFormAndAsAPlainDouble)
{
    const std::string original = ReadFileBytes(FixturePath("dbase/level7.dbf"));
    // The header length is a little-endian 16-bit number at bytes 8 and 9. Going through uint8_t
    // keeps bytes from 0x80 upwards from being sign-extended and spoiling the sum.
    const size_t headerLength = static_cast<uint8_t>(original[8]) | static_cast<uint8_t>(original[9]) << 8;
    auto fixture = OpenFixture("level7.dbf");
    const auto stamp = static_cast<size_t>(FieldIndex(*fixture, "STAMP"));
    // The field offset is counted from the start of the record, with the flag byte included, so it
    // is added straight to the header length. This addresses the first record slot, which has to
    // be a live one, because the checks below read it as record 0.
    const size_t at = headerLength + fixture->Fields()[stamp].offset;
    // Writes the highest byte first: the shift is 56 for i = 0 and 0 for i = 7. The sort form of
    // these positive values differs only in bit 63, which turns a leading 0x42 into 0xC2. memcpy
    // gets at the bits without breaking the aliasing rules.
    const auto bigEndian = [](double value, bool sortForm) {
        uint64_t bits;
        std::memcpy(&bits, &value, sizeof bits);
        if (sortForm)
            bits |= uint64_t{1} << 63;
        std::string bytes(8, '\0');
        for (int i = 0; i < 8; ++i)
            bytes[static_cast<size_t>(i)] = static_cast<char>(bits >> (56 - 8 * i));
        return bytes;
    };
    // Milliseconds on the day-number scale: day 728725 in seconds plus 50709 seconds for 14:05:09,
    // times 1000. The result stays well below 2^53, so the double holds it exactly.
    const double stamp1996 = (728725.0 * 86400 + 14 * 3600 + 5 * 60 + 9) * 1000; // 07.03.1996 14:05:09
    struct Case
    {
        const char* what;
        std::string bytes;
        const char* text;
    };
    // The explicit length of 8 keeps the two trailing NUL bytes, which a string built from the
    // bare literal would lose.
    const Case cases[] = {
        {"plain double, as two real files store 01.01.1900", std::string("\x42\xCB\x40\x62\xAA\x88\0\0", 8),
         "01.01.1900"},
        {"the same in the sort form", std::string("\xC2\xCB\x40\x62\xAA\x88\0\0", 8), "01.01.1900"},
        {"plain double with a time of day", bigEndian(stamp1996, false), "07.03.1996 14:05:09"},
        {"sort form with a time of day", bigEndian(stamp1996, true), "07.03.1996 14:05:09"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // Each case patches a fresh copy. Eight bytes replace eight, so nothing behind the field
        // moves, and the copy is declared before the table that reads from it and so outlives it.
        std::string bytes = original;
        bytes.replace(at, 8, c.bytes);
        auto table = OpenBytes(bytes);
        EXPECT_EQ(TextOf(*table, 0, "STAMP"), c.text);
        const data::Value value = ReadValue(*table, 0, "STAMP");
        EXPECT_EQ(value.type, data::ValueType::DateTime);
    }
}

TEST(DbaseTable, Dbase4MemoBlockSizeComesFromTheMemoHeader)
{
    auto table = OpenFixture("db4blk.dbf");
    EXPECT_EQ(table->Info().version, "IV");
    ASSERT_EQ(table->RecordCount(), 2u);
    EXPECT_EQ(ReadValue(*table, 0, "NOTE").text, "kurz");
    // A line has 21 characters, which makes 1260 bytes in the table's code page 1252. The umlauts
    // take two bytes each in the UTF-8 text compared here, so the stored length and the length of
    // the value differ.
    std::string longMemo;
    for (int i = 0; i < 60; ++i) {
        char line[40];
        std::snprintf(line, sizeof line, "Zeile %02d: äöü ÄÖÜ ß\r\n", i);
        longMemo += line;
    }
    EXPECT_EQ(ReadValue(*table, 1, "NOTE").text, longMemo);
    auto picture = ReadValue(*table, 0, "PIC");
    // Binary data arrives in the text member too, marked by the type Bytes and not converted from
    // a code page.
    ASSERT_EQ(picture.type, ValueType::Bytes);
    ASSERT_EQ(picture.text.size(), 512u);
    // The picture runs through the 256 byte values twice, so a reader that converted characters or
    // stopped at a NUL or an end mark would fail. The cast matters because plain char may be
    // signed.
    for (size_t i = 0; i < picture.text.size(); ++i)
        ASSERT_EQ(static_cast<unsigned char>(picture.text[i]), i % 256);
    EXPECT_TRUE(ReadValue(*table, 1, "PIC").IsNull());
}

TEST(DbaseTable, MissingMemoFileFailsOnlyTheMemoFields)
{
    // Opening has to succeed without the memo file; the error is put off until a memo is read.
    auto table = OpenFixture("damaged/memo_missing.dbf");
    ASSERT_EQ(table->RecordCount(), 4u);
    EXPECT_EQ(ReadValue(*table, 0, "NAME").text, "Müller");
    EXPECT_EQ(TextOf(*table, 3, "QTY"), "1234567,89");
    try {
        // Caught by hand because the message is checked as well: it has to name the file that was
        // looked for. FAIL leaves the test if nothing is thrown.
        ReadValue(*table, 0, "NOTE");
        FAIL() << "reading a memo without its file succeeded";
    } catch (const FormatError& e) {
        EXPECT_NE(std::string(e.what()).find("memo_missing.DBT"), std::string::npos) << e.what();
    }
    // The text route must throw as well, so that an export cannot pass a lost memo off as an empty
    // one.
    EXPECT_THROW(TextOf(*table, 0, "NOTE"), FormatError);
}
