// The search bar's geometry, its button states over sequences of notifications, hints and arrow keys.
#include "components/SearchBarLayout.h"

#include "components/SearchBarStates.h"

#include <gtest/gtest.h>

#include <vector>

using namespace tabwell::components;
using tabwell::data::DataSetState;

namespace {

// Checks the search bar's rules through functions that take plain values: a request goes in and a
// layout comes out, a table's situation goes in and button flags come out. Apart from the single
// height check, the tests list their cases in a local array and loop over it, so a new case is a
// new row. Only the button states depend on a sequence, which Replay feeds in one notification at
// a time before the final result is compared. No state passes from one case to the next. The four
// constants keep the rows short.
constexpr TSearchBtn S = TSearchBtn::nbSearch, L = TSearchBtn::nbList, V = TSearchBtn::nbPreview,
                     P = TSearchBtn::nbPrint;

// One row: the inputs that vary, then the expected result. The inputs missing here are the same
// for all rows and are set in the loop. wantButtons needs four entries, because the loop indexes
// it without a bounds check.
struct LayoutCase
{
    const char* what;
    int width;
    bool aligned;
    TButtonSet visible;
    // Zero keeps the requested height of 25. The last row sets 22 and expects a bar 22 high, while
    // its buttons and chooser stay at 25.
    int lastClientHeight;
    int wantWidth;
    int wantHeight;
    int wantButtonWidth;
    std::vector<BarRect> wantButtons; // left, width of each of the four, in kind order
};

// Neighbouring buttons overlap by one pixel, so n buttons of width b take n*b - (n - 1) pixels,
// and the chooser's 145 follow. At 226 four buttons have 81 pixels: 4*21 - 3 = 81, so they are 21
// wide and start 20 apart. The lower limits are the same sum with buttons of 20: 4*20 - 3 + 145 =
// 222, and 20 + 145 = 165 for one.
TEST(ArrangeButtons, WorkedExamples)
{
    // At 231 four buttons have 86 pixels, but 22 each use only 85. Aligned keeps 231 and widens
    // the third button, which moves the fourth from 63 to 64; not aligned returns 230 instead. At
    // 233 three pixels are over, and the first, third and fourth buttons get one each. The
    // reported button width stays 22, the width before the spare pixels are handed out.
    const LayoutCase cases[] = {
        {"new bar at 226",
         226,
         false,
         TButtonSet::All(),
         0,
         226,
         25,
         21,
         {{0, 0, 21, 25}, {20, 0, 21, 25}, {40, 0, 21, 25}, {60, 0, 21, 25}}},
        {"four buttons cannot go below 222",
         100,
         false,
         TButtonSet::All(),
         0,
         222,
         25,
         20,
         {{0, 0, 20, 25}, {19, 0, 20, 25}, {38, 0, 20, 25}, {57, 0, 20, 25}}},
        {"one button cannot go below 165",
         100,
         false,
         {S},
         0,
         165,
         25,
         20,
         {{0, 0, 20, 25}, {227, 0, 20, 25}, {227, 0, 20, 25}, {227, 0, 20, 25}}},
        {"a single button at 226 is 81 wide",
         226,
         false,
         {S},
         0,
         226,
         25,
         81,
         {{0, 0, 81, 25}, {227, 0, 81, 25}, {227, 0, 81, 25}, {227, 0, 81, 25}}},
        {"no button is laid out as one",
         226,
         false,
         {},
         0,
         226,
         25,
         81,
         {{227, 0, 81, 25}, {227, 0, 81, 25}, {227, 0, 81, 25}, {227, 0, 81, 25}}},
        {"aligned 231: the third button takes the pixel left over",
         231,
         true,
         TButtonSet::All(),
         0,
         231,
         25,
         22,
         {{0, 0, 22, 25}, {21, 0, 22, 25}, {42, 0, 23, 25}, {64, 0, 22, 25}}},
        {"not aligned 231 shrinks to what it uses",
         231,
         false,
         TButtonSet::All(),
         0,
         230,
         25,
         22,
         {{0, 0, 22, 25}, {21, 0, 22, 25}, {42, 0, 22, 25}, {63, 0, 22, 25}}},
        {"aligned 233: three pixels over",
         233,
         true,
         TButtonSet::All(),
         0,
         233,
         25,
         22,
         {{0, 0, 23, 25}, {22, 0, 22, 25}, {43, 0, 23, 25}, {65, 0, 23, 25}}},
        {"hidden buttons between",
         226,
         false,
         {S, P},
         0,
         226,
         25,
         41,
         {{0, 0, 41, 25}, {227, 0, 41, 25}, {227, 0, 41, 25}, {40, 0, 41, 25}}},
        {"the chooser's height is taken",
         226,
         false,
         TButtonSet::All(),
         22,
         226,
         22,
         21,
         {{0, 0, 21, 25}, {20, 0, 21, 25}, {40, 0, 21, 25}, {60, 0, 21, 25}}},
    };
    for (const LayoutCase& c : cases) {
        SCOPED_TRACE(c.what);
        BarLayoutRequest request;
        request.width = c.width;
        request.height = 25;
        // A hidden button is parked one pixel past this width, at 227. The resulting width plays
        // no part: the one-button row ends at 165, yet its three hidden buttons are still expected
        // at 227.
        request.currentWidth = 226;
        request.currentHeight = 25;
        request.aligned = c.aligned;
        request.visible = c.visible;
        request.lastClientHeight = c.lastClientHeight;
        const BarLayout layout = ArrangeButtons(request);
        EXPECT_EQ(layout.width, c.wantWidth);
        EXPECT_EQ(layout.height, c.wantHeight);
        EXPECT_EQ(layout.buttonWidth, c.wantButtonWidth);
        for (size_t i = 0; i < 4; ++i)
            EXPECT_EQ(layout.buttons[i], c.wantButtons[i]) << "button " << i;
        // The chooser sits one pixel right of where the next button would start, 145 wide.
        int x = 0;
        // Leaves x at the end of the last visible button, less the shared pixel. The cast needs
        // the kinds numbered 0 to 3 in the order of layout.buttons. For four buttons at 226, x =
        // 60 + 21 - 1 = 80, so the chooser runs from 81 to 226. With no visible button x stays 0
        // and the chooser starts at 1.
        for (size_t i = 0; i < 4; ++i) {
            if (c.visible.Contains(static_cast<TSearchBtn>(i)))
                x = layout.buttons[i].left + layout.buttons[i].width - 1;
        }
        EXPECT_EQ(layout.chooser, (BarRect{x + 1, 0, 145, 25}));
    }
}

// A height of 5 is raised to 18, the floor. The inputs not set here keep the request's own
// defaults.
TEST(ArrangeButtons, HeightNeverBelowTheButtons)
{
    BarLayoutRequest request;
    request.width = 226;
    request.height = 5;
    EXPECT_EQ(ArrangeButtons(request).height, 18);
}

// A table on a file the bar may change, browsing on a named index, bar enabled, both menus set.
BarSituation Browsing()
{
    // The baseline that turns all four buttons and the chooser on. The tests copy it and change
    // only the conditions they examine, so a changed value here affects many rows.
    BarSituation s;
    s.barEnabled = true;
    s.linkActive = true;
    s.linkEditing = false;
    s.hasTable = true;
    s.mayModify = true;
    s.state = DataSetState::Browse;
    // An empty index name would make a data change turn search off.
    s.indexNameEmpty = false;
    s.menuPreview = true;
    s.menuPrint = true;
    return s;
}

// Selects the update function that Replay calls. The same situation can give different states
// depending on which notification brings it.
enum class Note
{
    Data,
    Edit,
    Link,
};

// Each notification replaces the whole of the states, so nothing from an earlier one survives and
// the last decides. An empty list returns the states as constructed.
BarStates Replay(const std::vector<std::pair<Note, BarSituation>>& notes)
{
    BarStates states; // a bar made by code starts with everything enabled
    for (const auto& [note, situation] : notes) {
        switch (note) {
        case Note::Data:
            states = UpdateOnDataChange(situation);
            break;
        case Note::Edit:
            states = UpdateOnEditChange(situation);
            break;
        case Note::Link:
            states = UpdateOnLinkChange(situation);
            break;
        }
    }
    return states;
}

// The flags follow the order of the button kinds: search, list, preview, print. The chooser is
// kept apart, as it is not one of the buttons.
BarStates Flags(bool search, bool list, bool preview, bool print, bool chooser)
{
    BarStates s;
    s.buttons = {search, list, preview, print};
    s.chooser = chooser;
    return s;
}

// An empty index name counts only for a data change: with the primary index search goes off after
// Data and comes back after Edit or Link, though the situation is unchanged. Read-only tables and
// a record being edited turn everything off, whichever of the tested notifications reports them.
TEST(ButtonStates, SequencesOfNotifications)
{
    BarSituation primary = Browsing();
    primary.indexNameEmpty = true;
    BarSituation editing = Browsing();
    editing.state = DataSetState::Edit;
    editing.linkEditing = true;
    // Key entry is the SetKey state with the link reported as editing. A data change leaves the
    // whole bar on, an editing change turns it off. In the Edit state both turn it off, so state
    // and linkEditing have to be set separately.
    BarSituation keyEntry = Browsing();
    keyEntry.state = DataSetState::SetKey;
    keyEntry.linkEditing = true;
    BarSituation readOnly = Browsing();
    readOnly.mayModify = false;
    BarSituation closed = Browsing();
    closed.linkActive = false;
    closed.state = DataSetState::Inactive;
    BarSituation disabled = Browsing();
    disabled.barEnabled = false;
    BarSituation noMenus = Browsing();
    noMenus.menuPreview = noMenus.menuPrint = false;
    // Copied from closed once that is filled in, so it is inactive as well as without a table.
    BarSituation noTable = closed;
    noTable.hasTable = false;

    const struct
    {
        const char* what;
        std::vector<std::pair<Note, BarSituation>> notes;
        BarStates want;
    } cases[] = {
        {"a new bar before any notification", {}, Flags(true, true, true, true, true)},
        {"link change on a closed table", {{Note::Link, closed}}, Flags(false, false, false, false, false)},
        {"link change without a table", {{Note::Link, noTable}}, Flags(false, false, false, false, false)},
        {"opened", {{Note::Link, closed}, {Note::Link, Browsing()}}, Flags(true, true, true, true, true)},
        {"primary index: a data change turns search off",
         {{Note::Link, primary}, {Note::Data, primary}},
         Flags(false, true, true, true, true)},
        {"primary index: the next editing change turns it on again",
         {{Note::Data, primary}, {Note::Edit, primary}},
         Flags(true, true, true, true, true)},
        {"primary index: and so does a link change",
         {{Note::Data, primary}, {Note::Link, primary}},
         Flags(true, true, true, true, true)},
        {"editing starts",
         {{Note::Link, Browsing()}, {Note::Edit, editing}},
         Flags(false, false, false, false, false)},
        {"posted", {{Note::Edit, editing}, {Note::Edit, Browsing()}}, Flags(true, true, true, true, true)},
        {"a data change while editing",
         {{Note::Edit, editing}, {Note::Data, editing}},
         Flags(false, false, false, false, false)},
        {"key entry: only the editing change sees it",
         {{Note::Data, keyEntry}},
         Flags(true, true, true, true, true)},
        {"key entry: the editing change",
         {{Note::Data, keyEntry}, {Note::Edit, keyEntry}},
         Flags(false, false, false, false, false)},
        {"read-only table", {{Note::Link, readOnly}}, Flags(false, false, false, false, false)},
        {"read-only table, data change", {{Note::Data, readOnly}}, Flags(false, false, false, false, false)},
        {"bar disabled", {{Note::Link, disabled}}, Flags(false, false, false, false, false)},
        {"bar enabled again",
         {{Note::Link, disabled}, {Note::Link, Browsing()}},
         Flags(true, true, true, true, true)},
        {"no menus: preview and print stay off",
         {{Note::Link, noMenus}},
         Flags(true, true, false, false, true)},
        {"no menus, data change", {{Note::Data, noMenus}}, Flags(true, true, false, false, true)},
        {"closed after open",
         {{Note::Link, Browsing()}, {Note::Link, closed}},
         Flags(false, false, false, false, false)},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        const BarStates got = Replay(c.notes);
        EXPECT_EQ(got.buttons, c.want.buttons);
        EXPECT_EQ(got.chooser, c.want.chooser);
    }
}

// Lines belong to buttons by position. An empty or missing line keeps the default and lines past
// the fourth are ignored: an empty line followed by Liste changes only the second hint, and of the
// six lines a to f only a to d are used.
TEST(ApplyHints, LinesReplaceTheDefaultsWhenNotEmpty)
{
    const struct
    {
        std::vector<std::string> hints;
        std::array<std::string, 4> want;
    } cases[] = {
        {{}, {"Datensatz suchen", "Bildschirmliste", "Druckvorschau", "Drucken"}},
        {{"", "Liste"}, {"Datensatz suchen", "Liste", "Druckvorschau", "Drucken"}},
        {{"a", "b", "c", "d", "e", "f"}, {"a", "b", "c", "d"}},
        {{"", "", "", "Ausgabe"}, {"Datensatz suchen", "Bildschirmliste", "Druckvorschau", "Ausgabe"}},
    };
    for (const auto& c : cases)
        EXPECT_EQ(ApplyHints(c.hints), c.want);
}

// The step goes on until it meets a visible button, but takes the end button whether it is visible
// or not. With search and preview visible, Right from nbSearch passes nbList and stops at
// nbPreview; with only nbSearch visible it runs on to nbPrint. A step outward from an end stays
// there.
TEST(StepCurrentButton, ArrowsSkipHiddenButtonsButNotTheEnds)
{
    const struct
    {
        TSearchBtn from;
        TButtonSet visible;
        StepDirection direction;
        TSearchBtn want;
    } cases[] = {
        {S, TButtonSet::All(), StepDirection::Right, L},
        {P, TButtonSet::All(), StepDirection::Right, P},
        {S, TButtonSet::All(), StepDirection::Left, S},
        {V, TButtonSet::All(), StepDirection::Left, L},
        {S, {S}, StepDirection::Right, P}, // the hidden nbPrint is taken
        {P, {S}, StepDirection::Left, S},
        {S, {S, V}, StepDirection::Right, V},
        {P, {L, P}, StepDirection::Left, L},
        {L, {L}, StepDirection::Left, S}, // nbSearch is taken even when hidden
    };
    // These rows have no name, so the message identifies them by start button and visible set, the
    // latter cast to print as a number.
    for (const auto& c : cases)
        EXPECT_EQ(StepCurrentButton(c.from, c.visible, c.direction), c.want)
            << ButtonNumber(c.from) << " visible " << int(c.visible.Bits());
}

} // namespace
