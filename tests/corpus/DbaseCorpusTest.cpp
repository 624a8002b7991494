// The real tables of the shared corpus, value by value against the independent reference dumps.
#include "data/dbase/DbaseTable.h"
#include "platform/CodePage.h"
#include "platform/Convert.h"
#include "platform/Error.h"
#include "support/ReferenceDump.h"
#include "support/TestPaths.h"

#include <gtest/gtest.h>

#include <array>
#include <cmath>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <map>
#include <sstream>
#include <string>
#include <vector>

using namespace tabwell;
namespace fs = std::filesystem;

namespace {

// The dump shows bytes its code page could not decode (all bytes >= 0x80 for 'ascii') as \xHH; the reader
// decodes them with its own code page, so the expectation does the same.
std::string DecodeHighEscapes(const std::string& expected, const platform::CodePage& page)
{
    std::string out;
    for (size_t i = 0; i < expected.size(); ++i) {
        // An escaped backslash is copied as a pair and stepped over, so its second half can't be
        // taken for the start of a byte escape: the dump text \\xe4 is a backslash followed by the
        // letters xe4 and stays as it is.
        if (expected[i] == '\\' && i + 1 < expected.size() && expected[i + 1] == '\\') {
            out += "\\\\";
            ++i;
            continue;
        }
        // The bound guarantees that both hex digits are there before they are parsed; a shorter
        // tail is copied unchanged.
        if (expected[i] == '\\' && i + 3 < expected.size() && expected[i + 1] == 'x') {
            int byte = std::stoi(expected.substr(i + 2, 2), nullptr, 16);
            // Escapes below 0x80 fall through and are copied character by character, so \x1f keeps
            // its escaped form and can match a reader value that went through DumpEscape.
            if (byte >= 0x80) {
                char raw = static_cast<char>(byte);
                out += page.ToUtf8(std::string_view(&raw, 1));
                // Three characters here and one from the loop's own step pass the whole
                // four-character escape.
                i += 3;
                continue;
            }
        }
        out += expected[i];
    }
    return out;
}

// Keeps empty parts, so n separators give n + 1 parts: "a\t\tb" gives "a", "" and "b", and an
// empty line gives one empty part. The column positions of the dump's records depend on this,
// since an empty value must not move the ones after it.
std::vector<std::string> Split(const std::string& line, char separator)
{
    std::vector<std::string> parts;
    std::string current;
    for (char c : line) {
        if (c == separator) {
            parts.push_back(current);
            current.clear();
        } else {
            current += c;
        }
    }
    parts.push_back(current);
    return parts;
}

// What ReadDump takes from one reference dump: the encoding, the field list, the record lines
// still unsplit and in file order, and the record count stated in the header.
struct Dump
{
    std::string encoding; // as the "# text decoded as:" line names it
    // True when the dump names an encoding other than ascii and its remark gives neither dbfread's
    // choice nor a missing mapping as the reason. The table's header can't be expected to lead to
    // that code page, so the value test hands it to the reader as an override.
    bool chosenByHand = false;
    // Holds each field the dump lists, including those of type "0" and repeated names; the value
    // test filters and pairs them itself.
    std::vector<std::array<std::string, 3>> fields; // name, type, length
    std::vector<std::string> live;                  // records, then records with other flag bytes
    std::vector<std::string> deleted;
    int otherFlagRecords = 0;
    uint32_t headerCount = 0;
};

// Reads the dump in one pass. Marker lines switch the section, and a line that is not a marker
// goes to the list of the section it stands in. Markers are tested first, and remaining lines that
// start with '#' are dropped as remarks. Nothing is collected as a record before the first section
// marker.
Dump ReadDump(const fs::path& path)
{
    Dump dump;
    std::ifstream in(path);
    std::string line;
    enum
    {
        Header,
        Live,
        Deleted,
        Other
    } section = Header;
    while (std::getline(in, line)) {
        if (line.rfind("# text decoded as: ", 0) == 0) {
            // 19 is the length of the prefix. The encoding ends at the first blank, or at the end
            // of the line if there is none: "cp850 (...)" gives "cp850".
            std::string rest = line.substr(19);
            dump.encoding = rest.substr(0, rest.find(' '));
            dump.chosenByHand = rest.find("dbfread's choice") == std::string::npos &&
                                rest.find("no code page mapping") == std::string::npos &&
                                dump.encoding != "ascii";
        } else if (line.rfind("#F ", 0) == 0) {
            // The first part after "#F " is skipped; the next three are the name, type and length.
            // The length stays text because it is compared as text.
            auto parts = Split(line.substr(3), '\t');
            dump.fields.push_back({parts[1], parts[2], parts[3]});
        } else if (line == "# --- records ---") {
            section = Live;
        } else if (line.rfind("# --- deleted records", 0) == 0) {
            section = Deleted;
        } else if (line.rfind("# --- records with flag byte", 0) == 0) {
            section = Other;
        } else if (line.rfind("# --- end:", 0) == 0) {
            auto pos = line.find("header says ");
            // "header says " has 12 characters, and stoul stops at the first character that is no
            // digit, so "header says 14 records" would give 14.
            dump.headerCount = static_cast<uint32_t>(std::stoul(line.substr(pos + 12)));
        } else if (section != Header && (line.empty() || line[0] != '#')) {
            // A table without fields has empty record lines.
            if (section == Live)
                dump.live.push_back(line);
            else if (section == Deleted)
                dump.deleted.push_back(line);
            else if (section == Other) {
                // Records with other flag bytes count as live ones, because the reader returns
                // them too; they follow the plain records in the same list, and the test compares
                // record r with live[r].
                dump.live.push_back(line);
                ++dump.otherFlagRecords;
            }
        }
    }
    return dump;
}

// Fills up with zeros on the left and never cuts: Pad(7, 2) is "07", Pad(123, 2) is "123". The
// size is compared before the subtraction because the difference is unsigned and would wrap for a
// longer text.
std::string Pad(int value, int width)
{
    std::string s = std::to_string(value);
    return std::string(s.size() < static_cast<size_t>(width) ? width - s.size() : 0, '0') + s;
}

std::string DateText(int32_t day)
{
    int y = 0, m = 0, d = 0;
    platform::DecodeDay(day, y, m, d);
    return Pad(y, 4) + "-" + Pad(m, 2) + "-" + Pad(d, 2);
}

// One value in the dump's form; numbers are compared by value, so they come back as the double's text.
std::string DumpForm(const data::Value& v)
{
    switch (v.type) {
    case data::ValueType::Null:
        return "\\N";
    case data::ValueType::String:
        return test::DumpEscape(v.text);
    case data::ValueType::Integer:
        return std::to_string(v.integer);
    case data::ValueType::Boolean:
        return v.integer ? "true" : "false";
    case data::ValueType::Date:
        return DateText(v.dateTime.day);
    case data::ValueType::DateTime: {
        // Milliseconds since midnight, split by division and remainder: 3723004 gives hour 1,
        // minute 62 % 60 = 2, second 3723 % 60 = 3 and 4 ms, so "01:02:03.004".
        int ms = v.dateTime.ms;
        return DateText(v.dateTime.day) + " " + Pad(ms / 3600000, 2) + ":" + Pad(ms / 60000 % 60, 2) + ":" +
               Pad(ms / 1000 % 60, 2) + "." + Pad(ms % 1000, 3);
    }
    case data::ValueType::Bytes:
        // Binary values are compared by size and digest, which keeps the expectation on one line
        // of the dump whatever the bytes are.
        return "<blob " + std::to_string(v.text.size()) + " bytes sha1=" + test::Sha1Hex(v.text) + ">";
    case data::ValueType::Float:
    case data::ValueType::Time:
        break;
    }
    char buf[40];
    // 17 significant digits tell any two different doubles apart, so equal texts mean equal
    // numbers. The column comparison in the value test relies on that. The longest such text, with
    // sign, point and exponent, fits well within the 40 bytes.
    std::snprintf(buf, sizeof buf, "%.17g", v.real);
    return buf;
}

// Compares a number written in the dump with the reader's double. A decimal comma is accepted, but
// the whole text must be a number: empty text or trailing characters give false. The tolerance is
// relative, about 0.0000012 for 1200, and shrinks to nothing at 0, where only an exact match
// passes.
bool SameNumber(const std::string& expected, double actual)
{
    std::string text = expected;
    for (char& c : text) {
        if (c == ',')
            c = '.';
    }
    char* end = nullptr;
    double value = std::strtod(text.c_str(), &end);
    if (end == text.c_str() || *end != '\0')
        return false;
    return value == actual || std::fabs(value - actual) <= 1e-9 * std::fabs(value);
}

// Tables whose dump and reader differ for a reason that lies in the dump or in a deliberate choice.
struct Deviation
{
    // Path below the corpus's dbase directory, with forward slashes and exact case, as the value
    // test derives it from the dump's path.
    const char* table;
    const char* why;
};
// The value test skips these tables entirely, so each needs a test of its own for what the reader
// does give; both entries have one further down.
const Deviation kDeviations[] = {
    {"javadbf/bug_64_excel_dbf/wrong-exented-character-field.dbf",
     "the dump reads the 8-character field FLUGHOEHE as 520 characters (its stray decimal count taken as the "
     "length's high byte), so every record after the first is shifted; the reader takes the length that "
     "fills "
     "the 121-byte record and reads all 16 records (checked below)"},
    {"javadbf/bug-33-corrupted-file-sync-mode/myfileafter-corrupted.dbf",
     "the two record slots after the one the header counts are leftovers of the writer's bug, not records"},
};

const char* DeviationOf(const std::string& table)
{
    for (const auto& d : kDeviations) {
        if (table == d.table)
            return d.why;
    }
    return nullptr;
}

// Single values that differ on purpose: table, field, dump value, why.
struct ValueDeviation
{
    const char* table;
    const char* field;
    // The complete text in the dump. Other values of the same field don't match it and still go
    // through the normal comparison.
    const char* expected;
    // The number the reader must return instead, written as text for SameNumber.
    const char* ours;
    const char* why;
};
const ValueDeviation kValueDeviations[] = {
    {"php-xbase/socios.dbf", "SALARIO", "<invalid N raw=312c3230302e3030: not a number>", "1200",
     "'1,200.00' holds a thousands separator beside the decimal point; the reader takes it as 1200"},
};

// Columns the dump decodes wrongly, checked against another column of the same records instead.
struct ColumnDeviation
{
    const char* table;
    const char* field;
    // Field of the same table that must hold the same value in each record. Unlike a value
    // deviation, this replaces the dump for the whole column.
    const char* sameAs;
    const char* why;
};
const ColumnDeviation kColumnDeviations[] = {
    {"javadbf/numbers2.dbf", "DOUBLE2", "DOUBLE1",
     "the dump reads the O column as little-endian doubles (3.045e-319 ...); its bytes are big-endian "
     "doubles "
     "with the sign bit flipped, equal to the B column"},
};

// Turns the dump's encoding name into a code page number: "cp866" gives 866, "big5" gives 950. Any
// other name, such as "ascii", gives 0, which the value test takes as no statement about the code
// page.
int CodePageNumber(const std::string& encoding)
{
    if (encoding == "big5")
        return 950;
    if (encoding.rfind("cp", 0) == 0)
        return std::stoi(encoding.substr(2));
    return 0;
}

// Finds the table dumps at any depth, with the extension in any case. The list is sorted because
// directory iteration has no defined order, and failures should come in the same sequence on each
// run.
std::vector<fs::path> DumpFiles(const fs::path& expectedDir)
{
    std::vector<fs::path> files;
    for (const auto& entry : fs::recursive_directory_iterator(expectedDir)) {
        std::string name = entry.path().filename().string();
        std::string lower;
        for (char c : name)
            lower += static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
        if (lower.size() > 8 && lower.substr(lower.size() - 8) == ".dbf.txt")
            files.push_back(entry.path());
    }
    std::sort(files.begin(), files.end());
    return files;
}

} // namespace

