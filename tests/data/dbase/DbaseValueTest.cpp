// Field encodings over small tables built in memory: one row per stored text.
#include "data/dbase/DbaseValues.h"
#include "data/Table.h"
#include "DbaseTestSupport.h"
#include "platform/Convert.h"
#include "platform/Error.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <optional>
#include <string>

using namespace tabwell;
using namespace tabwell::test;
using data::ValueType;

namespace {

// storage keeps the table's bytes alive for as long as the table.
std::unique_ptr<data::TableSource> OneFieldTable(char type, int length,
                                                 const std::vector<std::string>& values, int decimals,
                                                 std::string& storage)
{
    // Puts the blank flag of a live record in front of each value. The values must be exactly
    // `length` bytes long, because BuildDbf does not pad them. The storage is filled before the
    // table is opened on it and must not change afterwards.
    std::vector<std::string> records;
    for (const auto& v : values)
        records.push_back(" " + v);
    storage = BuildDbf({{"F", type, length, decimals}}, records);
    return OpenBytes(storage);
}

} // namespace

TEST(DbaseValues, NumericTextWithBlanksCommasOverflowAndGarbage)
{
    struct Row
    {
        std::string stored;
        // Left empty when the stored text has to read as null.
        std::optional<double> value;
    };
    // A lone comma is a decimal sign, as in 1,5, but a comma with a point after it only groups
    // digits, so 1,200.00 is 1200. Asterisks, the mark of a number too wide for its field, and
    // text that is a number only in part read as null, not as the part that would parse. The
    // NUL-padded row is split into two literals because "\07" would be a single octal escape.
    const std::vector<Row> rows = {
        {"     12.50", 12.5},
        {"        -3", -3.0},
        {"       1,5", 1.5},
        {"  1,200.00", 1200.0},
        {"**********", {}},
        {"          ", {}},
        {std::string("\0\0\0\0\0\0\0\0\0"
                     "7",
                     10),
         7.0},
        {"        +4", 4.0},
        {"     1e3  ", 1000.0},
        {"       abc", {}},
        {"  0 1000.0", {}},
        {"    -0.000", -0.0},
        {"        5.", 5.0},
        {"       .25", 0.25},
        {"   12**   ", {}},
        {"  -0012.50", -12.5},
        {"  7.100000", 7.1},
        {"1234567.25", 1234567.25},
        {"0000000042", 42.0},
        {"   -3.0.1 ", {}},
    };
    std::vector<std::string> stored;
    for (const auto& r : rows)
        stored.push_back(r.stored);
    std::string bytes;
    auto table = OneFieldTable('N', 10, stored, 2, bytes);
    // None of the records is deleted, so record i belongs to row i; the loop relies on that.
    ASSERT_EQ(table->RecordCount(), rows.size());
    for (uint32_t i = 0; i < rows.size(); ++i) {
        SCOPED_TRACE("'" + rows[i].stored + "'");
        data::Value v;
        table->Read(table->Record(i), 0, v);
        if (!rows[i].value) {
            EXPECT_TRUE(v.IsNull());
            EXPECT_EQ(TextOf(*table, i, "F"), "");
            // Skips the checks below, which dereference the optional.
            continue;
        }
        ASSERT_EQ(v.type, ValueType::Float);
        EXPECT_EQ(v.real, *rows[i].value);
        // The expected text comes from FloatToText itself, so this shows that the parsed value
        // reaches the formatter unchanged; it does not test the formatting.
        EXPECT_EQ(TextOf(*table, i, "F"),
                  platform::FloatToText(*rows[i].value, platform::FormatSettings::German()));
    }
}

TEST(DbaseValues, LogicalBytes)
{
    struct Row
    {
        char stored;
        std::optional<bool> value;
    };
    // A blank, a question mark, a NUL and a byte that is no logical letter, such as '1', mean "not
    // set". They must not turn into false, and '1' must not turn into true.
    const Row rows[] = {{'T', true},  {'t', true},  {'Y', true}, {'y', true}, {'F', false}, {'f', false},
                        {'N', false}, {'n', false}, {' ', {}},   {'?', {}},   {'\0', {}},   {'1', {}}};
    std::vector<std::string> stored;
    // The constructor with a count keeps the '\0' case as a string of one byte, where a C string
    // would be empty and leave the record short.
    for (const auto& r : rows)
        stored.push_back(std::string(1, r.stored));
    std::string bytes;
    auto table = OneFieldTable('L', 1, stored, 0, bytes);
    for (uint32_t i = 0; i < std::size(rows); ++i) {
        SCOPED_TRACE(i);
        data::Value v;
        table->Read(table->Record(i), 0, v);
        if (!rows[i].value) {
            EXPECT_TRUE(v.IsNull());
            continue;
        }
        ASSERT_EQ(v.type, ValueType::Boolean);
        EXPECT_EQ(v.integer != 0, *rows[i].value);
    }
}

