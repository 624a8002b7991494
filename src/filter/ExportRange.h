#pragma once

#include <string>

namespace tabwell::data {
class Table;
}

namespace tabwell::filter {

// The key range of an export: whether it takes part, and the start and end texts of the first two key fields
// of the table's index, each in the key field's own text form (the four range edits of the main window, the
// range keys of an export set).
struct ExportRange
{
    bool active = false;
    std::string begin1;
    std::string begin2;
    std::string end1;
    std::string end2;
    // The first key field's start (end) was not given at all, so it is open whatever begin1 (end1) says; the
    // command line's missing --range-from or --range-to. The window and export sets always have a text.
    bool openStart = false;
    bool openEnd = false;

    bool AnyNonEmpty() const { return !begin1.empty() || !begin2.empty() || !end1.empty() || !end2.empty(); }
    bool operator==(const ExportRange&) const = default;
};

// Puts the range onto the table before an export reads a record; nothing when it is not active. The first
// key field takes its text also when it is empty, the second only a text that is not empty, and further key
// fields stay open. Every text goes through the key field's own conversion, so a text the type cannot take
// (or a closed table, or a table without index) raises, and the error passes to the caller. The text of the
// kind's highest value ("±±±" for a string) at the end of an ascending index, or its lowest at the start, is
// the open bound the dialog put there, which reaches the true end of the order (empty keys included)
// whatever the table's sort order; on a descending index the other way round. The window, export sets and
// the command line all go through here, so a range text means the same everywhere.
void ApplyExportRange(data::Table& table, const ExportRange& range);

// After the range filter dialog was confirmed: reads the start and end texts of the first two key fields from
// the table's range-start and range-end key buffers into the range (texts of key fields the index lacks stay
// as they were), then applies the range and cancels it at once, so the table is left without one. Does not
// touch the flag.
void TakeRangeTexts(data::Table& table, ExportRange& range);

// Cancels any range on an open table, empties the four texts and clears the flag.
void ResetExportRange(data::Table& table, ExportRange& range);

} // namespace tabwell::filter
