#include "filter/ExportRange.h"

#include "data/Field.h"
#include "data/IndexDef.h"
#include "data/Table.h"
#include "filter/KeyValues.h"

namespace tabwell::filter {

namespace {

// highestIsOpen: the highest value stands for the open bound here (the end of an ascending index, the start
// of a descending one).
void AssignRangeText(data::Field& field, const std::string& text, bool highestIsOpen)
{
    // The highest string value is the dialog's stand-in for the open bound; taken literally it would sort
    // before most keys in the international order (and before accented letters in the binary one). A key
    // field left open in the buffer is exactly that bound.
    if (highestIsOpen && text == kHighestString && KeyCategory(&field) == KeyKind::String)
        return;
    field.SetAsString(text);
}

void FillRangeBuffer(data::Table& table, const std::string& first, const std::string& second, bool highestIsOpen)
{
    const int count = table.IndexFieldCount();
    for (int i = 0; i < count; ++i) {
        if (i == 0)
            AssignRangeText(table.IndexField(i), first, highestIsOpen);
        else if (i == 1 && !second.empty())
            AssignRangeText(table.IndexField(i), second, highestIsOpen);
    }
}

void ReadRangeBuffer(data::Table& table, std::string& first, std::string& second)
{
    const int count = table.IndexFieldCount();
    for (int i = 0; i < count && i < 2; ++i)
        (i == 0 ? first : second) = table.IndexField(i).AsString();
}

} // namespace

void ApplyExportRange(data::Table& table, const RangeState& range)
{
    if (!range.rangeActive)
        return;
    const bool descending = table.ActiveIndex() && table.ActiveIndex()->descending;
    table.SetRangeStart();
    FillRangeBuffer(table, range.editVon1, range.editVon2, descending);
    table.SetRangeEnd();
    FillRangeBuffer(table, range.editBis1, range.editBis2, !descending);
    table.ApplyRange();
}

void TakeRangeTexts(data::Table& table, RangeState& range)
{
    table.EditRangeStart();
    ReadRangeBuffer(table, range.editVon1, range.editVon2);
    table.EditRangeEnd();
    ReadRangeBuffer(table, range.editBis1, range.editBis2);
    table.ApplyRange();
    table.CancelRange();
}

void ResetRangeState(data::Table& table, RangeState& range)
{
    if (table.Active())
        table.CancelRange();
    range.editVon1.clear();
    range.editVon2.clear();
    range.editBis1.clear();
    range.editBis2.clear();
    range.rangeActive = false;
}

} // namespace tabwell::filter