TEST(DbaseValues, DatesBlankZeroAndImpossibleAreEmpty)
{
    struct Row
    {
        std::string stored;
        int32_t day; // 0: empty
    };
    // Day 0 is free to stand for "empty" because the earliest date here, 00010101, is already day
    // 1. The impossible dates have a month 13 with a day 32, and a 29 February in 1999, which is
    // no leap year. Blanks in place of leading zeros are not accepted either.
    const std::vector<Row> rows = {
        {"19960307", platform::DayNumber(1996, 3, 7)},
        {"00010101", 1},
        {"        ", 0},
        {"00000000", 0},
        {std::string(8, '\0'), 0},
        {"19961332", 0},
        {"19990229", 0},
        {"1996 3 7", 0},
    };
    std::vector<std::string> stored;
    for (const auto& r : rows)
        stored.push_back(r.stored);
    std::string bytes;
    auto table = OneFieldTable('D', 8, stored, 0, bytes);
    for (uint32_t i = 0; i < rows.size(); ++i) {
        SCOPED_TRACE(rows[i].stored);
        data::Value v;
        table->Read(table->Record(i), 0, v);
        if (rows[i].day == 0) {
            EXPECT_TRUE(v.IsNull());
        } else {
            ASSERT_EQ(v.type, ValueType::Date);
            EXPECT_EQ(v.dateTime.day, rows[i].day);
        }
    }
}

TEST(DbaseValues, CharacterValuesLoseTrailingBlanksAndNulsOnlyAndTextIsCutAt255)
{
    // The 17 characters, 10 NULs and 17 blanks fill the 44 bytes. The decimal count of 1 could be
    // taken for the high byte of a width of 300, but the record length of 45 leaves room for just
    // 44.
    std::string bytes =
        BuildDbf({{"C", 'C', 44, 1}},
                 {" " + std::string("  lead and tail  ") + std::string(10, '\0') + std::string(17, ' ')},
                 0x03, 0, -1, 1 + 44);
    auto table = OpenBytes(bytes);
    // The leading blanks stay, while the mixed tail of blanks, NULs and blanks goes completely.
    EXPECT_EQ(ReadValue(*table, 0, "C").text, "  lead and tail");
    // 300 characters: the high byte of the length sits in the decimal count, as FoxPro writes it.
    std::string wide = BuildDbf({{"W", 'C', 300 - 256, 1}}, {" " + std::string(300, 'a')}, 0xF5, 0, -1, 301);
    auto wideTable = OpenBytes(wide);
    // The length byte 44 and the decimal count 1 are the same as in the table above, but here they
    // mean 1 * 256 + 44 = 300, which fits the record length of 301 with its flag byte.
    EXPECT_EQ(wideTable->Fields()[0].size, 300);
    EXPECT_EQ(ReadValue(*wideTable, 0, "W").text, std::string(300, 'a'));
    // The limit of 255 applies to the text route alone; the value one line up keeps its 300
    // characters.
    EXPECT_EQ(TextOf(*wideTable, 0, "W"), std::string(255, 'a'));
}

TEST(DbaseValues, Utf8TextIsReadThroughTheCodePageOverride)
{
    // "Grüße 😀" fills the 12 bytes; the second value was cut inside a character by its writer.
    std::string bytes = BuildDbf({{"NAME", 'C', 12}}, {" Gr\xC3\xBC\xC3\x9F"
                                                       "e \xF0\x9F\x98\x80",
                                                       " abc\xC3        "});
    data::OpenOptions options;
    // 65001 is the Windows number for UTF-8. The header names no language driver, so without the
    // override these bytes would be read in a DOS code page.
    options.codePageOverride = 65001;
    auto table = OpenBytes(bytes, options);
    EXPECT_EQ(table->Info().codePage, 65001);
    EXPECT_EQ(ReadValue(*table, 0, "NAME").text, "Grüße 😀");
    EXPECT_EQ(TextOf(*table, 0, "NAME"), "Grüße 😀");
    // The lone lead byte 0xC3 becomes one replacement character, U+FFFD, which is EF BF BD in
    // UTF-8. The eight blanks after it are still trimmed, and the damaged text does not make the
    // read fail.
    EXPECT_EQ(ReadValue(*table, 1, "NAME").text, "abc\xEF\xBF\xBD");
    EXPECT_EQ(TextOf(*table, 1, "NAME"), "abc\xEF\xBF\xBD");
}