// Driven by the dumps, not by the tables: for each dump the matching table is opened, then fields,
// record count and values are compared in that order. The ASSERT checks guard the indexing that
// follows them, and a failing one ends the test for the remaining tables too.
TEST(DbaseCorpus, EveryTableValueByValueAgainstTheReferenceDump)
{
    fs::path corpus = test::CorpusDir();
    if (corpus.empty())
        GTEST_SKIP() << "no corpus beside the checkout";
    fs::path expectedDir = corpus / "expected" / "dbase";
    int tables = 0;
    for (const auto& dumpPath : DumpFiles(expectedDir)) {
        std::string relative = fs::relative(dumpPath, expectedDir).string();
        // Removes ".txt", so "x/a.dbf.txt" becomes "x/a.dbf", the table's path below the dbase
        // directory.
        relative = relative.substr(0, relative.size() - 4);
        SCOPED_TRACE(relative);
        if (DeviationOf(relative))
            continue;
        Dump dump = ReadDump(dumpPath);
        data::OpenOptions options;
        // Without an override the reader has to find the code page by itself, and the check below
        // compares its choice with the dump's. With one, that check would only confirm the value
        // passed in, so it is skipped.
        if (dump.chosenByHand)
            options.codePageOverride = CodePageNumber(dump.encoding);
        std::unique_ptr<data::TableSource> table;
        ASSERT_NO_THROW(table = data::dbase::OpenDbaseTable((corpus / "dbase" / relative).string(), options));
        ++tables;
        const auto& page = *platform::CodePage::Find(table->Info().codePage);
        if (!dump.chosenByHand && CodePageNumber(dump.encoding) != 0) {
            EXPECT_EQ(table->Info().codePage, CodePageNumber(dump.encoding))
                << "code page of the language driver";
        }

        // Fields: the dump lists _NullFlags, the reader hides it.
        std::vector<std::array<std::string, 3>> shown;
        for (const auto& field : dump.fields) {
            if (field[1] != "0")
                shown.push_back(field);
        }
        ASSERT_EQ(table->Fields().size(), shown.size());
        for (size_t i = 0; i < shown.size(); ++i) {
            // Both sides are brought to the same form: the reader's name is escaped as the dump
            // does it, and the dump's high bytes are decoded with the reader's code page.
            EXPECT_EQ(test::DumpEscape(table->Fields()[i].name), DecodeHighEscapes(shown[i][0], page));
            EXPECT_EQ(std::string(1, table->Fields()[i].typeChar), shown[i][1]);
            EXPECT_EQ(std::to_string(table->Fields()[i].length), shown[i][2]);
        }
        // The dump's records hold one column per distinct field name, at the name's first place, with the
        // value of the last field of that name (its reader keys values by name). Pair each column with that
        // field of the reader.
        std::vector<std::pair<size_t, size_t>> columns; // dump column, reader field
        std::vector<std::string> names;
        for (size_t i = 0; i < dump.fields.size(); ++i) {
            const std::string& name = dump.fields[i][0];
            if (std::find(names.begin(), names.end(), name) != names.end())
                continue;
            // The name is recorded before a hidden field is skipped, because that field still
            // takes up a column in the dump. For A, a type "0" field and B, the value of B stands
            // in column 2 but is reader field 1.
            names.push_back(name);
            if (dump.fields[i][1] == "0")
                continue;
            size_t last = 0;
            // Searches the filtered list, whose positions equal the reader's field numbers now
            // that both have passed the size check.
            for (size_t f = 0; f < shown.size(); ++f) {
                if (shown[f][0] == name)
                    last = f;
            }
            columns.emplace_back(names.size() - 1, last);
        }

        EXPECT_EQ(table->Info().headerRecordCount, dump.headerCount);
        // Deleted records are left out on both sides: the dump keeps them in a list of their own,
        // and the reader must not count them.
        ASSERT_EQ(table->RecordCount(), dump.live.size());
        data::Value value;
        for (uint32_t r = 0; r < table->RecordCount(); ++r) {
            auto expected = Split(dump.live[r], '\t');
            // Makes sure that each column number below lies within the split line. A table without
            // fields has no names and an empty line per record, so there is nothing to count and
            // the check passes as 1 against 1.
            ASSERT_EQ(names.empty() ? 1 : expected.size(), std::max<size_t>(names.size(), 1)) << dump.live[r];
            const uint8_t* record = table->Record(r);
            for (const auto& [column, f] : columns) {
                const std::string& want = expected[column];
                const auto& def = table->Fields()[f];
                SCOPED_TRACE("record " + std::to_string(r + 1) + " field " + def.name);
                bool deviation = false;
                // Both kinds of deviation are handled before the normal comparison, which they
                // replace: the dump's text for such a value is known to differ.
                for (const auto& d : kColumnDeviations) {
                    if (relative == d.table && def.name == d.field) {
                        data::Value other;
                        int sameAs = -1;
                        for (size_t k = 0; k < table->Fields().size(); ++k) {
                            if (table->Fields()[k].name == d.sameAs)
                                sameAs = static_cast<int>(k);
                        }
                        table->Read(record, static_cast<int>(f), value);
                        table->Read(record, sameAs, other);
                        EXPECT_EQ(DumpForm(value), DumpForm(other)) << d.why;
                        deviation = true;
                    }
                }
                for (const auto& d : kValueDeviations) {
                    if (relative == d.table && def.name == d.field && want == d.expected) {
                        table->Read(record, static_cast<int>(f), value);
                        EXPECT_TRUE(SameNumber(d.ours, value.real)) << d.why;
                        deviation = true;
                    }
                }
                if (deviation)
                    continue;
                // Has to come before the general "<invalid" case, which would match this text as
                // well. A missing memo file must raise an error, while an unreadable value only
                // comes back as null.
                if (want.rfind("<invalid", 0) == 0 && want.find("no memo file>") != std::string::npos) {
                    EXPECT_THROW(table->Read(record, static_cast<int>(f), value), FormatError);
                    continue;
                }
                table->Read(record, static_cast<int>(f), value);
                if (want.rfind("<invalid", 0) == 0) {
                    // Text that is no number, date or logical: the reader leaves the value empty.
                    EXPECT_TRUE(value.IsNull()) << want;
                    continue;
                }
                // Floats are compared as numbers, so "1.50" in the dump matches 1.5. If the dump
                // says null, the value goes on to the text comparison below and fails there, since
                // a float never gives "\N".
                if (value.type == data::ValueType::Float && want != "\\N") {
                    EXPECT_TRUE(SameNumber(want, value.real)) << want << " vs " << DumpForm(value);
                    continue;
                }
                EXPECT_EQ(DumpForm(value), DecodeHighEscapes(want, page));
            }
        }
    }
    // Guards against a run that finds few or no dumps and would pass without comparing anything.
    EXPECT_GT(tables, 30);
}

