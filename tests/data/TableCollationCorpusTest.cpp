/*
 * Checks the engine's key comparison against index files that other programs sorted. The text
 * dumps under the corpus are parsed into StoredIndex values, which pair the keys in stored order
 * with the table and the index options. Each test then picks one sort order and one table format,
 * opens the tables the indexes belong to, and compares every key with the one before it, up to the
 * first pair out of order. Dumps that cannot be used are passed over, and a test that finds
 * nothing to compare is skipped instead of passing.
 */
#include "data/KeyComparator.h"
#include "data/Table.h"
#include "platform/MappedFile.h"
#include "platform/Strings.h"
#include "support/TestPaths.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

namespace tabwell::data {
namespace {

namespace fs = std::filesystem;

// The index files of the corpus store their entries in key order, as the programs that wrote them sorted
// them; the reference dumps list the entries in that stored order. Consecutive entries must never compare
// as descending under the engine's comparison for the table's sort order.

std::vector<std::string> Split(const std::string &line, char separator)
{
    std::vector<std::string> pieces;
    std::string piece;
    std::istringstream in(line);
    while (std::getline(in, piece, separator))
        pieces.push_back(piece);
    // getline yields no last piece after a closing separator, so the empty value there is added by
    // hand: "a" and a tab give "a" and "". An empty line gives no pieces.
    if (!line.empty() && line.back() == separator)
        pieces.emplace_back();
    return pieces;
}

// The dumps escape backslash, tab and line breaks, and write \N for an empty value.
Value DumpValue(const std::string &text, bool number)
{
    Value v;
    // The marker is tested before unescaping. A real text of backslash and N is dumped with its
    // backslash doubled, so it does not match here.
    if (text == "\\N")
        return v;
    std::string plain;
    for (size_t i = 0; i < text.size(); ++i) {
        // A backslash at the very end has nothing to escape and is kept as it is.
        if (text[i] == '\\' && i + 1 < text.size()) {
            const char c = text[++i];
            plain.push_back(c == 't' ? '\t' : (c == 'n' ? '\n' : (c == 'r' ? '\r' : c)));
        } else {
            plain.push_back(text[i]);
        }
    }
    if (number) {
        // Every numeric key becomes a Float, integers included, so one path serves all the number
        // types of a dump.
        v.type = ValueType::Float;
        v.real = std::stod(plain);
    } else {
        v.type = ValueType::String;
        v.text = plain;
    }
    return v;
}

// One index as its file stores it. The length of numeric is the number of key parts that get
// compared, and each entry of keys holds that many values.
struct StoredIndex
{
    std::string dump;  // for messages
    std::string table; // the table file it belongs to
    IndexDef def;      // descending and case options; fields only count
    std::vector<bool> numeric;
    std::vector<std::vector<Value>> keys; // in stored order
};

// Finds the file beside the index that shares its name but has the given extension. Callers take
// an empty result to mean that there is none.
std::string Companion(const fs::path &index, const std::string &extension)
{
    return platform::MappedFile::FindCompanion(index.string(), extension);
}

// The records of a Paradox index dump: the key fields, then the primary key, then the block number.
bool ReadParadoxIndex(const fs::path &dumpPath, StoredIndex &out)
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
        // Only the leading key fields are used and the pieces after them are ignored. A line with
        // fewer pieces than key fields rejects the whole dump.
        if (pieces.size() < out.numeric.size())
            return false;
        out.keys.push_back({});
        for (size_t i = 0; i < out.numeric.size(); ++i)
            out.keys.back().push_back(DumpValue(pieces[i], out.numeric[i]));
    }
    return !out.keys.empty();
}