TEST(DbaseValues, StrayDecimalCountOfACharacterFieldIsIgnoredWhenTheRecordSaysSo)
{
    // Written by a spreadsheet: C(8) with decimal count 2, record length 1 + 8 + 3.
    std::string bytes = BuildDbf({{"A", 'C', 8, 2}, {"N", 'N', 3}}, {" abcdefgh 42"});
    auto table = OpenBytes(bytes);
    // Taken as a high byte, the decimal count of 2 would give a width of 2 * 256 + 8 = 520, which
    // cannot fit in a record of 12 bytes, so the length byte stands alone.
    EXPECT_EQ(table->Fields()[0].size, 8);
    EXPECT_EQ(ReadValue(*table, 0, "A").text, "abcdefgh");
    // The second field starts right behind the first, so a wrong width for A would move N off its
    // digits.
    EXPECT_EQ(TextOf(*table, 0, "N"), "42");
}

TEST(DbaseValues, RecordCountFollowsTheHeaderOverTrailingBytesAndOddFlagBytes)
{
    // The header says 2; a third record slot, a missing end mark and a 0x00 flag byte are what real files
    // hold.
    std::string bytes = BuildDbf({{"A", 'C', 3}}, {std::string("\0one", 4), "*two", " xyz"}, 0x03, 0, 2);
    auto table = OpenBytes(bytes);
    EXPECT_EQ(table->Info().headerRecordCount, 2u);
    // Of the three slots, the first counts as live despite its 0x00 flag, the second is deleted
    // and the third lies beyond the header's count.
    ASSERT_EQ(table->RecordCount(), 1u);
    EXPECT_EQ(ReadValue(*table, 0, "A").text, "one");
    // Asking past the last live record throws; it must not hand out the third slot.
    EXPECT_THROW(table->Record(1), EngineError);
}

TEST(DbaseValues, TableWithoutFieldsOrRecords)
{
    auto empty = OpenBytes(BuildDbf({{"A", 'C', 3}}, {}));
    EXPECT_EQ(empty->RecordCount(), 0u);
    // 34 bytes: a header, the terminator and one flag byte.
    std::string bare = BuildDbf({}, {" "});
    // Without fields the record length is 1 and a record is nothing but its flag byte, yet it
    // still counts as a record.
    auto table = OpenBytes(bare);
    EXPECT_EQ(table->Fields().size(), 0u);
    EXPECT_EQ(table->RecordCount(), 1u);
}

TEST(DbaseValues, DescriptorListWithoutTerminatorEndsAtTheHeaderLength)
{
    std::string bytes = BuildDbf({{"A", 'C', 2}, {"B", 'C', 2}}, {" abcd"});
    // Offset 96 is the end of two descriptors, where the terminator stood. Once it is gone, the
    // flag byte of the first record follows the descriptors directly.
    bytes.erase(32 + 64, 1); // drop the 0x0D
    // Brings the header length down from 97 to 96 to match. The high byte at offset 9 is already 0
    // and can stay. The reader now has nothing but this length to tell it where the descriptors
    // end.
    bytes[8] = static_cast<char>(32 + 64);
    auto table = OpenBytes(bytes);
    ASSERT_EQ(table->Fields().size(), 2u);
    EXPECT_EQ(ReadValue(*table, 0, "B").text, "cd");
}

