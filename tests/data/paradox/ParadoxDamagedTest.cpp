// Damaged Paradox tables: one fault in a copy of a fixture (tests/fixtures/paradox/make_damaged.py) each.
#include "data/paradox/ParadoxTable.h"
#include "platform/Error.h"
#include "platform/FormatSettings.h"
#include "support/DamagedCase.h"
#include "support/TestPaths.h"

#include <gtest/gtest.h>

#include <string>

namespace tabwell::data::paradox {
namespace {

using test::DamagedCase;

// The catch block of the parameterised test compares this same path with the file the error
// carries, so the error has to hold the path exactly as it was passed to the open.
std::string Damaged(const std::string& name)
{
    return test::FixturePath("paradox/damaged/" + name).string();
}

// Each row gives the file to open, the field and record to read, a part of the expected message
// and the file the error must name. A row that names no field expects the open itself to fail. The
// blob row opens the .db, yet its error has to name the .mb, where the fault lies.
const DamagedCase kCases[] = {
    {"header_cut.db", "", 0, "zu kurz", "header_cut.db"},
    {"truncated.db", "", 0, "abgeschnitten", "truncated.db"},
    {"first_block_outside.db", "", 0, "Block 9 liegt außerhalb der Datei", "first_block_outside.db"},
    {"next_block_outside.db", "", 0, "Block 77 liegt außerhalb der Datei", "next_block_outside.db"},
    {"chain_loop.db", "", 0, "Schleife", "chain_loop.db"},
    {"record_larger_than_block.db", "", 0, "Datensatzlänge 3000 ist größer als der Block",
     "record_larger_than_block.db"},
    {"records_past_block_end.db", "", 0, "über das Blockende", "records_past_block_end.db"},
    {"header_size_outside.db", "", 0, "Kopflänge", "header_size_outside.db"},
    {"field_wider_than_record.db", "", 0, "länger als der Datensatz", "field_wider_than_record.db"},
    {"block_size_zero.db", "", 0, "Blockgröße", "block_size_zero.db"},
    {"unknown_field_type.db", "", 0, "Feldtyp", "unknown_field_type.db"},
    // The blob file cut after 6000 bytes: the blob of the second record lies past the cut.
    {"blob_cut.db", "Daten", 1, "Blob reicht über das Dateiende", "blob_cut.mb"},
};

class DamagedParadox : public testing::TestWithParam<DamagedCase>
{
};

// Compares names exactly, case included, and gives -1 when no field matches; the parameterised
// test checks for that before it uses the index.
int FieldIndex(const TableSource& table, const std::string& name)
{
    for (size_t i = 0; i < table.Fields().size(); ++i) {
        if (table.Fields()[i].name == name)
            return static_cast<int>(i);
    }
    return -1;
}

TEST_P(DamagedParadox, GivesAFormatErrorNamingTheFileAndTheFault)
{
    const DamagedCase& c = GetParam();
    try {
        auto table = OpenParadoxTable(Damaged(c.file), {});
        // Reached only when the open succeeded, which is right just for a row that names a field;
        // for the others the open should have thrown into the catch below.
        ASSERT_NE(std::string(c.field), "") << "opened although damaged";
        const int field = FieldIndex(*table, c.field);
        ASSERT_GE(field, 0);
        ASSERT_LT(c.record, table->RecordCount());
        const uint8_t* record = table->Record(c.record);
        Value value;
        std::string text;
        // Both ways of reading fail alike; every other field of the record still reads.
        EXPECT_THROW(table->AppendText(record, field, platform::FormatSettings::German(), text), FormatError);
        for (int i = 0; i < static_cast<int>(table->Fields().size()); ++i) {
            if (i != field) {
                EXPECT_NO_THROW(table->Read(record, i, value))
                    << table->Fields()[static_cast<size_t>(i)].name;
            }
        }
        // Read outside EXPECT_THROW, so that its FormatError travels to the catch block, which
        // checks the file and the message. Wrapped like the call above, it would be swallowed
        // there and neither would be compared.
        table->Read(record, field, value);
        FAIL() << "read a damaged value without an error";
    } catch (const FormatError& e) {
        EXPECT_EQ(e.File(), Damaged(c.names));
        EXPECT_NE(std::string(e.what()).find(c.message), std::string::npos) << e.what();
    }
}

INSTANTIATE_TEST_SUITE_P(Fixtures, DamagedParadox, testing::ValuesIn(kCases), test::DamagedCaseName);

// What lies before the cut of a blob file reads as written: a memo kept in the record and the plain fields.
TEST(DamagedParadoxBlob, ValuesBeforeTheCutReadAsWritten)
{
    auto table = OpenParadoxTable(Damaged("blob_cut.db"), {});
    Value value;
    table->Read(table->Record(0), FieldIndex(*table, "Notiz"), value);
    EXPECT_EQ(value.type, ValueType::String);
    EXPECT_EQ(value.text, "kurz");
    // The second record is the one whose blob is cut off; its Name is read without touching that
    // blob.
    table->Read(table->Record(1), FieldIndex(*table, "Name"), value);
    EXPECT_EQ(value.type, ValueType::String);
    EXPECT_EQ(value.text, "Zweite Zeile");
}

} // namespace
} // namespace tabwell::data::paradox
