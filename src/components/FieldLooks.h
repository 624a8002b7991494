#pragma once

namespace tabwell::data {
class Table;
}

namespace tabwell::components {

// Gives each field of `list` the looks of the first field of `source` with the same field number: its label,
// visibility and alignment, and for float, currency, BCD and small-integer fields its display format.
// Fields without a partner keep their own.
void CopyFieldLooks(data::Table &list, data::Table &source);

} // namespace tabwell::components
