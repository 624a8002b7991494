/*
 * Picks the key fields a search mask shows and later runs the search with the texts typed for
 * them. FillKeyFields notes each field's position in the index, and SearchNearest uses such
 * positions to find the fields again. The search fills the key, overwrites the shown fields and
 * ends in GotoNearest, or in a cancel when a text fails.
 */
#include "components/SearchKeyFields.h"

#include "data/Field.h"
#include "data/Table.h"
#include "filter/KeyFieldUse.h"
#include "filter/KeyValues.h"

namespace tabwell::components {

SearchKeyFields FillKeyFields(data::Table& table)
{
    SearchKeyFields out;
    for (int i = 0; i < table.IndexFieldCount() && out.count < 2; ++i) {
        data::Field& field = table.IndexField(i);
        if (!filter::IsUsableKeyField(table, field))
            continue;
        out.found = true;
        ++out.count;
        SearchKeyField& shown = out.count == 1 ? out.first : out.second;
        // Unusable fields are skipped but still counted in i: if the middle one of three is
        // unusable, the positions are 0 and 2.
        shown.position = i;
        shown.label = field.DisplayLabel();
        shown.editMask = field.EditMask();
        if (out.count == 1)
            out.firstText = field.EditText();
    }
    return out;
}

namespace {

// The table's field named like the index field at a key position.
data::Field* KeyFieldByPosition(data::Table& table, int position)
{
    if (position < 0 || position >= table.IndexFieldCount())
        return nullptr;
    return table.FindField(table.IndexField(position).FieldName());
}

} // namespace

void SearchNearest(data::Table& table, int firstPosition, const std::string& firstText, bool secondShown,
                   int secondPosition, const std::string& secondText)
{
    filter::RefillSearchKey(&table);
    try {
        if (data::Field* field = KeyFieldByPosition(table, firstPosition))
            filter::SetKeyFieldText(firstText, *field);
        // FillKeyFields gives a second field position 1 or higher; 0 is the default when there is
        // none.
        if (secondShown && secondPosition > 0) {
            if (data::Field* field = KeyFieldByPosition(table, secondPosition))
                filter::SetKeyFieldText(secondText, *field);
        }
    } catch (...) {
        // A table left in key entry would turn the next move or post into something else.
        if (table.State() == data::DataSetState::SetKey)
            table.Cancel();
        // The caller still gets the original error, and GotoNearest is not reached.
        throw;
    }
    table.GotoNearest();
}

} // namespace tabwell::components
