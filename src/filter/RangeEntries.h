#pragma once

#include <string>

namespace tabwell::data {
class Table;
class Field;
} // namespace tabwell::data

namespace tabwell::filter {

// What the range filter dialog holds when OK is pressed: the positions of the first and second usable key
// fields in the current index (0 when there is none) and the four texts as the edit boxes return them.
struct RangeEntries
{
    int firstKeyIndex = 0;
    int secondKeyIndex = 0;
    std::string von1;
    std::string bis1;
    std::string von2;
    std::string bis2;
    bool secondShown = false; // the second pair of boxes is visible
};

// Builds the range-start and range-end key buffers from the entries; the table is left in key entry on the
// range end. Key fields before the first usable one keep the current record's values; an empty box and every
// key field after the first usable one get the open value (lowest then highest on an ascending index, the
// reverse on a descending one). A text a key field cannot take raises and leaves the buffers half built;
// the caller cancels the range.
void FillRangeBuffers(data::Table& table, const RangeEntries& entries);

// Assigns every index field from position `start` on the open start (or end) value.
void FillRemainingKeyFields(data::Table& table, int start, bool descending, bool end);

} // namespace tabwell::filter
