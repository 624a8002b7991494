#pragma once

#include "components/SearchBtn.h"
#include "data/Table.h"

#include <array>
#include <string>
#include <vector>

namespace tabwell::components {

// What the enabled flags of the bar's buttons and chooser are decided from, gathered by the bar each time.
struct BarSituation
{
    bool barEnabled = true;
    bool linkActive = false;  // the data source is enabled and its table open
    bool linkEditing = false; // the link's editing flag: the table in key entry, edit or insert state
    bool hasTable = false;
    bool mayModify = false; // TableMayBeModified, or true when the bar does not require it
    data::DataSetState state = data::DataSetState::Inactive;
    bool indexNameEmpty = true;
    bool menuPreview = false;
    bool menuPrint = false;
};

// The enabled flags of the four buttons and of the chooser, and the argument of the chooser's state update
// that follows (the chooser may still turn itself off there).
struct BarStates
{
    std::array<bool, kSearchButtonCount> buttons{true, true, true, true};
    bool chooser = true;
    bool operator==(const BarStates&) const = default;
    bool Button(TSearchBtn b) const { return buttons[static_cast<size_t>(ButtonNumber(b))]; }
};

// The three updates. Each starts from the flags as they stand and returns them changed; a data change
// changes fewer things than an editing change, so the order of the notifications decides.
BarStates UpdateOnDataChange(const BarSituation& situation);
BarStates UpdateOnEditChange(const BarSituation& situation);
BarStates UpdateOnLinkChange(const BarSituation& situation);

// Whether a table counts as one that may be modified for the bar's buttons: open, and held in a file (and a
// folder) the user may write. An index file the engine does not keep up to date does not count against it:
// the engine still refuses such a post with its own message.
bool TableMayBeModified(const data::Table& table);

// The hints of the buttons: the default ones, each replaced by the line of `hints` at its number when that
// line is not empty; lines after the fourth are ignored.
std::array<std::string, kSearchButtonCount> ApplyHints(const std::vector<std::string>& hints);
const char* DefaultHint(TSearchBtn button);

// The button that shows the focus rectangle after an arrow key: the next visible one in that direction,
// where nbPrint (to the right) and nbSearch (to the left) are taken even when hidden.
enum class StepDirection
{
    Left,
    Right,
};
TSearchBtn StepCurrentButton(TSearchBtn current, TButtonSet visible, StepDirection direction);

} // namespace tabwell::components
