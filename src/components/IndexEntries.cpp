/*
 * Builds the entries of an index chooser from a table's index names and decides when the chooser
 * is enabled, emptied or passes a key on. ReadIndexEntries gathers the names from the table and
 * BuildIndexEntries sorts, filters and selects without touching a table. EntriesChanged then
 * compares the result with what is shown.
 */
#include "components/IndexEntries.h"

#include "data/Field.h"
#include "data/Table.h"
#include "platform/Strings.h"

#include <algorithm>

namespace tabwell::components {

void RemoveFieldNamedIndexes(std::vector<std::string>& names, const std::vector<std::string>& fieldNames)
{
    if (names.size() <= 1)
        return;
    std::vector<std::string> upperFields;
    upperFields.reserve(fieldNames.size());
    for (const std::string& f : fieldNames)
        upperFields.push_back(platform::UpperAscii(f));
    size_t i = 0;
    while (i < names.size()) {
        const std::string upper = platform::UpperAscii(names[i]);
        // After an erase the next name has moved to position i, so i advances only when a name is
        // kept.
        if (std::find(upperFields.begin(), upperFields.end(), upper) != upperFields.end())
            names.erase(names.begin() + static_cast<std::ptrdiff_t>(i));
        else
            ++i;
    }
}

std::string PrimaryKeyEntry(const std::vector<std::string>& keyFieldNames)
{
    std::string entry = "# ";
    for (size_t i = 0; i < keyFieldNames.size(); ++i) {
        if (i > 0)
            entry += "/";
        entry += keyFieldNames[i];
    }
    return entry;
}

void SortIndexNames(std::vector<std::string>& names)
{
    std::stable_sort(names.begin(), names.end(), [](const std::string& a, const std::string& b) {
        return platform::UpperAscii(a) < platform::UpperAscii(b);
    });
}

IndexEntries BuildIndexEntries(std::vector<std::string> indexNames,
                               const std::vector<std::string>& fieldNames, const std::string& activeIndexName,
                               const std::vector<std::string>& keyFieldNames)
{
    SortIndexNames(indexNames);
    RemoveFieldNamedIndexes(indexNames, fieldNames);
    // With the names ORT, BYNAME and byDate, a field ORT and BYNAME active, the list becomes
    // byDate, BYNAME and the selected position is 1. The active name is compared with exact case;
    // if it was dropped or is not found, position 0 stays selected.
    IndexEntries out;
    for (size_t i = 0; i < indexNames.size(); ++i) {
        if (indexNames[i] == activeIndexName)
            out.selected = static_cast<int>(i);
    }
    out.entries = std::move(indexNames);
    // The names are already in this order and the sort is stable, so the position found above
    // still fits.
    SortIndexNames(out.entries);
    // No index name means the primary order: the whole list gives way to one entry, such as "#
    // NR/POS" for the key fields NR and POS.
    if (activeIndexName.empty())
        out.entries = {PrimaryKeyEntry(keyFieldNames)};
    return out;
}

IndexEntries ReadIndexEntries(data::Table& table)
{
    std::vector<std::string> names;
    table.GetIndexNames(names);
    std::vector<std::string> fields;
    fields.reserve(static_cast<size_t>(table.FieldCount()));
    for (int i = 0; i < table.FieldCount(); ++i)
        fields.push_back(table.Fields(i).FieldName());
    std::vector<std::string> keyFields;
    for (int i = 0; i < table.IndexFieldCount(); ++i)
        keyFields.push_back(table.IndexField(i).FieldName());
    return BuildIndexEntries(std::move(names), fields, table.IndexName(), keyFields);
}

bool EntriesChanged(const std::vector<std::string>& shown, int shownSelected, const IndexEntries& built)
{
    return shown.size() != built.entries.size() || shownSelected != built.selected || shown != built.entries;
}

bool ChooserEnabled(bool requested, const ChooserSituation& s)
{
    bool enabled = requested;
    // Without a table nothing here overrules the requested flag; the other members count only when
    // there is one.
    if (s.hasTable && (!s.tableOpen || s.indexNameEmpty || s.entryCount <= 1))
        enabled = false;
    return enabled;
}

bool ChooserEmpties(bool enabled, const ChooserSituation& s)
{
    return !enabled && !s.hasTable;
}

bool IsHandOverKey(int functionKey, KeyModifiers m)
{
    if (m.control || m.alt || m.meta)
        return false;
    if (m.shift)
        return functionKey == 3;
    return functionKey == 2 || functionKey == 3 || functionKey == 4 || functionKey == 9;
}

} // namespace tabwell::components