TEST(DbaseCorpus, ExcelTableWithStrayDecimalCountReadsAllRecords)
{
    fs::path corpus = test::CorpusDir();
    if (corpus.empty())
        GTEST_SKIP() << "no corpus beside the checkout";
    auto table = data::dbase::OpenDbaseTable(
        (corpus / "dbase/javadbf/bug_64_excel_dbf/wrong-exented-character-field.dbf").string());
    ASSERT_EQ(table->RecordCount(), 16u);
    EXPECT_EQ(table->Fields().back().length, 8);
    data::Value value;
    // Each record is checked, because a wrong field length would leave the first record readable
    // and shift those after it.
    for (uint32_t r = 0; r < table->RecordCount(); ++r) {
        // Read as one 8-byte field, every record lines up: a name, an ID, HOVER false, FLUGHOEHE blank.
        table->Read(table->Record(r), 0, value);
        EXPECT_EQ(value.text.rfind("GEO_", 0), 0u) << value.text;
        table->Read(table->Record(r), 1, value);
        EXPECT_EQ(value.text.rfind("GeoFlg006", 0), 0u) << value.text;
        table->Read(table->Record(r), 8, value);
        EXPECT_EQ(value.type, data::ValueType::Boolean);
        EXPECT_EQ(value.integer, 0);
        table->Read(table->Record(r), 9, value);
        EXPECT_EQ(value.text, "");
    }
}

