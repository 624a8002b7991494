/*
 * Lists the secondary index files in a table's folder and turns the contents of one into an
 * IndexDef. Both folder searches compare upper-cased names and leave the extension test to
 * IsSecondaryIndexExtension; one collects full paths, the other keeps a single file name.
 * ReadSecondaryIndex works on bytes already at hand and needs the header and fields of the table
 * the index belongs to. Its checks come before its first write to the index, so a refused file
 * leaves the caller's IndexDef as it was.
 */
#include "data/paradox/ParadoxIndexFile.h"

#include "data/paradox/ParadoxMessages.h"
#include "platform/CodePage.h"
#include "platform/Strings.h"

#include <algorithm>
#include <cctype>
#include <filesystem>

namespace tabwell::data::paradox {

namespace fs = std::filesystem;

namespace {

bool IsHexDigit(char c)
{
    // The cast matters for names with bytes above 0x7F: where char is signed they would reach
    // isxdigit as negative values, which is undefined.
    return std::isxdigit(static_cast<unsigned char>(c)) != 0;
}

// The folder the table lies in.
fs::path FolderOf(const fs::path& table)
{
    // A bare "ORDERS.DB" has an empty parent path, which cannot be listed, so the current folder
    // stands in.
    return table.has_parent_path() ? table.parent_path() : fs::path(".");
}

} // namespace

bool IsSecondaryIndexExtension(const std::string& upperExtension, bool withTrees)
{
    // The length test comes first because the lines below index up to position 3.
    if (upperExtension.size() != 4 || upperExtension[0] != '.')
        return false;
    if (upperExtension[1] != 'X' && !(withTrees && upperExtension[1] == 'Y'))
        return false;
    // G is no hexadecimal digit, so the two forms cannot be confused: ".XG0" is taken here, ".X0A"
    // below, and ".X0G" is refused.
    if (upperExtension[2] == 'G')
        return IsHexDigit(upperExtension[3]);
    return IsHexDigit(upperExtension[2]) && IsHexDigit(upperExtension[3]);
}

std::vector<std::string> FindIndexFiles(const std::string& tablePath)
{
    const fs::path table(tablePath);
    const std::string stem = platform::UpperAscii(table.stem().string());
    std::vector<std::string> found;
    std::error_code ec;
    // With the error code a folder that cannot be listed ends the loop instead of throwing; what
    // was found so far is returned.
    for (fs::directory_iterator it(FolderOf(table), ec), end; !ec && it != end; it.increment(ec)) {
        const fs::path& p = it->path();
        if (platform::UpperAscii(p.stem().string()) != stem)
            continue;
        if (!IsSecondaryIndexExtension(platform::UpperAscii(p.extension().string())))
            continue;
        // Kept apart from ec, so that a failed type query skips this entry and not the rest of the
        // folder.
        std::error_code typeError;
        if (it->is_regular_file(typeError))
            found.push_back(p.string());
    }
    std::sort(found.begin(), found.end(), [](const std::string& a, const std::string& b) {
        const std::string ea = platform::UpperAscii(fs::path(a).extension().string());
        const std::string eb = platform::UpperAscii(fs::path(b).extension().string());
        const bool ga = ea[2] == 'G';
        const bool gb = eb[2] == 'G';
        if (ga != gb)
            return gb;
        // Upper-case digits of fixed width sort as their numbers do: ".X09", ".X0A", ".X10".
        return ea < eb;
    });
    return found;
}

std::string FirstIndexFile(const std::string& tablePath)
{
    const fs::path table(tablePath);
    const std::string stem = platform::UpperAscii(table.stem().string());
    std::error_code ec;
    std::string found;
    for (fs::directory_iterator it(FolderOf(table), ec), end; !ec && it != end; it.increment(ec)) {
        const std::string name = it->path().filename().string();
        const std::string upper = platform::UpperAscii(name);
        // The exact length leaves four characters for the extension: for "ORDERS", "orders.x01"
        // has the 10 needed, "ORDERS2.X01" has 11.
        if (upper.size() != stem.size() + 4 || upper.compare(0, stem.size(), stem) != 0)
            continue;
        // Folder order is unspecified, so the smallest name is kept; names compare in their stored
        // spelling, case included.
        if (IsSecondaryIndexExtension(upper.substr(stem.size()), true) && (found.empty() || name < found))
            found = name;
    }
    return found;
}

void ReadSecondaryIndex(const ByteView& file, const ParadoxHeader& table, bool keyed,
                        const std::vector<FieldDef>& fields, const platform::CodePage& codePage,
                        IndexDef& index)
{
    const auto n = static_cast<int>(fields.size());
    const ParadoxHeader x = ParseParadoxHeader(file);
    const bool single = x.fileType == 3 || x.fileType == 5;
    const bool composite = x.fileType == 6 || x.fileType == 8;
    if (!single && !composite)
        file.Fail(0x04, messages::NotAnIndexTable(x.fileType));

    std::vector<int> keyFields;
    bool descending = (x.indexFlags & 0x10) != 0;
    if (!x.fieldNumbers.empty()) {
        // The key of an index table ends in the primary key of a keyed table, or in the record
        // position ("Tup No", "Blk Num") of an unkeyed one; non-maintained indexes of keyed tables
        // use the record position as well.
        bool positional = !keyed;
        for (const auto& d : x.fields)
            positional = positional || d.rawName == "Tup No";
        // With 3 key fields in the index and 1 in the table's primary key, m is 2; if the record
        // position ends the key, m is 1.
        const int tail = positional ? 2 : table.primaryKeyFields;
        const int m = x.primaryKeyFields - tail;
        // The upper bound keeps the loop below inside fieldNumbers.
        if (m < 1 || static_cast<size_t>(m) > x.fieldNumbers.size())
            file.Fail(0x23, messages::IndexKeyFieldsMismatch(x.primaryKeyFields));
        for (int i = 0; i < m; ++i) {
            const uint16_t entry = x.fieldNumbers[static_cast<size_t>(i)];
            if (entry & 0x8000)
                descending = true;
            // The low byte counts fields from 1: entry 0x8002 gives index 1 and makes the whole
            // index descending.
            keyFields.push_back((entry & 0x00FF) - 1);
        }
    } else {
        // A stored field number of 0 becomes -1 here and is caught by the range check that
        // follows.
        keyFields.push_back(x.indexFieldNumber - 1);
    }
    for (int f : keyFields) {
        if (f < 0 || f >= n)
            file.Fail(0x15, messages::IndexFieldOutside(f + 1, fields.size()));
    }
    if (single && keyFields.size() != 1)
        file.Fail(0x04, messages::SingleFieldIndexOverMany(keyFields.size()));

    index.fields = keyFields;
    for (size_t i = 0; i < keyFields.size(); ++i) {
        if (i > 0)
            index.fieldNames += ';';
        // Names are appended, as in "Name;City", so the caller must pass an index whose fieldNames
        // is empty.
        index.fieldNames += fields[static_cast<size_t>(keyFields[i])].name;
    }
    // A single-field case-sensitive index carries no name of its own: it is known by its field.
    if (composite && !x.indexName.empty())
        index.name = codePage.ToUtf8(x.indexName);
    else if (keyFields.size() == 1)
        index.name = fields[static_cast<size_t>(keyFields[0])].name;
    index.descending = descending;
    index.caseInsensitive = composite && (x.indexFlags & 0x01) != 0;
    index.unique = (x.indexFlags & 0x20) != 0;
}

} // namespace tabwell::data::paradox
