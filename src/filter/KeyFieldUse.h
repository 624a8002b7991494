#pragma once

namespace tabwell::data {
class Field;
class Table;
} // namespace tabwell::data

namespace tabwell::filter {

// Whether a field of the table's active index takes a typed key in the search mask and the range filter. A
// detail table's fields shared with its master are left out (a field named in the index field names, or a
// field that names an index and occurs in the master fields, compared without regard to case), and so are
// hidden fields.
bool IsUsableKeyField(data::Table& table, const data::Field& field);

} // namespace tabwell::filter
