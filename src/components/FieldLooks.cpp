/*
 * Copies label, visibility, alignment and number format from one table's fields to another's,
 * pairing them by field number.
 */
#include "components/FieldLooks.h"

#include "data/Field.h"
#include "data/Table.h"

namespace tabwell::components {

void CopyFieldLooks(data::Table &list, data::Table &source)
{
    // The break ends only the inner search; the next list field starts again at source field 0, so
    // the two tables may hold their fields in different orders.
    for (int i = 0; i < list.FieldCount(); ++i) {
        data::Field &field = list.Fields(i);
        for (int j = 0; j < source.FieldCount(); ++j) {
            const data::Field &partner = source.Fields(j);
            if (partner.FieldNo() != field.FieldNo())
                continue;
            field.SetDisplayLabel(partner.DisplayLabel());
            field.SetVisible(partner.Visible());
            field.SetAlignment(partner.FieldAlignment());
            const data::FieldKind kind = field.Kind();
            if (kind == data::FieldKind::Float || kind == data::FieldKind::Currency ||
                kind == data::FieldKind::BCD || kind == data::FieldKind::SmallInt)
                field.SetDisplayFormat(partner.DisplayFormat());
            break;
        }
    }
}

} // namespace tabwell::components
