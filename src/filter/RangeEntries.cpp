/*
 * Writes the range dialog's entries into the range-start and then the range-end key buffer. Both
 * passes use FillBound, which assigns the first key field, opens every later one and then sets the
 * second key field over its open value.
 */
#include "filter/RangeEntries.h"

#include "data/Field.h"
#include "data/IndexDef.h"
#include "data/Table.h"
#include "filter/KeyValues.h"

namespace tabwell::filter {

namespace {

// The open start is the lowest value on an ascending index and the highest on a descending one; the open
// end the other way round.
void SetOpen(data::Field& field, bool descending, bool end)
{
    if (descending != end)
        SetKeyFieldHighest(field);
    else
        SetKeyFieldLowest(field);
}

data::Field& KeyFieldAt(data::Table& table, int position)
{
    return table.FieldByName(table.IndexField(position).FieldName());
}

void FillBound(data::Table& table, const RangeEntries& entries, bool descending, bool end)
{
    const std::string& first = end ? entries.bis1 : entries.von1;
    const std::string& second = end ? entries.bis2 : entries.von2;
    data::Field& f1 = KeyFieldAt(table, entries.firstKeyIndex);
    if (!first.empty())
        SetKeyFieldText(first, f1);
    else
        SetOpen(f1, descending, end);
    FillRemainingKeyFields(table, entries.firstKeyIndex + 1, descending, end);
    // Position 0 can mean none here, because the first usable field comes before the second, which
    // is thus at position 1 or later.
    if (entries.secondKeyIndex > 0) {
        data::Field& f2 = KeyFieldAt(table, entries.secondKeyIndex);
        if (!second.empty() && entries.secondShown)
            SetKeyFieldText(second, f2);
        else
            SetOpen(f2, descending, end);
    }
}

} // namespace

void FillRemainingKeyFields(data::Table& table, int start, bool descending, bool end)
{
    const int count = table.IndexFieldCount();
    for (int i = start; i < count; ++i) {
        if (data::Field* field = table.FindField(table.IndexField(i).FieldName()))
            SetOpen(*field, descending, end);
    }
}

void FillRangeBuffers(data::Table& table, const RangeEntries& entries)
{
    RefillRangeStart(&table);
    const data::IndexDef* index = table.ActiveIndex();
    const bool descending = index && index->descending;
    FillBound(table, entries, descending, false);
    // The table is still in key entry on the start buffer, so this refill takes over the start
    // values. The key fields before the first usable one thus agree in both buffers, and FillBound
    // must overwrite all the others.
    RefillRangeEnd(&table);
    FillBound(table, entries, descending, true);
}

} // namespace tabwell::filter