TEST(DbaseCorpus, TrailingRecordSlotsBeyondTheHeaderCountAreNotRecords)
{
    fs::path corpus = test::CorpusDir();
    if (corpus.empty())
        GTEST_SKIP() << "no corpus beside the checkout";
    auto table = data::dbase::OpenDbaseTable(
        (corpus / "dbase/javadbf/bug-33-corrupted-file-sync-mode/myfileafter-corrupted.dbf").string());
    EXPECT_EQ(table->RecordCount(), 1u);
}

TEST(DbaseCorpus, MdxTagsAgainstTheIndexDumps)
{
    fs::path corpus = test::CorpusDir();
    if (corpus.empty())
        GTEST_SKIP() << "no corpus beside the checkout";
    fs::path expectedDir = corpus / "expected" / "dbase";
    int files = 0;
    for (const auto& entry : fs::recursive_directory_iterator(expectedDir)) {
        std::string name = entry.path().string();
        if (name.size() < 8 || name.substr(name.size() - 8) != ".MDX.txt")
            continue;
        std::string relative = fs::relative(entry.path(), expectedDir).string();
        // Swaps the 8 characters of ".MDX.txt" for ".DBF", the table of the same name as the index
        // file.
        relative = relative.substr(0, relative.size() - 8) + ".DBF";
        SCOPED_TRACE(relative);
        std::vector<std::map<std::string, std::string>> tags;
        std::ifstream in(entry.path());
        std::string line;
        while (std::getline(in, line)) {
            if (line.rfind("#TAG ", 0) != 0)
                continue;
            auto parts = Split(line.substr(5), '\t');
            std::map<std::string, std::string> tag{{"name", parts[0]}};
            for (size_t i = 1; i < parts.size(); ++i) {
                auto eq = parts[i].find('=');
                tag[parts[i].substr(0, eq)] = parts[i].substr(eq + 1);
            }
            tags.push_back(tag);
        }
        auto table = data::dbase::OpenDbaseTable((corpus / "dbase" / relative).string());
        ++files;
        // The loop below uses one position for both lists, so their sizes must agree first.
        ASSERT_EQ(table->Indexes().size(), tags.size());
        for (size_t i = 0; i < tags.size(); ++i) {
            const auto& index = table->Indexes()[i];
            EXPECT_EQ(index.name, tags[i]["name"]);
            EXPECT_EQ(index.expression, tags[i]["expr"]);
            // A key that the dump line lacks reads as an empty string here and so counts as "no".
            EXPECT_EQ(index.unique, tags[i]["unique"] == "yes");
            EXPECT_EQ(index.descending, tags[i]["descending"] == "yes");
        }
    }
    EXPECT_GT(files, 5);
}