TEST(DbaseValues, NaturalOrderSkipsDeletedRecordsFoundLazilyAcrossRuns)
{
    // More records than one run of flag checks, deleted ones at the start, at a run's edge and at the end.
    const uint32_t count = 70000;
    std::vector<std::string> records;
    std::vector<uint32_t> live;
    for (uint32_t i = 0; i < count; ++i) {
        // With 0 and 3 deleted, the live numbers begin 1, 2, 4, 5, so live[2] is 4. Of the 70000
        // records 69995 remain.
        bool deleted = i == 0 || i == 3 || i == 65535 || i == 65536 || i == count - 1;
        char text[8];
        std::snprintf(text, sizeof text, "%6u", i);
        records.push_back(std::string(deleted ? "*" : " ") + text);
        if (!deleted)
            live.push_back(i);
    }
    std::string bytes = BuildDbf({{"N", 'N', 6}}, records, 0x03, 0, static_cast<int>(count));
    auto table = OpenBytes(bytes);
    // Asking for an early record first must not need (or spoil) the whole count.
    EXPECT_DOUBLE_EQ(ReadValue(*table, 2, "N").real, live[2]);
    EXPECT_EQ(table->RecordCount(), live.size());
    EXPECT_EQ(table->Info().headerRecordCount, count);
    // The numbers around 65533 step over the deleted pair at the edge: live record 65532 is number
    // 65534, and the next one is 65537. A search that lost its count between runs would be off by
    // one or two here.
    for (uint32_t n : {0u, 1u, 65532u, 65533u, 65534u, static_cast<uint32_t>(live.size() - 1)}) {
        SCOPED_TRACE(n);
        EXPECT_DOUBLE_EQ(ReadValue(*table, n, "N").real, live[n]);
    }
}

// A table of one number field N holding 0 .. count - 1, the records `deleted` names marked deleted; `live`
// receives the numbers of the others.
template <class Deleted>
std::string NumberedDbf(uint32_t count, Deleted deleted, std::vector<int64_t>& live)
{
    // `deleted` is asked twice for each number and has to give the same answer both times. `live`
    // is appended to and not cleared, so it should come in empty. The field is six places wide,
    // which is enough for counts up to 1000000.
    std::vector<std::string> records;
    for (uint32_t i = 0; i < count; ++i) {
        char text[12];
        std::snprintf(text, sizeof text, "%6u", i);
        records.push_back(std::string(deleted(i) ? "*" : " ") + text);
        if (!deleted(i))
            live.push_back(i);
    }
    return BuildDbf({{"N", 'N', 6}}, records, 0x03, 0, static_cast<int>(count));
}

TEST(DbaseValues, EveryLiveRecordIsFoundInAnyOrderOfAskingAndInCopies)
{
    // Deleted records alone, in runs longer than a word of flags, on word edges and thick in one stretch.
    const uint32_t count = 5000;
    std::vector<int64_t> live;
    const std::string bytes = NumberedDbf(
        count,
        [](uint32_t i) {
            // The stretch from 127 to 399 is 273 deleted records in a row, while from 1000 to 1999
            // just the multiples of three survive. Together with the single ones this deletes 949
            // records and leaves 4051.
            return i == 5 || (i >= 63 && i <= 64) || (i >= 127 && i < 400) ||
                   (i >= 1000 && i < 2000 && i % 3 != 0) || i % 997 == 0 || i == count - 1;
        },
        live);
    auto table = OpenBytes(bytes);
    ASSERT_EQ(table->RecordCount(), live.size());
    const auto n = static_cast<uint32_t>(live.size());
    // Forward, backward and strided (as an index order jumps about), through the table and a copy of it.
    std::vector<uint32_t> asked;
    for (uint32_t i = 0; i < n; ++i)
        asked.push_back(i);
    // The condition decrements before the body runs, so i goes from n - 1 down to 0 without the
    // unsigned counter being compared with a negative number.
    for (uint32_t i = n; i-- > 0;)
        asked.push_back(i);
    // 7919 is prime and does not divide n, so the stride reaches each live record exactly once
    // while jumping about: 0, 3868, 3685 and so on for n = 4051.
    for (uint32_t i = 0; i < n; ++i)
        asked.push_back(static_cast<uint32_t>((uint64_t{i} * 7919) % n));
    // The copy is taken after the count but before a record is read. It then has to give the same
    // answers as the table, which has meanwhile been asked in the three orders.
    auto copy = table->Clone();
    for (data::TableSource* source : {table.get(), copy.get()}) {
        for (uint32_t k : asked) {
            ASSERT_DOUBLE_EQ(ReadValue(*source, k, "N").real, static_cast<double>(live[k])) << "record " << k;
        }
    }
}

