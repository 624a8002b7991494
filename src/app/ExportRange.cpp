#include "app/ExportRange.h"

#include "filter/ExportRange.h"

namespace tabwell::app {

// One implementation of the range step serves the window, export sets and the command line, so a range text
// means the same everywhere (including the open ends of string keys).
void ApplyExportRange(data::Table& table, const RangeTexts& range, bool rangeActive)
{
    filter::RangeState state;
    state.rangeActive = rangeActive;
    state.editVon1 = range.begin1;
    state.editVon2 = range.begin2;
    state.editBis1 = range.end1;
    state.editBis2 = range.end2;
    filter::ApplyExportRange(table, state);
}

} // namespace tabwell::app
