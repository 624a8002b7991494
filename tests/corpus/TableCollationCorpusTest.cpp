/*
 * Checks the engine's key comparison and index orders against the order in which real index files
 * store their entries, as listed by the reference dumps. One path collects Paradox secondary
 * indexes and dBASE character tags into StoredIndex values, and CheckStoredOrders requires that no
 * neighbouring pair compares as descending. The other path selects each dBASE index in an opened
 * table, walks it, and compares the record numbers with the stored ones after dropping deleted
 * records. Both find the table through the index file's companion, and the tests skip when there
 * is no corpus.
 */
#include "data/KeyComparator.h"
#include "data/Table.h"
#include "platform/Error.h"
#include "platform/MappedFile.h"
#include "platform/Strings.h"
#include "support/TestPaths.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cctype>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <iterator>
#include <sstream>
#include <string>
#include <vector>

namespace tabwell::data {
namespace {

namespace fs = std::filesystem;

// The index files of the corpus store their entries in key order, as the programs that wrote them sorted
// them; the reference dumps list the entries in that stored order. Consecutive entries must never compare
// as descending under the engine's comparison for the table's sort order.

std::vector<std::string> Split(const std::string& line, char separator)
{
    // An empty line gives no pieces at all, so callers check the size before they index.
    std::vector<std::string> pieces;
    std::string piece;
    std::istringstream in(line);
    while (std::getline(in, piece, separator))
        pieces.push_back(piece);
    // getline reports no piece after a final separator, so the empty last column is added by hand:
    // a line of a, tab gives a and an empty piece.
    if (!line.empty() && line.back() == separator)
        pieces.emplace_back();
    return pieces;
}

// The dumps escape backslash, tab and line breaks, and write \N for an empty value.
Value DumpValue(const std::string& text, bool number)
{
    // The marker is tested on the raw text, before unescaping, because the loop below would turn
    // it into a plain N. A real backslash followed by N is dumped with the backslash doubled and
    // so does not match.
    Value v;
    if (text == "\\N")
        return v;
    std::string plain;
    for (size_t i = 0; i < text.size(); ++i) {
        if (text[i] == '\\' && i + 1 < text.size()) {
            // The character after the backslash is consumed here, so a doubled backslash yields
            // one and cannot start another escape. A character with no special meaning stands for
            // itself.
            const char c = text[++i];
            plain.push_back(c == 't' ? '\t' : (c == 'n' ? '\n' : (c == 'r' ? '\r' : c)));
        } else {
            plain.push_back(text[i]);
        }
    }
    if (number) {
        v.type = ValueType::Float;
        // stod throws on text that does not start with a number, so number may be true only for
        // columns the dump writes as plain numbers.
        v.real = std::stod(plain);
    } else {
        v.type = ValueType::String;
        v.text = plain;
    }
    return v;
}

// One stored order to be checked. The size of numeric is the number of key parts, and each entry
// of keys holds exactly that many values, which CheckStoredOrders relies on when it indexes them.
struct StoredIndex
{
    std::string dump;  // for messages
    std::string table; // the table file it belongs to
    IndexDef def;      // descending and case options; fields only count
    std::vector<bool> numeric;
    std::vector<std::vector<Value>> keys; // in stored order
};

// Finds the file that belongs to an index by exchanging the extension; callers take an empty
// result as no such table.
std::string Companion(const fs::path& index, const std::string& extension)
{
    return platform::MappedFile::FindCompanion(index.string(), extension);
}

// The records of a Paradox index dump: the key fields, then the primary key, then the block number.
bool ReadParadoxIndex(const fs::path& dumpPath, StoredIndex& out)
{
    std::ifstream in(dumpPath);
    std::string line;
    bool records = false;
    while (std::getline(in, line)) {
        if (line == "# --- records ---") {
            records = true;
            continue;
        }
        if (!records || line.empty() || line[0] == '#')
            continue;
        const auto pieces = Split(line, '\t');
        // Needs out.numeric filled beforehand, since it says how many leading columns form the
        // key; the columns after them are ignored. A line with fewer columns rejects the whole
        // index rather than leaving a gap in the order.
        if (pieces.size() < out.numeric.size())
            return false;
        out.keys.push_back({});
        for (size_t i = 0; i < out.numeric.size(); ++i)
            out.keys.back().push_back(DumpValue(pieces[i], out.numeric[i]));
    }
    return !out.keys.empty();
}

// A Paradox secondary index dump, with the options of the index definition the table gives that file.
bool PrepareParadox(const fs::path& dumpPath, const fs::path& corpus, StoredIndex& out)
{
    std::ifstream in(dumpPath);
    std::string line;
    std::string indexFile;
    std::vector<char> types;
    while (std::getline(in, line) && line != "# --- records ---") {
        if (line.rfind("# table: ", 0) == 0)
            indexFile = line.substr(9);
        else if (line.rfind("#F ", 0) == 0) {
            const auto pieces = Split(line, '\t');
            // The type is the first character of the third column. A missing one becomes a
            // question mark, which the check below refuses if the field is part of the key.
            types.push_back(pieces.size() > 2 && !pieces[2].empty() ? pieces[2][0] : '?');
        }
    }
    const fs::path index = corpus / indexFile;
    out.dump = dumpPath.string();
    out.table = Companion(index, ".DB");
    if (out.table.empty())
        return false;
    Table t;
    t.SetTableName(out.table);
    try {
        t.Open();
    } catch (const std::exception&) {
        return false;
    }
    const IndexDef* def = nullptr;
    for (const auto& d : t.IndexDefs()) {
        // Only the file names are compared, without regard to case, because the table's definition
        // and the dump may spell the path differently.
        if (platform::EqualsIgnoreAsciiCase(fs::path(d.file).filename().string(), index.filename().string()))
            def = &d;
    }
    // An index with no fields has nothing to compare, and one with more fields than the dump has
    // columns would read past the end of types.
    if (!def || def->fields.empty() || def->fields.size() > types.size())
        return false;
    // This copy outlives the local table, which is gone when the function returns.
    out.def = *def;
    for (size_t i = 0; i < def->fields.size(); ++i) {
        const char type = types[i];
        // Decides for each key field whether its dump text is parsed as a number or kept as text.
        // One field of another kind drops the whole index, as comparing only part of a key would
        // not follow its stored order.
        if (type == 'A')
            out.numeric.push_back(false);
        else if (type == 'N' || type == '$' || type == 'S' || type == 'I' || type == '+')
            out.numeric.push_back(true);
        else
            return false; // a key kind the dump does not show as a plain value
    }
    return ReadParadoxIndex(dumpPath, out);
}

// The character tags of a dBASE index dump; each one is its own stored order.
std::vector<StoredIndex> ReadDbaseTags(const fs::path& dumpPath, const fs::path& corpus)
{
    std::vector<StoredIndex> tags;
    std::ifstream in(dumpPath);
    std::string line;
    std::string table;
    // Points at the tag that the following entry lines belong to, and is null while they are to be
    // passed over.
    StoredIndex* current = nullptr;
    while (std::getline(in, line)) {
        if (line.rfind("# index: ", 0) == 0) {
            table = Companion(corpus / line.substr(9), ".DBF");
        } else if (line.rfind("#TAG ", 0) == 0) {
            // Cleared first, so the entries of a tag that is skipped are not added to the tag
            // before it.
            current = nullptr;
            if (line.find("keytype=C") == std::string::npos || table.empty())
                continue;
            tags.push_back({});
            // Taken anew after each push_back, because growing the vector may move its elements
            // and leave an older pointer dangling.
            current = &tags.back();
            current->dump = dumpPath.string() + " " + Split(line, '\t')[0];
            current->table = table;
            current->def.descending = line.find("descending=yes") != std::string::npos;
            current->def.fields = {0};
            current->numeric = {false};
        } else if (current && !line.empty() && line[0] != '#') {
            const auto pieces = Split(line, '\t');
            // The key text is the second column; the record number in front of it plays no part in
            // this check.
            if (pieces.size() >= 2)
                current->keys.push_back({DumpValue(pieces[1], false)});
        }
    }
    return tags;
}

// Picks the dumps by the extension left after removing .TXT, compared in capitals. An index that
// cannot be prepared is dropped silently, and CheckStoredOrders skips when none remains to check.
std::vector<StoredIndex> StoredIndexes(const fs::path& corpus)
{
    std::vector<StoredIndex> all;
    for (const auto& entry : fs::recursive_directory_iterator(corpus / "expected")) {
        const std::string name = platform::UpperAscii(entry.path().filename().string());
        if (name.size() < 8 || name.substr(name.size() - 4) != ".TXT")
            continue;
        const std::string extension = fs::path(name.substr(0, name.size() - 4)).extension().string();
        // Paradox secondary indexes have three-character extensions that start with X, so .X06
        // passes and the primary index .PX does not. .XLS fits the pattern and is excluded by
        // name.
        if (extension.size() == 4 && extension[1] == 'X' && extension != ".XLS") {
            StoredIndex index;
            if (PrepareParadox(entry.path(), corpus, index))
                all.push_back(std::move(index));
        } else if (extension == ".MDX" || extension == ".NDX") {
            for (auto& tag : ReadDbaseTags(entry.path(), corpus))
                all.push_back(std::move(tag));
        }
    }
    return all;
}

// Runs over all stored indexes and checks those whose table has the given sort order and format.
void CheckStoredOrders(SortOrder order, const char* format)
{
    const fs::path corpus = test::CorpusDir();
    // GTEST_SKIP returns from this function only, so the calling tests must do nothing after the
    // call.
    if (corpus.empty())
        GTEST_SKIP() << "no corpus";
    int checked = 0;
    for (const StoredIndex& index : StoredIndexes(corpus)) {
        Table t;
        t.SetTableName(index.table);
        try {
            t.Open();
        } catch (const std::exception&) {
            continue;
        }
        // The sort order is known only once the table is open. With fewer than two keys there is
        // no pair to compare.
        if (t.Info().sortOrder != order || t.Info().format != format || index.keys.size() < 2)
            continue;
        SCOPED_TRACE(index.dump);
        // Built from both the table and the index definition, so the collation and the index's own
        // options take part in the comparison.
        const KeyComparator comparator(t.Info(), index.def);
        const size_t parts = index.numeric.size();
        std::vector<KeyPart> previous(parts);
        std::vector<KeyPart> current(parts);
        for (size_t p = 0; p < parts; ++p)
            comparator.Prepare(index.keys[0][p], previous[p]);
        for (size_t k = 1; k < index.keys.size(); ++k) {
            for (size_t p = 0; p < parts; ++p)
                comparator.Prepare(index.keys[k][p], current[p]);
            // Only a positive result is wrong: equal neighbours are allowed, since an index may
            // hold the same key for several records.
            if (comparator.CompareKeys(previous.data(), current.data(), parts) > 0) {
                std::string a;
                std::string b;
                for (size_t p = 0; p < parts; ++p) {
                    a += index.keys[k - 1][p].text + "|";
                    b += index.keys[k][p].text + "|";
                }
                ADD_FAILURE() << "stored as " << a << " before " << b;
                // One failure per index is enough; the first misplaced pair names the place.
                break;
            }
            // The key just checked becomes the left side of the next pair, so each key is prepared
            // once.
            std::swap(previous, current);
        }
        ++checked;
    }
    if (checked == 0)
        GTEST_SKIP() << "no stored index of this sort order in the corpus";
    ::testing::Test::RecordProperty("indexes", checked);
}

// Every tag of a .MDX and every .NDX of the corpus, chosen in the engine and walked in its order, against the
// order the file stores (its leaf entries in key order, as the independent dump lists them). Records marked
// deleted are not in the engine's order; equal keys may be stored in any order, the engine keeps them in
// record order.
struct StoredTag
{
    std::string dump;
    std::string name; // the tag's name; empty for an .NDX (the index named after its file)
    std::string expression;
    std::vector<std::pair<uint32_t, std::string>> entries; // record number (1-based, physical) and key text
};

// Splits a dump into its tags, where each header line opens a new tag and the entry lines after it
// go to the last one opened. Unlike ReadDbaseTags it keeps the record numbers and takes tags of
// every key type.
std::vector<StoredTag> ReadStoredTags(const fs::path& dumpPath)
{
    std::vector<StoredTag> tags;
    std::ifstream in(dumpPath);
    std::string line;
    while (std::getline(in, line)) {
        if (line.rfind("#TAG ", 0) == 0 || line.rfind("#NDX ", 0) == 0) {
            StoredTag tag;
            tag.dump = dumpPath.string();
            // A #TAG line separates its parts by tabs and a #NDX line by spaces; the second
            // character of the line tells them apart.
            const auto pieces = Split(line.substr(5), line[1] == 'T' ? '\t' : ' ');
            if (line[1] == 'T')
                tag.name = pieces[0];
            for (const auto& piece : pieces) {
                if (piece.rfind("expr=", 0) == 0)
                    tag.expression = piece.substr(5);
            }
            tags.push_back(tag);
        } else if (!tags.empty() && !line.empty() && line[0] != '#') {
            const auto pieces = Split(line, '\t');
            // The first column must be a number, as stoul throws otherwise.
            if (pieces.size() >= 2)
                tags.back().entries.emplace_back(static_cast<uint32_t>(std::stoul(pieces[0])), pieces[1]);
        }
    }
    return tags;
}

// The physical numbers (1-based) of the records not marked deleted, read from the table's own bytes.
std::vector<uint32_t> LiveRecords(const std::string& table)
{
    std::ifstream in(table, std::ios::binary);
    const std::string bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    std::vector<uint32_t> live;
    // The fields read below end at byte 11, so a shorter or unreadable file gives an empty list.
    if (bytes.size() < 12)
        return live;
    // Reads n bytes, at most four, as a little-endian number by starting at the highest one: the
    // bytes 41 01 in hex give 0x0141, that is 321. The caller has to make sure that they exist.
    auto u = [&](size_t at, int n) {
        uint32_t v = 0;
        for (int i = n - 1; i >= 0; --i)
            v = v << 8 | static_cast<unsigned char>(bytes[at + static_cast<size_t>(i)]);
        return v;
    };
    const uint32_t count = u(4, 4);
    const uint32_t header = u(8, 2);
    const uint32_t length = u(10, 2);
    // A record length of zero would put every record at the same offset, so nothing is read then.
    for (uint32_t r = 0; r < count && length > 0; ++r) {
        // With a header of 97 bytes and records of 50, the record at r = 2 starts at 197. The
        // check after it ends the loop when the header counts more records than the file holds.
        const size_t at = header + static_cast<size_t>(r) * length;
        if (at >= bytes.size())
            break;
        // The first byte of a dBASE record is its deletion mark, an asterisk when deleted. Numbers
        // are added in ascending order, which the binary search and the position lookup in the
        // test both need.
        if (bytes[at] != '*')
            live.push_back(r + 1);
    }
    return live;
}

// Whether an expression uses no function beyond those the engine computes.
bool UsesOnlyComputedFunctions(const std::string& expression)
{
    // Has to be kept in step with the functions the engine computes: a name listed here turns a
    // refusal of an index that uses it into a test failure.
    static const char* const kKnown[] = {"UPPER", "TRIM",   "RTRIM", "LTRIM", "STR",
                                         "DTOS",  "SUBSTR", "LEFT",  "RIGHT"};
    std::string word;
    for (size_t i = 0; i <= expression.size(); ++i) {
        const char c = i < expression.size() ? expression[i] : ' ';
        if (std::isalnum(static_cast<unsigned char>(c)) || c == '_') {
            word.push_back(c);
            continue;
        }
        // The word collected right before an opening parenthesis is a function name.
        // UPPER(NAME)+DTOS(D) passes, while SOUNDEX(NAME) fails at its first parenthesis; field
        // names are dropped at the next other character.
        if (c == '(' && std::none_of(std::begin(kKnown), std::end(kKnown), [&](const char* known) {
                return platform::EqualsIgnoreAsciiCase(word, known);
            }))
            return false;
        word.clear();
    }
    return true;
}

// Each index ends in one of two ways. Either the engine orders by it and the walk must give
// exactly the stored records, or it refuses, which is accepted only if the expression uses a
// function it does not compute.
TEST(TableCollationCorpus, DbaseTagOrdersAgreeWithTheStoredOrder)
{
    const fs::path corpus = test::CorpusDir();
    if (corpus.empty())
        GTEST_SKIP() << "no corpus";
    int ordered = 0;
    int refused = 0;
    for (const auto& entry : fs::recursive_directory_iterator(corpus / "expected" / "dbase")) {
        const std::string name = platform::UpperAscii(entry.path().filename().string());
        if (!name.ends_with(".MDX.TXT") && !name.ends_with(".NDX.TXT"))
            continue;
        // The dumps mirror the corpus tree under expected and add .txt to the index file's name,
        // so expected/dbase/A.MDX.txt leads to dbase/A.MDX.
        const fs::path indexFile =
            corpus / fs::relative(entry.path(), corpus / "expected").replace_extension("");
        const std::string table = Companion(indexFile, ".DBF");
        if (table.empty())
            continue;
        const std::vector<uint32_t> live = LiveRecords(table);
        for (StoredTag& tag : ReadStoredTags(entry.path())) {
            SCOPED_TRACE(tag.dump + " " + tag.name + " " + tag.expression);
            Table t;
            t.SetTableName(table);
            // Not guarded, unlike in CheckStoredOrders: a table that does not open here makes the
            // test fail.
            t.Open();
            std::string indexName = tag.name;
            // An .NDX dump gives no tag name, so the name comes from the table's index definition
            // that refers to the same file.
            if (indexName.empty()) {
                for (const auto& def : t.IndexDefs()) {
                    if (platform::EqualsIgnoreAsciiCase(fs::path(def.file).filename().string(),
                                                        indexFile.filename().string()))
                        indexName = def.name;
                }
            }
            ASSERT_FALSE(indexName.empty());
            try {
                t.SetIndexName(indexName);
            } catch (const EngineError& e) {
                ++refused;
                if (UsesOnlyComputedFunctions(tag.expression))
                    ADD_FAILURE() << "refused: " << e.what();
                continue;
            }
            // The stored order without deleted records, equal keys in record order.
            std::vector<std::pair<uint32_t, std::string>> stored;
            for (const auto& e : tag.entries) {
                if (std::binary_search(live.begin(), live.end(), e.first))
                    stored.push_back(e);
            }
            // Sorts only within runs of equal key text, where the pairs then differ by record
            // number alone; the runs keep their stored order. Entries 7 A, 3 A, 5 B become 3, 7,
            // 5.
            for (size_t begin = 0; begin < stored.size();) {
                size_t end = begin + 1;
                while (end < stored.size() && stored[end].second == stored[begin].second)
                    ++end;
                std::sort(stored.begin() + static_cast<std::ptrdiff_t>(begin),
                          stored.begin() + static_cast<std::ptrdiff_t>(end));
                begin = end;
            }
            std::vector<uint32_t> expected;
            for (const auto& e : stored)
                expected.push_back(e.first);
            std::vector<uint32_t> walked;
            for (t.First(); !t.Eof(); t.Next()) {
                // The engine numbers the records without the deleted ones, from 0, so the number
                // is a position in live: with live records 1, 3 and 4, number 1 is physical record
                // 3. A negative number becomes huge in the cast and fails the check.
                const int64_t natural = t.RecordNumber();
                ASSERT_LT(static_cast<size_t>(natural), live.size());
                walked.push_back(live[static_cast<size_t>(natural)]);
            }
            // Comparing the whole lists also finds records that the walk leaves out or visits
            // twice.
            EXPECT_EQ(walked, expected);
            ++ordered;
        }
    }
    if (ordered + refused == 0)
        GTEST_SKIP() << "no dBASE index file in the corpus";
    std::cout << "dBASE tags and .NDX files: " << ordered << " ordered, " << refused << " refused\n";
    ::testing::Test::RecordProperty("ordered", ordered);
    ::testing::Test::RecordProperty("refused", refused);
    // Refusals alone do not pass: at least one index must really have been walked.
    EXPECT_GT(ordered, 0);
}

// This test and the three after it differ only in sort order and format; a combination that the
// corpus does not contain is skipped, not failed.
TEST(TableCollationCorpus, ParadoxBinaryOrderAgreesWithStoredIndexes)
{
    CheckStoredOrders(SortOrder::Binary, "Paradox");
}

TEST(TableCollationCorpus, ParadoxInternationalOrderAgreesWithStoredIndexes)
{
    CheckStoredOrders(SortOrder::International, "Paradox");
}

TEST(TableCollationCorpus, DbaseBinaryOrderAgreesWithStoredIndexes)
{
    CheckStoredOrders(SortOrder::Binary, "dBASE");
}

TEST(TableCollationCorpus, DbaseInternationalOrderAgreesWithStoredIndexes)
{
    CheckStoredOrders(SortOrder::International, "dBASE");
}

} // namespace
} // namespace tabwell::data