TEST(DbaseValues, TableWalksTheLiveRecordsWithoutCountingAtOpenAndCountsExactlyWhenAsked)
{
    const uint32_t count = 70000;
    std::vector<int64_t> live;
    const std::string bytes = NumberedDbf(
        count, [](uint32_t i) { return i == 0 || i == 65536 || i == count - 1; }, live);

    data::Table walked;
    walked.OpenSource(OpenBytes(bytes));
    // Opening must leave the count open, since counting means going through the flags of the whole
    // table.
    EXPECT_TRUE(walked.Source().RecordCountPending());
    std::vector<int64_t> seen;
    for (walked.First(); !walked.Eof(); walked.Next()) {
        // RecNo counts live records from 0, so it equals the number of values collected so far,
        // even behind a deleted record.
        ASSERT_EQ(walked.RecNo(), static_cast<int64_t>(seen.size()));
        seen.push_back(walked.Fields(0).AsInteger());
    }
    EXPECT_EQ(seen, live);
    // After the walk has reached the end, the count has to match the records it passed: 69997,
    // which is 70000 less the three deleted ones.
    EXPECT_EQ(walked.RecordCount(), static_cast<int32_t>(live.size()));

    data::Table counted;
    counted.OpenSource(OpenBytes(bytes));
    // Here the count is asked for before any movement, so it cannot lean on a finished walk. Last
    // then has to stop at number 69998, because the final slot is deleted.
    EXPECT_EQ(counted.RecordCount(), static_cast<int32_t>(live.size()));
    counted.Last();
    EXPECT_EQ(counted.Fields(0).AsInteger(), live.back());
    counted.Prior();
    EXPECT_EQ(counted.Fields(0).AsInteger(), live[live.size() - 2]);

    // A bookmark far ahead of the walk is found once the count is taken for it.
    data::Table jumped;
    jumped.OpenSource(OpenBytes(bytes));
    // The bookmark holds a position among the live records, not a slot in the file: position 68000
    // is number 68002, since records 0 and 65536 are deleted before it. RecNo has to report the
    // position again.
    jumped.GotoBookmark(data::Bookmark{68000});
    EXPECT_EQ(jumped.Fields(0).AsInteger(), live[68000]);
    EXPECT_EQ(jumped.RecNo(), 68000);
}

// A memo field whose header gives it fewer places than a block number needs takes the number only when it
// fits, and never writes outside the field.
TEST(DbaseValues, MemoBlockNumberStaysInsideItsField)
{
    struct Case
    {
        size_t length;
        uint64_t block;
        bool fits;
    };
    // The cases sit on both sides of the limit: 99 is the largest number that two places hold, and
    // 100 is the first that does not fit.
    for (const Case& c :
         {Case{10, 12345, true}, Case{2, 99, true}, Case{2, 100, false}, Case{1, 4000000, false}}) {
        SCOPED_TRACE(std::to_string(c.length) + " places, block " + std::to_string(c.block));
        // Sixteen marker bytes on either side of the field show up a write that runs over its
        // start or its end.
        std::string buffer(16 + c.length + 16, '#');
        auto* field = reinterpret_cast<uint8_t*>(buffer.data()) + 16;
        if (c.fits) {
            data::dbase::EncodeMemoBlock(field, c.length, c.block, "MEMO");
            // Reading the number back shows that writer and reader agree on the form of the field,
            // at full width as well as with places to spare.
            EXPECT_EQ(data::dbase::DecodeMemoBlock(field, c.length), std::optional<uint64_t>(c.block));
        } else {
            try {
                data::dbase::EncodeMemoBlock(field, c.length, c.block, "MEMO");
                // ADD_FAILURE records the failure and goes on, so the checks of the buffer below
                // still run. The message has to contain the field name that was passed in.
                ADD_FAILURE() << "a block number wider than its field was written";
            } catch (const ConversionError& e) {
                EXPECT_NE(std::string(e.what()).find("MEMO"), std::string::npos) << e.what();
            }
            // A refused number must leave the field as it was, so the width has to be checked
            // before the first digit is written.
            EXPECT_EQ(buffer.substr(16, c.length), std::string(c.length, '#'));
        }
        EXPECT_EQ(buffer.substr(0, 16), std::string(16, '#'));
        EXPECT_EQ(buffer.substr(16 + c.length), std::string(16, '#'));
    }
}
