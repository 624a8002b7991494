#include "DbaseTestSupport.h"
#include "platform/Error.h"
#include "support/DamagedCase.h"

#include <gtest/gtest.h>

#include <string>

using namespace tabwell;
using namespace tabwell::test;

namespace {

const DamagedCase kCases[] = {
    {"truncated_record.dbf", "", 0, "ist abgeschnitten", "truncated_record.dbf"},
    {"count_too_high.dbf", "", 0, "der Kopf nennt 9 Datensätze, die Datei enthält 6", "count_too_high.dbf"},
    {"header_past_end.dbf", "", 0, "reicht über das Dateiende", "header_past_end.dbf"},
    {"descriptors_past_header.dbf", "", 0, "Feldbeschreibungen reichen über", "descriptors_past_header.dbf"},
    {"fields_past_record.dbf", "", 0, "länger als der Datensatz", "fields_past_record.dbf"},
    {"short_header.dbf", "", 0, "Datei zu kurz", "short_header.dbf"},
    {"encrypted.dbf", "", 0, "verschlüsselt", "encrypted.dbf"},
    {"memo_block_outside.dbf", "NOTE", 0, "Memoblock 999999 liegt außerhalb", "memo_block_outside.dbt"},
    {"memo_short.dbf", "NOTE", 1, "reicht über das Dateiende", "memo_short.dbt"},
    {"memo_short.dbf", "PIC", 0, "liegt außerhalb", "memo_short.dbt"},
    {"memo_missing.dbf", "NOTE", 0, "fehlt", "memo_missing.DBT"},
    {"memo_bad_header.dbf", "NOTE", 0, "Memodatei zu kurz", "memo_bad_header.dbt"},
    {"memo_pointer_garbage.dbf", "NOTE", 0, "ungültiger Verweis", "memo_pointer_garbage.dbf"},
};

class DamagedDbase : public testing::TestWithParam<DamagedCase>
{
};

} // namespace

TEST_P(DamagedDbase, GivesAFormatErrorNamingTheFileAndTheFault)
{
    const DamagedCase& c = GetParam();
    std::string what;
    try {
        auto table = OpenFixture(std::string("damaged/") + c.file);
        ASSERT_NE(std::string(c.field), "") << "opened although damaged";
        int field = FieldIndex(*table, c.field);
        ASSERT_GE(field, 0);
        ASSERT_LT(c.record, table->RecordCount());
        data::Value value;
        std::string text;
        // Both ways of reading fail alike; the other fields of the record still read.
        EXPECT_THROW(
            table->AppendText(table->Record(c.record), field, platform::FormatSettings::German(), text),
            FormatError);
        for (int i = 0; i < static_cast<int>(table->Fields().size()); ++i) {
            auto kind = table->Fields()[static_cast<size_t>(i)].kind;
            if (i != field && kind != data::FieldKind::Memo && kind != data::FieldKind::Blob) {
                EXPECT_NO_THROW(table->Read(table->Record(c.record), i, value));
            }
        }
        table->Read(table->Record(c.record), field, value);
        FAIL() << "read a damaged memo without an error";
    } catch (const FormatError& e) {
        what = e.what();
    }
    EXPECT_NE(what.find(c.message), std::string::npos) << what;
    EXPECT_NE(what.find(c.names), std::string::npos) << what;
}

INSTANTIATE_TEST_SUITE_P(Fixtures, DamagedDbase, testing::ValuesIn(kCases), DamagedCaseName);

// Field lengths that leave a field empty or do not add up to the record would shift every later field: the
// header is damaged and the table does not open. The real headers beside them open.
TEST(DbaseDamagedHeader, FieldLengthsMustFillTheRecord)
{
    struct Case
    {
        const char* what;
        std::string bytes;
        const char* fault; // empty: opens
    };
    const std::string wide(256, 'w');
    const Case cases[] = {
        {"lengths add up", BuildDbf({{"A", 'C', 3}, {"B", 'C', 5}, {"N", 'N', 2}}, {" abcdefgh42"}), ""},
        {"length byte 0, record length as written before",
         BuildDbf({{"A", 'C', 3}, {"B", 'C', 0}, {"N", 'N', 2}}, {" abcdefgh42"}, 0x03, 0, -1, 11),
         "Feld B hat die ungültige Länge 0"},
        {"length byte 0, the others add up",
         BuildDbf({{"A", 'C', 3}, {"B", 'C', 0}, {"N", 'N', 2}}, {" abc42"}),
         "Feld B hat die ungültige Länge 0"},
        {"record longer than its fields", BuildDbf({{"A", 'C', 3}}, {" abc      "}, 0x03, 0, -1, 10),
         "Felder und Löschmarke (4 Bytes) füllen den Datensatz (10 Bytes) nicht"},
        {"record shorter than its fields",
         BuildDbf({{"A", 'C', 3}, {"B", 'C', 5}}, {" abcd"}, 0x03, 0, -1, 5),
         "Felder und Löschmarke (9 Bytes) sind länger als der Datensatz (5 Bytes)"},
        // One byte over: the deletion flag is counted on both sides, so the sizes named differ.
        {"fields one byte longer than the record",
         BuildDbf({{"A", 'C', 3}, {"B", 'C', 5}}, {" abcdefg"}, 0x03, 0, -1, 8),
         "Felder und Löschmarke (9 Bytes) sind länger als der Datensatz (8 Bytes)"},
        // FoxPro and Clipper keep the high byte of a long character field's length in the decimal count: a
        // length byte of 0 with decimal count 1 is 256 characters.
        {"256 characters in the FoxPro form", BuildDbf({{"W", 'C', 0, 1}}, {" " + wide}, 0xF5, 0, -1, 257),
         ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        if (*c.fault == '\0') {
            EXPECT_NO_THROW(OpenBytes(c.bytes));
            continue;
        }
        try {
            OpenBytes(c.bytes);
            ADD_FAILURE() << "opened";
        } catch (const FormatError& e) {
            EXPECT_EQ(e.File(), "memory.dbf");
            EXPECT_NE(std::string(e.what()).find(c.fault), std::string::npos) << e.what();
        }
    }
    auto wideTable = OpenBytes(cases[6].bytes);
    EXPECT_EQ(ReadValue(*wideTable, 0, "W").text, wide);

    // Level 7: a length byte 0 in a 48-byte descriptor (at 0x21) is caught alike.
    std::string level7 = ReadFileBytes(FixturePath("dbase/level7.dbf"));
    level7[68 + 48 * 2 + 0x21] = '\0';
    try {
        OpenBytes(level7);
        ADD_FAILURE() << "opened";
    } catch (const FormatError& e) {
        const std::string what = e.what();
        EXPECT_NE(what.find("Feld CNT hat die ungültige Länge 0"), std::string::npos) << what;
        EXPECT_EQ(e.Offset(), 68u + 48 * 2 + 0x21);
    }
}
