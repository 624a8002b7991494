// Every table of the shared corpus read value by value and compared with the independent reference dumps
// in expected/ (their format is described in expected/README.md).
#include "data/paradox/ParadoxTable.h"
#include "platform/Convert.h"
#include "platform/Error.h"
#include "platform/FormatSettings.h"
#include "support/CorpusTable.h"
#include "support/ReferenceDump.h"
#include "support/TestPaths.h"

#include <gtest/gtest.h>

#include <array>
#include <charconv>
#include <cmath>
#include <cstdio>
#include <fstream>
#include <map>
#include <sstream>
#include <string>
#include <vector>

namespace tabwell::data::paradox {
namespace {

namespace fs = std::filesystem;

// --- a small SHA-1, for the blob lines of the dumps ---

// --- the dump's text forms ---

// The shortest text that reads back as the same double, laid out like Python's repr.
std::string Repr(double v)
{
    // These two come first because the digit handling below needs an exponent to find, and
    // to_chars writes none for nan or inf.
    if (std::isnan(v))
        return "nan";
    if (std::isinf(v))
        return v > 0 ? "inf" : "-inf";
    char buf[64];
    // Without a precision argument to_chars gives the shortest digits that read back as v, so only
    // their layout is left to do: 1234.5 arrives as 1.2345e+03.
    auto res = std::to_chars(buf, buf + sizeof buf, v, std::chars_format::scientific);
    std::string s(buf, res.ptr);
    const bool negative = s[0] == '-';
    const size_t e = s.find('e');
    // stoi accepts the sign that to_chars writes, so +03 gives 3 and -04 gives -4.
    const int exponent = std::stoi(s.substr(e + 1));
    std::string digits;
    for (size_t i = negative ? 1 : 0; i < e; ++i)
        if (s[i] != '.')
            digits.push_back(s[i]);
    // At least one digit stays, so zero keeps its 0 and comes out as 0.0, or as -0.0 when the sign
    // bit is set.
    while (digits.size() > 1 && digits.back() == '0')
        digits.pop_back();
    std::string out = negative ? "-" : "";
    // Python's repr switches to an exponent below 1e-4 and from 1e16 on. 0.0001 therefore stays in
    // plain form, while 0.00001 becomes 1e-05 and 1e16 becomes 1e+16, with no point after a lone
    // digit.
    if (exponent < -4 || exponent >= 16) {
        out += digits.substr(0, 1);
        if (digits.size() > 1)
            out += "." + digits.substr(1);
        char ex[16];
        std::snprintf(ex, sizeof ex, "e%c%02d", exponent < 0 ? '-' : '+', std::abs(exponent));
        out += ex;
    } else if (exponent >= 0) {
        // ip is the number of digits before the point. For 1234.5 the digits are 12345 and the
        // exponent 3, so four go in front and 5 behind. For 100 the only digit is 1, two zeros
        // fill up the whole part, and .0 marks the text as a floating value.
        const size_t ip = static_cast<size_t>(exponent) + 1;
        for (size_t i = 0; i < ip; ++i)
            out.push_back(i < digits.size() ? digits[i] : '0');
        out += ".";
        out += digits.size() > ip ? digits.substr(ip) : "0";
    } else {
        // The loop writes one zero less than the exponent's size: 0.00015 has exponent -4 and
        // digits 15, giving 0. then 000 then 15.
        out += "0.";
        for (int i = 1; i < -exponent; ++i)
            out += "0";
        out += digits;
    }
    return out;
}

// A day number that has no calendar date, zero and negatives included, is printed raw in a tag, so
// it still compares as text and a mismatch shows the number itself.
std::string DateText(int32_t day)
{
    int y, m, d;
    if (day <= 0 || !platform::DecodeDay(day, y, m, d))
        return "<date days=" + std::to_string(day) + ">";
    char buf[32];
    std::snprintf(buf, sizeof buf, "%04d-%02d-%02d", y, m, d);
    return buf;
}

// Accepts 0 up to 86399999, the milliseconds of one day. 3723004 becomes 01:02:03.004, while
// 86400000 is already the next day and is printed as a raw tag.
std::string TimeText(int64_t ms)
{
    if (ms < 0 || ms >= 86400000)
        return "<time ms=" + std::to_string(ms) + ">";
    char buf[32];
    std::snprintf(buf, sizeof buf, "%02d:%02d:%02d.%03d", int(ms / 3600000), int(ms / 60000 % 60),
                  int(ms / 1000 % 60), int(ms % 1000));
    return buf;
}

// Builds the text that must equal the dump's field character for character. The value's own type
// picks the form; the field definition is consulted only where one value type covers several
// column kinds, which is the case for BCD and for raw bytes.
std::string DumpValue(const Value& v, const FieldDef& f)
{
    switch (v.type) {
    case ValueType::Null:
        return "\\N";
    case ValueType::Integer:
        return std::to_string(v.integer);
    case ValueType::Float: {
        // BCD columns are printed with the column's fixed number of decimals, so 1.5 with two
        // decimals gives 1.50, where Repr would give 1.5 and miss the dump.
        if (f.kind == FieldKind::BCD) {
            char buf[80];
            std::snprintf(buf, sizeof buf, "%.*f", int(f.decimals), v.real);
            return buf;
        }
        return Repr(v.real);
    }
    case ValueType::Boolean:
        return v.integer ? "true" : "false";
    case ValueType::Date:
        return DateText(v.dateTime.day);
    case ValueType::Time:
        return TimeText(v.dateTime.ms);
    case ValueType::DateTime: {
        // Day and time are joined into one millisecond count, widened to 64 bits first because the
        // product overflows 32 bits after 24 days. Anything below one full day has day number 0 or
        // less and is shown as the raw count, through Repr and so with a trailing .0.
        const int64_t total = int64_t(v.dateTime.day) * 86400000 + v.dateTime.ms;
        if (total < 86400000)
            return "<timestamp ms=" + Repr(double(total)) + ">";
        return DateText(v.dateTime.day) + " " + TimeText(v.dateTime.ms);
    }
    case ValueType::String:
        return test::DumpEscape(v.text);
    case ValueType::Bytes:
        // Only a fixed Bytes column is written out in hex. Other binary contents are compared by
        // length and SHA-1, which still covers every byte but keeps the text short.
        if (f.kind == FieldKind::Bytes)
            return test::HexBytes(v.text);
        return "<blob " + std::to_string(v.text.size()) + " bytes sha1=" + test::Sha1Hex(v.text) + ">";
    }
    return "?";
}

// What one dump file states about a table: the field lines in column order and each record already
// split into its field texts, still in the dump's escaped form.
struct ExpectedDump
{
    std::vector<std::string> fieldLines; // "#F" lines
    std::vector<std::vector<std::string>> records;
};

// Keeps empty pieces, also at the end, because a piece's position is its column: a line with two
// tabs gives three pieces whatever lies between them, and an empty line gives one empty piece.
std::vector<std::string> SplitTabs(const std::string& line)
{
    std::vector<std::string> parts;
    size_t start = 0;
    while (true) {
        size_t tab = line.find('\t', start);
        parts.push_back(line.substr(start, tab == std::string::npos ? std::string::npos : tab - start));
        if (tab == std::string::npos)
            break;
        start = tab + 1;
    }
    return parts;
}

// Reads a dump in one pass. Field lines are taken wherever they stand, while record lines count
// only between the two marker lines, so other header and trailer text is ignored.
ExpectedDump ReadDump(const fs::path& path)
{
    ExpectedDump dump;
    std::ifstream in(path);
    std::string line;
    bool inRecords = false;
    while (std::getline(in, line)) {
        if (line.rfind("#F ", 0) == 0)
            dump.fieldLines.push_back(line);
        else if (line == "# --- records ---")
            inRecords = true;
        else if (line.rfind("# --- end", 0) == 0)
            inRecords = false;
        else if (inRecords && !line.empty() && line[0] != '#')
            dump.records.push_back(SplitTabs(line));
    }
    return dump;
}

// Tables whose reference dump differs from what this program reads, with the reason.
struct Deviation
{
    const char* table;
    const char* reason;
};
const Deviation kDeviations[] = {
    // The reference decoded it as HP Roman-8 on the word of the file's source; the header states code
    // page 0, which this program reads as the DOS default 437.
    {"paradoxdriver/db/ROMAN8.db", "header states no code page; read as 437, the reference used HP Roman-8"},
};

// Returns the reason for a listed table and null for the rest. The comparison is exact, so entries
// must be spelled as CorpusTables returns them: relative to the paradox directory, with forward
// slashes and the file's own letter case.
const char* DeviationOf(const std::string& table)
{
    for (const auto& d : kDeviations)
        if (table == d.table)
            return d.reason;
    return nullptr;
}

// The relative paths returned here serve three uses: finding the table, finding its dump and
// looking up a deviation. With no corpus the list is empty, and the tests skip before relying on
// it.
std::vector<std::string> CorpusTables()
{
    std::vector<std::string> tables;
    const fs::path root = test::CorpusDir();
    if (root.empty())
        return tables;
    const fs::path dir = root / "paradox";
    for (const auto& e : fs::recursive_directory_iterator(dir)) {
        std::string ext = e.path().extension().string();
        // The extension is compared in capitals because the corpus holds both .db and .DB; the
        // path itself keeps its case. The cast is needed since toupper is undefined for negative
        // char values.
        for (auto& c : ext)
            c = char(std::toupper(static_cast<unsigned char>(c)));
        if (e.is_regular_file() && ext == ".DB")
            tables.push_back(fs::relative(e.path(), dir).generic_string());
    }
    // Directory iteration has no defined order; sorting gives each run the same sequence of
    // tables.
    std::sort(tables.begin(), tables.end());
    return tables;
}

// For each table the field names, the record count and then every value are checked against the
// dump. Structural differences use ASSERT and end the whole test, since the loops index the dump
// by the table's counts; value differences are collected so that other tables still get compared.
TEST(ParadoxCorpus, EveryTableMatchesTheReferenceDump)
{
    const fs::path root = test::CorpusDir();
    if (root.empty())
        GTEST_SKIP() << "corpus not present";
    const auto tables = CorpusTables();
    // Guards against a corpus that is there but nearly empty, in which case the loop would pass
    // without having checked much.
    ASSERT_GT(tables.size(), 30u);
    int compared = 0;
    for (const std::string& table : tables) {
        SCOPED_TRACE(table);
        const fs::path expectedPath = root / "expected" / "paradox" / (table + ".txt");
        // Checked before the deviation list, so a deviating table needs a dump too.
        ASSERT_TRUE(fs::exists(expectedPath));
        if (DeviationOf(table))
            continue;
        const ExpectedDump expected = ReadDump(expectedPath);
        std::unique_ptr<TableSource> source;
        ASSERT_NO_THROW(source =
                            OpenParadoxTable((root / "paradox" / table).string(), test::CorpusOptions()));
        const auto& fields = source->Fields();
        ASSERT_EQ(fields.size(), expected.fieldLines.size());
        for (size_t i = 0; i < fields.size(); ++i) {
            // The field's name is the second tab-separated piece of its line.
            const auto parts = SplitTabs(expected.fieldLines[i]);
            EXPECT_EQ(fields[i].name, parts[1]);
        }
        ASSERT_EQ(source->RecordCount(), expected.records.size());
        Value value;
        int mismatches = 0;
        // The limit is tested between records only: the record that reaches five mismatches is
        // still compared to its last field, then the table is left.
        for (uint32_t r = 0; r < source->RecordCount() && mismatches < 5; ++r) {
            const uint8_t* record = source->Record(r);
            ASSERT_NE(record, nullptr);
            ASSERT_EQ(expected.records[r].size(), fields.size()) << "record " << r;
            for (size_t f = 0; f < fields.size(); ++f) {
                const std::string& want = expected.records[r][f];
                std::string got;
                try {
                    source->Read(record, int(f), value);
                    got = DumpValue(value, fields[f]);
                } catch (const Error& e) {
                    got = std::string("<blob error: ") + e.what() + ">";
                }
                // The two readers word their errors differently, so it is enough that both failed;
                // a failure on one side only is a mismatch.
                const bool bothErrors = want.rfind("<blob error", 0) == 0 && got.rfind("<blob error", 0) == 0;
                if (!bothErrors && got != want) {
                    ++mismatches;
                    ADD_FAILURE() << "record " << r << " field " << fields[f].name
                                  << "\n  want: " << want.substr(0, 300)
                                  << "\n  got:  " << got.substr(0, 300);
                }
            }
        }
        ++compared;
    }
    // Counts the tables really compared, after the deviations were left out.
    EXPECT_GT(compared, 30);
}

// The export's fast text path gives exactly the generic text of the decoded value on every real table.
TEST(ParadoxCorpus, AppendTextAgreesWithTheDecodedValues)
{
    const fs::path root = test::CorpusDir();
    if (root.empty())
        GTEST_SKIP() << "corpus not present";
    const auto& settings = platform::FormatSettings::German();
    for (const std::string& table : CorpusTables()) {
        SCOPED_TRACE(table);
        auto source = OpenParadoxTable((root / "paradox" / table).string(), test::CorpusOptions());
        Value value;
        int mismatches = 0;
        for (uint32_t r = 0; r < source->RecordCount() && mismatches < 3; ++r) {
            const uint8_t* record = source->Record(r);
            for (size_t f = 0; f < source->Fields().size(); ++f) {
                std::string expected, fast;
                try {
                    source->Read(record, int(f), value);
                    AppendValueText(value, source->Fields()[f].kind, settings, expected);
                } catch (const Error& e) {
                    expected = std::string("error ") + e.what();
                }
                // Each path has its own try block, so a failure in one does not hide the other's
                // result. An error becomes text like any value: both must then fail, and with the
                // same message.
                try {
                    source->AppendText(record, int(f), settings, fast);
                } catch (const Error& e) {
                    fast = std::string("error ") + e.what();
                }
                // At three mismatches the table is left after the current record, so one
                // systematic difference does not flood the output.
                if (fast != expected) {
                    ++mismatches;
                    ADD_FAILURE() << "record " << r << " field " << source->Fields()[f].name << ": " << fast
                                  << " != " << expected;
                }
            }
        }
    }
}

// Index definitions as the files give them: the primary key unnamed, a single-field index named after its
// field, a composite index by its stored name with its fields in index order.
TEST(ParadoxCorpus, IndexDefinitionsOfTheRealTables)
{
    const fs::path root = test::CorpusDir();
    if (root.empty())
        GTEST_SKIP() << "corpus not present";
    struct Case
    {
        // Paths are relative to the paradox directory of the corpus.
        const char* table;
        std::vector<std::string> indexes; // "name|fields", the primary first
    };
    const Case cases[] = {
        {"paradoxdriver/db/CUSTOMER.DB", {"|CustNo", "City|City"}},
        {"paradoxdriver/joins/fk4.db", {"|ID", "reference|FK1;FK"}},
        {"paradoxdriver/joins/C.DB", {"|C", "A|A", "B|B"}},
        {"paradoxdriver/joins/multiple.db", {"|ID", "FK|FK", "FK2|FK2"}},
        {"paradoxdriver/joins/fk1.db", {"|ID", "FK|FK"}},
        {"pxlib/TypSammlung.DB", {"|Alpha;Numerisch", "Numerisch|Numerisch", "Zähler|Zähler"}},
        {"paradoxdriver/mtdemo/KRENTAL.DB", {"|Date;Customer #;Line #"}},
        {"paradoxdriver/areas/STATES.DB", {"|Abv"}},
        {"paradoxdriver/db/CONTACTS.DB", {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.table);
        auto source = OpenParadoxTable((root / "paradox" / c.table).string(), test::CorpusOptions());
        std::vector<std::string> got;
        for (const IndexDef& index : source->Indexes()) {
            got.push_back(index.name + "|" + index.fieldNames);
            // Only the primary key may be unnamed, and it must be, so a leading bar in the
            // expected text always stands for the primary.
            EXPECT_EQ(index.primary, index.name.empty());
            EXPECT_FALSE(index.descending);
            EXPECT_FALSE(index.caseInsensitive);
        }
        // Compares the order of the indexes too, not just their presence.
        EXPECT_EQ(got, c.indexes);
        // A table without any index, like CONTACTS.DB here, must also report itself as not keyed.
        EXPECT_EQ(source->Info().keyed, !c.indexes.empty());
    }
}

// Checks the facts taken from the header on tables chosen to differ in version, code page, sort
// order and encryption.
TEST(ParadoxCorpus, HeaderFactsOfTheRealTables)
{
    const fs::path root = test::CorpusDir();
    if (root.empty())
        GTEST_SKIP() << "corpus not present";
    struct Case
    {
        const char* table;
        const char* version;
        int codePage;
        SortOrder order;
        bool encrypted;
    };
    const Case cases[] = {
        {"paradoxdriver/mtdemo/EMPLOYEE.DB", "3.0", 437, SortOrder::Binary, false},
        {"paradoxdriver/fields/date35.db", "3.5", 437, SortOrder::Binary, false},
        {"paradoxdriver/db/AREACODE.DB", "4.0", 437, SortOrder::Binary, false},
        {"paradoxdriver/encrypt/encrypted.db", "5.0", 850, SortOrder::Binary, true},
        {"paradoxdriver/db/CUSTOMER.DB", "7", 1252, SortOrder::International, false},
        {"rparadox/of_cp866.db", "4.0", 866, SortOrder::International, false},
        {"rparadox/country.db", "4.0", 850, SortOrder::International, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.table);
        auto source = OpenParadoxTable((root / "paradox" / c.table).string(), test::CorpusOptions());
        EXPECT_EQ(source->Info().version, c.version);
        EXPECT_EQ(source->Info().codePage, c.codePage);
        EXPECT_EQ(source->Info().sortOrder, c.order);
        EXPECT_EQ(source->Info().encrypted, c.encrypted);
        // The count stored in the header must agree with the number of records the source offers.
        EXPECT_EQ(source->Info().headerRecordCount, source->RecordCount());
    }
}

} // namespace
} // namespace tabwell::data::paradox
