#pragma once

#include <cstdint>
#include <string>

namespace tabwell::data {
class Table;
}

namespace tabwell::filter {

inline constexpr int16_t kFilterConfirmed = 1;
inline constexpr int16_t kFilterNotConfirmed = 2;

inline constexpr const char* kUserFilterInactive = "Userfilter: Datenbank ist nicht aktiv.";
inline constexpr const char* kUserFilterBusy = "Userfilter: Datenbank in Bearbeitung oder inaktiv.";
inline constexpr const char* kFilterOffBusy = "FilterOff: Datenbank in Bearbeitung oder inaktiv.";

// Shows the range filter dialog for the table: 1 when the user confirmed and the range was put on the table
// (range start and end key buffers, then applied), 2 in every other case, refusals before the dialog opens
// included. indexName, fromText and toText may be null; fromText and toText preset the first key field's
// boxes when nothing was remembered for the table, caption and index.
int16_t UserFilter(const std::string& caption, data::Table* table, const char* indexName,
                   bool indexSelectable, const char* fromText, const char* toText);

// Removes a range from the table.
void FilterOff(data::Table* table);

} // namespace tabwell::filter