// A Paradox secondary index dump, with the options of the index definition the table gives that file.
bool PrepareParadox(const fs::path &dumpPath, const fs::path &corpus, StoredIndex &out)
{
    std::ifstream in(dumpPath);
    std::string line;
    std::string indexFile;
    std::vector<char> types;
    // The header ends at the records marker. It gives the index file's name and one type letter
    // for each field; the loop that fills numeric relies on the key fields coming first, in index
    // order.
    while (std::getline(in, line) && line != "# --- records ---") {
        if (line.rfind("# table: ", 0) == 0)
            indexFile = line.substr(9);
        else if (line.rfind("#F ", 0) == 0) {
            const auto pieces = Split(line, '\t');
            // A missing type still takes a place as '?', so the later letters stay aligned with
            // their fields. A key field marked so is refused below.
            types.push_back(pieces.size() > 2 && !pieces[2].empty() ? pieces[2][0] : '?');
        }
    }
    const fs::path index = corpus / indexFile;
    out.dump = dumpPath.string();
    out.table = Companion(index, ".DB");
    if (out.table.empty())
        return false;
    // The options come from the table's own definition of the index, so the table must open here;
    // if it does not, the dump is left out.
    Table t;
    t.SetTableName(out.table);
    try {
        t.Open();
    } catch (const std::exception &) {
        return false;
    }
    const IndexDef *def = nullptr;
    for (const auto &d : t.IndexDefs()) {
        // The definition and the dump may spell the file name in different case, so the match
        // ignores ASCII case.
        if (platform::EqualsIgnoreAsciiCase(fs::path(d.file).filename().string(), index.filename().string()))
            def = &d;
    }
    if (!def || def->fields.empty() || def->fields.size() > types.size())
        return false;
    // Copied, because the table and the pointer to its definition end with this function.
    out.def = *def;
    for (size_t i = 0; i < def->fields.size(); ++i) {
        const char type = types[i];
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
std::vector<StoredIndex> ReadDbaseTags(const fs::path &dumpPath, const fs::path &corpus)
{
    std::vector<StoredIndex> tags;
    std::ifstream in(dumpPath);
    std::string line;
    std::string table;
    // Points into tags, whose elements may move when it grows, so it is set anew after each
    // push_back.
    StoredIndex *current = nullptr;
    while (std::getline(in, line)) {
        if (line.rfind("# index: ", 0) == 0) {
            table = Companion(corpus / line.substr(9), ".DBF");
        } else if (line.rfind("#TAG ", 0) == 0) {
            // Cleared first, so that the entries of a tag passed over are not added to the tag
            // before it.
            current = nullptr;
            if (line.find("keytype=C") == std::string::npos || table.empty())
                continue;
            tags.push_back({});
            current = &tags.back();
            current->dump = dumpPath.string() + " " + Split(line, '\t')[0];
            current->table = table;
            current->def.descending = line.find("descending=yes") != std::string::npos;
            // One key part; the comparison needs the count of fields, not which field it is.
            current->def.fields = {0};
            current->numeric = {false};
        } else if (current && !line.empty() && line[0] != '#') {
            const auto pieces = Split(line, '\t');
            if (pieces.size() >= 2)
                current->keys.push_back({DumpValue(pieces[1], false)});
        }
    }
    return tags;
}

std::vector<StoredIndex> StoredIndexes(const fs::path &corpus)
{
    std::vector<StoredIndex> all;
    for (const auto &entry : fs::recursive_directory_iterator(corpus / "expected")) {
        const std::string name = platform::UpperAscii(entry.path().filename().string());
        if (name.size() < 8 || name.substr(name.size() - 4) != ".TXT")
            continue;
        // Removing ".TXT" leaves the index file's own name: KEYED.X02.TXT gives the extension
        // ".X02". Four characters starting with ".X" mean a Paradox secondary index, except
        // ".XLS".
        const std::string extension = fs::path(name.substr(0, name.size() - 4)).extension().string();
        if (extension.size() == 4 && extension[1] == 'X' && extension != ".XLS") {
            StoredIndex index;
            if (PrepareParadox(entry.path(), corpus, index))
                all.push_back(std::move(index));
        } else if (extension == ".MDX" || extension == ".NDX") {
            for (auto &tag : ReadDbaseTags(entry.path(), corpus))
                all.push_back(std::move(tag));
        }
    }
    return all;
}

void CheckStoredOrders(SortOrder order, const char *format)
{
    const fs::path corpus = test::CorpusDir();
    if (corpus.empty())
        GTEST_SKIP() << "no corpus";
    int checked = 0;
    for (const StoredIndex &index : StoredIndexes(corpus)) {
        Table t;
        t.SetTableName(index.table);
        try {
            t.Open();
        } catch (const std::exception &) {
            continue;
        }
        // Fewer than two keys leave no neighbours to compare, so such an index does not count as
        // checked.
        if (t.Info().sortOrder != order || t.Info().format != format || index.keys.size() < 2)
            continue;
        SCOPED_TRACE(index.dump);
        const KeyComparator comparator(t.Info(), index.def);
        const size_t parts = index.numeric.size();
        std::vector<KeyPart> previous(parts);
        std::vector<KeyPart> current(parts);
        for (size_t p = 0; p < parts; ++p)
            comparator.Prepare(index.keys[0][p], previous[p]);
        for (size_t k = 1; k < index.keys.size(); ++k) {
            for (size_t p = 0; p < parts; ++p)
                comparator.Prepare(index.keys[k][p], current[p]);
            // Equal neighbours are allowed, since an index may hold the same key repeatedly. The
            // comparator has the index's descending option, so a positive result means a wrong
            // order in either direction.
            if (comparator.CompareKeys(previous.data(), current.data(), parts) > 0) {
                std::string a;
                std::string b;
                for (size_t p = 0; p < parts; ++p) {
                    a += index.keys[k - 1][p].text + "|";
                    b += index.keys[k][p].text + "|";
                }
                ADD_FAILURE() << "stored as " << a << " before " << b;
                // One failure for each index is enough; the next index is still checked.
                break;
            }
            // The current key becomes the previous one without being prepared again; the old parts
            // are overwritten in the next round.
            std::swap(previous, current);
        }
        ++checked;
    }
    if (checked == 0)
        GTEST_SKIP() << "no stored index of this sort order in the corpus";
    ::testing::Test::RecordProperty("indexes", checked);
}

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
