// The index chooser's entry list, its enabled look and the keys it hands to the table's form.
#include "components/IndexEntries.h"

#include <gtest/gtest.h>

using namespace tabwell::components;
using Names = std::vector<std::string>;

namespace {

// Names are removed in place and the others keep their order. A list of one is left alone, but
// that is judged by the list as it comes in: {"NAME", "CITY"} loses both and does not stop when
// one is left.
TEST(RemoveFieldNamedIndexes, DropsIndexesNamedLikeAField)
{
    const struct
    {
        Names names;
        Names fields;
        Names want;
    } cases[] = {
        {{"BYNAME", "CITY", "NAME"}, {"NAME", "CITY"}, {"BYNAME"}},
        {{"NAME"}, {"NAME", "CITY"}, {"NAME"}}, // the only index stays
        {{}, {"NAME"}, {}},
        {{"Name", "Other"}, {"NAME"}, {"Other"}},
        {{"Grösse", "Other"}, {"GRÖSSE"}, {"Grösse", "Other"}}, // only a to z change case
        {{"grösse", "Other"}, {"GRöSSE"}, {"Other"}},
        {{"NAME", "CITY"}, {"NAME", "CITY"}, {}}, // two indexes, both named like fields: none left
        {{"A", "A", "B"}, {"A"}, {"B"}},          // the same position is looked at again after a removal
    };
    for (const auto& c : cases) {
        // The function edits the list it is given, so it works on a copy of the const case.
        Names names = c.names;
        RemoveFieldNamedIndexes(names, c.fields);
        EXPECT_EQ(names, c.want);
    }
}

// A named active index gives the indexes not named like a field, sorted without regard to case,
// with the active one selected. An empty active name means primary order, which gives a single
// entry: "# " and the key fields joined by "/".
TEST(BuildIndexEntries, EntriesAndSelection)
{
    const struct
    {
        const char* what;
        Names indexes;
        Names fields;
        std::string active;
        Names keyFields;
        Names want;
        // The position counts in the sorted list: "gamma" comes first in the input but is entry 2
        // after "alpha" and "Beta". When the active index has been removed, entry 0 is selected.
        int selected;
    } cases[] = {
        {"case-insensitive order",
         {"gamma", "alpha", "Beta"},
         {"X"},
         "gamma",
         {"X"},
         {"alpha", "Beta", "gamma"},
         2},
        {"primary order with two key fields",
         {"ByDate"},
         {"KUNDE", "DATUM"},
         "",
         {"KUNDE", "DATUM"},
         {"# KUNDE/DATUM"},
         0},
        {"primary order without key fields", {}, {"A"}, "", {}, {"# "}, 0},
        {"field-named indexes left out",
         {"NAME", "CITY", "BYNAME"},
         {"NAME", "CITY"},
         "BYNAME",
         {"NAME"},
         {"BYNAME"},
         0},
        {"active index among the removed ones",
         {"NAME", "BYNAME"},
         {"NAME"},
         "NAME",
         {"NAME"},
         {"BYNAME"},
         0},
        {"active name compared with case", {"abc", "ABD"}, {"X"}, "ABC", {"X"}, {"abc", "ABD"}, 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        const IndexEntries built = BuildIndexEntries(c.indexes, c.fields, c.active, c.keyFields);
        EXPECT_EQ(built.entries, c.want);
        EXPECT_EQ(built.selected, c.selected);
    }
}

TEST(EntriesChanged, ComparesCountSelectionAndTexts)
{
    // Each check below changes one thing against this: the selection, the count, or the case of
    // one text. The last is an empty list with no selection, as before a first fill.
    const IndexEntries built{{"alpha", "Beta"}, 1};
    EXPECT_FALSE(EntriesChanged({"alpha", "Beta"}, 1, built));
    EXPECT_TRUE(EntriesChanged({"alpha", "Beta"}, 0, built));
    EXPECT_TRUE(EntriesChanged({"alpha"}, 1, built));
    EXPECT_TRUE(EntriesChanged({"alpha", "BETA"}, 1, built));
    EXPECT_TRUE(EntriesChanged({}, -1, IndexEntries{{"# "}, 0}));
}

TEST(ChooserEnabled, TheStatesOfTheChooser)
{
    const struct
    {
        const char* what;
        bool requested;
        // The four values are: a table is set, it is open, it is in primary order, and the number
        // of entries.
        ChooserSituation situation;
        bool enabled;
        bool empties;
    } cases[] = {
        {"no table", true, {false, false, true, 0}, true, false},
        {"no table, asked off", false, {false, false, true, 0}, false, true},
        {"table closed", true, {true, false, false, 0}, false, false},
        {"primary order", true, {true, true, true, 1}, false, false},
        {"named index, several entries", true, {true, true, false, 3}, true, false},
        {"named index, asked off (editing)", false, {true, true, false, 3}, false, false},
        {"only one entry left", true, {true, true, false, 1}, false, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        const bool enabled = ChooserEnabled(c.requested, c.situation);
        EXPECT_EQ(enabled, c.enabled);
        // This takes the answer of ChooserEnabled, not the request. In these cases the chooser is
        // emptied only when it is off and no table is set.
        EXPECT_EQ(ChooserEmpties(enabled, c.situation), c.empties);
    }
}

TEST(IsHandOverKey, FunctionKeysThatGoToTheForm)
{
    // The first three values are shift, control and alt. The object "none" has no initializer, so
    // it counts on the members starting as false.
    const KeyModifiers none, shift{true, false, false, false}, control{false, true, false, false},
        alt{false, false, true, false};
    // Keys are function key numbers, 3 for F3. F2, F3, F4 and F9 go to the form when pressed
    // alone; of the combinations listed, only Shift+F3 does.
    const struct
    {
        int key;
        KeyModifiers modifiers;
        bool want;
    } cases[] = {
        {2, none, true},   {3, none, true},   {4, none, true},
        {9, none, true},   {3, shift, true},  {1, none, false},
        {5, none, false},  {10, none, false}, {0, none, false},
        {2, shift, false}, {9, shift, false}, {3, control, false},
        {3, alt, false},   {2, alt, false},   {3, {true, true, false, false}, false},
    };
    for (const auto& c : cases)
        EXPECT_EQ(IsHandOverKey(c.key, c.modifiers), c.want) << "F" << c.key;
}

} // namespace
