#pragma once

#include <string>
#include <vector>

namespace tabwell::data {
class Table;
}

namespace tabwell::components {

// Drops the index names that equal a field name (a to z compared without case, accented letters as they
// are); a list of one name or none stays as it is.
void RemoveFieldNamedIndexes(std::vector<std::string>& names, const std::vector<std::string>& fieldNames);

// The entry that stands for the primary order: "# " and the key fields joined by "/".
std::string PrimaryKeyEntry(const std::vector<std::string>& keyFieldNames);

// Index names in the order of a sorted string list that compares without case (a to z).
void SortIndexNames(std::vector<std::string>& names);

// The chooser's entries for a table and the position to select.
struct IndexEntries
{
    std::vector<std::string> entries;
    int selected = 0;
    bool operator==(const IndexEntries&) const = default;
};
IndexEntries BuildIndexEntries(std::vector<std::string> indexNames,
                               const std::vector<std::string>& fieldNames, const std::string& activeIndexName,
                               const std::vector<std::string>& keyFieldNames);
// The same, read from an open table.
IndexEntries ReadIndexEntries(data::Table& table);

// Whether the entries the chooser shows (and its selected position) differ from the ones built.
bool EntriesChanged(const std::vector<std::string>& shown, int shownSelected, const IndexEntries& built);

// What decides the chooser's enabled look (its state update): the flag asked for, turned off when the
// table is closed, on its primary order, or when at most one entry is left.
struct ChooserSituation
{
    bool hasTable = false;
    bool tableOpen = false;
    bool indexNameEmpty = true;
    int entryCount = 0;
};
bool ChooserEnabled(bool requested, const ChooserSituation& situation);
// Whether the chooser without a table empties itself after the update.
bool ChooserEmpties(bool enabled, const ChooserSituation& situation);

// A key the chooser hands to the table's form: F2, F3, F4 and F9 without modifiers, Shift+F3.
// functionKey is the number of a function key (1 for F1, ...), 0 for any other key.
struct KeyModifiers
{
    bool shift = false;
    bool control = false;
    bool alt = false;
    bool meta = false;
};
bool IsHandOverKey(int functionKey, KeyModifiers modifiers);

} // namespace tabwell::components
