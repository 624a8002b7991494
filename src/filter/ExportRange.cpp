#include "filter/ExportRange.h"

#include "data/Field.h"
#include "data/IndexDef.h"
#include "data/Table.h"
#include "filter/KeyValues.h"

namespace tabwell::filter {

namespace {

// highestIsOpen: the highest value stands for the open bound here (the end of an ascending index, the start
// of a descending one); the lowest value stands for it at the other end.
void AssignRangeText(data::Field& field, const std::string& text, bool highestIsOpen)
{
    // An open end of the dialog reads back as its kind's lowest or highest value ("±±±" for a string). Taken
    // literally, "±±±" sorts before most keys of the international order and the lowest number leaves out
    // the empty keys; at its own end such a text is the open bound again.
    if (highestIsOpen && IsKeyBoundText(text, field, data::KeyBound::Highest)) {
        SetKeyFieldHighest(field);
        return;
    }
    if (!highestIsOpen && !text.empty() && IsKeyBoundText(text, field, data::KeyBound::Lowest)) {
        SetKeyFieldLowest(field);
        return;
    }
    field.SetAsString(text);
}

// The open first key field of a bound the caller did not give.
void AssignOpen(data::Field& field, bool highestIsOpen)
{
    if (highestIsOpen)
        SetKeyFieldHighest(field);
    else
        SetKeyFieldLowest(field);
}

void FillRangeBuffer(data::Table& table, const std::string& first, bool firstOpen, const std::string& second,
                     bool highestIsOpen)
{
    const int count = table.IndexFieldCount();
    for (int i = 0; i < count; ++i) {
        if (i == 0 && firstOpen)
            AssignOpen(table.IndexField(i), highestIsOpen);
        else if (i == 0)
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

void ApplyExportRange(data::Table& table, const ExportRange& range)
{
    if (!range.active)
        return;
    const bool descending = table.ActiveIndex() && table.ActiveIndex()->descending;
    table.SetRangeStart();
    FillRangeBuffer(table, range.begin1, range.openStart, range.begin2, descending);
    table.SetRangeEnd();
    FillRangeBuffer(table, range.end1, range.openEnd, range.end2, !descending);
    table.ApplyRange();
}

void TakeRangeTexts(data::Table& table, ExportRange& range)
{
    table.EditRangeStart();
    ReadRangeBuffer(table, range.begin1, range.begin2);
    table.EditRangeEnd();
    ReadRangeBuffer(table, range.end1, range.end2);
    table.ApplyRange();
    table.CancelRange();
}

void ResetExportRange(data::Table& table, ExportRange& range)
{
    if (table.Active())
        table.CancelRange();
    range.begin1.clear();
    range.begin2.clear();
    range.end1.clear();
    range.end2.clear();
    range.active = false;
}

} // namespace tabwell::filter
