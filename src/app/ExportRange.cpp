#include "app/ExportRange.h"

#include "data/Table.h"

namespace tabwell::app {

namespace {

// Only the first two key fields of an index take part; the others stay cleared.
void FillKey(data::Table& table, const std::string& first, const std::string& second)
{
    const int count = table.IndexFieldCount();
    if (count > 0)
        table.IndexField(0).SetAsString(first);
    if (count > 1 && !second.empty())
        table.IndexField(1).SetAsString(second);
}

} // namespace

void ApplyExportRange(data::Table& table, const RangeTexts& range, bool rangeActive)
{
    if (!rangeActive)
        return;
    table.SetRangeStart();
    FillKey(table, range.begin1, range.begin2);
    table.SetRangeEnd();
    FillKey(table, range.end1, range.end2);
    table.ApplyRange();
}

} // namespace tabwell::app