// The reader's direct text path must give exactly the text of the decoded value, for every value of every
// real table: it is what the export writes.
TEST(DbaseCorpus, AppendTextAgreesWithTheDecodedValues)
{
    const fs::path corpus = test::CorpusDir();
    if (corpus.empty())
        GTEST_SKIP() << "no corpus beside the checkout";
    const auto& settings = platform::FormatSettings::German();
    int tables = 0;
    // Walks the tables themselves, not the dumps, so a table without a dump is covered too.
    for (const auto& entry : fs::recursive_directory_iterator(corpus / "dbase")) {
        std::string ext = entry.path().extension().string();
        for (char& c : ext)
            c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
        if (!entry.is_regular_file() || ext != ".dbf")
            continue;
        SCOPED_TRACE(entry.path().string());
        std::unique_ptr<data::TableSource> table;
        try {
            table = data::dbase::OpenDbaseTable(entry.path().string(), {});
        } catch (const Error&) {
            continue; // damaged on purpose; the value test covers what such tables give
        }
        ++tables;
        data::Value value;
        int mismatches = 0;
        // The limit is tested between records: the record in which the third mismatch occurs is
        // still finished, and then the table is left. The count starts anew for each table, so one
        // bad table doesn't hide the next.
        for (uint32_t r = 0; r < table->RecordCount() && mismatches < 3; ++r) {
            const uint8_t* record = table->Record(r);
            for (size_t f = 0; f < table->Fields().size(); ++f) {
                std::string expected;
                std::string fast;
                // An error becomes part of the result and replaces any text already appended. Both
                // paths must therefore fail on the same values and with the same message.
                try {
                    table->Read(record, static_cast<int>(f), value);
                    data::AppendValueText(value, table->Fields()[f].kind, settings, expected);
                } catch (const Error& e) {
                    expected = std::string("error ") + e.what();
                }
                try {
                    table->AppendText(record, static_cast<int>(f), settings, fast);
                } catch (const Error& e) {
                    fast = std::string("error ") + e.what();
                }
                if (fast != expected) {
                    ++mismatches;
                    ADD_FAILURE() << "record " << r << " field " << table->Fields()[f].name << ": '" << fast
                                  << "' != '" << expected << "'";
                }
            }
        }
    }
    EXPECT_GT(tables, 20);
}
