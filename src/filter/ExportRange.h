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
};

// Puts the stored range onto the table before an export reads a record; nothing when rangeActive is false.
// The first key field takes its text also when it is empty, the second only a text that is not empty, and
// further key fields stay open. Every text goes through the key field's own conversion, so a text the type
// cannot take (or a closed table) raises, and the error passes to the caller. The highest string text
// ("±±±") leaves its field open, which reaches the true end of the order whatever the table's sort order.
void ApplyExportRange(data::Table& table, const RangeState& range);

// After the range filter dialog was confirmed: reads the start and end texts of the first two key fields from
// the table's range-start and range-end key buffers into the state (texts of key fields the index lacks stay
// as they were), then applies the range and cancels it at once, so the table is left without one. Does not
// touch rangeActive.
void TakeRangeTexts(data::Table& table, RangeState& range);

// Cancels any range on an open table, empties the four texts and clears the flag.
void ResetRangeState(data::Table& table, RangeState& range);

} // namespace tabwell::filter
