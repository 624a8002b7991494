#pragma once

#include "app/RangeTexts.h"

namespace tabwell::data {
class Table;
}

namespace tabwell::app {

// Puts a stored key range onto the table before an export reads its first record: the start from begin1
// (also when empty) and begin2 (only when not empty), the end the same way, each through the key field's
// own text conversion. Nothing happens while the range is not active. Every error (a text the field's type
// cannot take, a closed table, no index) passes on to the caller.
void ApplyExportRange(data::Table& table, const RangeTexts& range, bool rangeActive);

} // namespace tabwell::app
