#pragma once

#include <string>

namespace tabwell::data {
class Table;
}

namespace tabwell::filter {

// The key range of an export: the flag and the four texts of the main window (start and end of the first
// two key fields of the table's index), each in the key field's own text form.
struct RangeState
{
    bool rangeActive = false;
    std::string editVon1;
    std::string editVon2;
    std::string editBis1;
    std::string editBis2;
    // The first key field's start (end) was not given at all, so it is open whatever editVon1 (editBis1)
    // says; the command line's missing --range-from or --range-to. The window always has a text.
    bool openStart = false;
    bool openEnd = false;
};

// Puts the stored range onto the table before an export reads a record; nothing when rangeActive is false.
// The first key field takes its text also when it is empty, the second only a text that is not empty, and
// further key fields stay open. Every text goes through the key field's own conversion, so a text the type
// cannot take (or a closed table) raises, and the error passes to the caller. The text of the kind's highest
// value ("±±±" for a string) at the end of an ascending index, or its lowest at the start, is the open bound
// the dialog put there, which reaches the true end of the order (empty keys included) whatever the table's
// sort order; on a descending index the other way round.
void ApplyExportRange(data::Table& table, const RangeState& range);

// After the range filter dialog was confirmed: reads the start and end texts of the first two key fields from
// the table's range-start and range-end key buffers into the state (texts of key fields the index lacks stay
// as they were), then applies the range and cancels it at once, so the table is left without one. Does not
// touch rangeActive.
void TakeRangeTexts(data::Table& table, RangeState& range);

// Cancels any range on an open table, empties the four texts and clears the flag.
void ResetRangeState(data::Table& table, RangeState& range);

} // namespace tabwell::filter
