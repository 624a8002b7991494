#pragma once

#include <string>

namespace tabwell::data {
class Field;
class Table;
} // namespace tabwell::data

namespace tabwell::components {

// One key field the search mask shows.
struct SearchKeyField
{
    int position = 0; // in the active index
    std::string label;
    std::string editMask;
};

// The first two usable key fields of the table's active index: a detail table's fields shared with its
// master are left out (a field named in the index field names, or a field that names an index and occurs in
// the master fields), and so are hidden fields.
struct SearchKeyFields
{
    bool found = false;
    int count = 0; // usable fields shown: 0, 1 or 2
    SearchKeyField first;
    SearchKeyField second;
    std::string firstText; // the first field's edit text of the current record
};
SearchKeyFields FillKeyFields(data::Table& table);

// The search of the mask's OK: the search key is filled from the current record, the typed texts go to the
// shown fields (the second only when it is shown and its position is above 0), and the table moves to the
// first record whose key is equal to or after the search key. A text a field cannot take raises its
// conversion error after the key entry has been cancelled, so the table browses on the record it stood on.
void SearchNearest(data::Table& table, int firstPosition, const std::string& firstText, bool secondShown,
                   int secondPosition, const std::string& secondText);

} // namespace tabwell::components
