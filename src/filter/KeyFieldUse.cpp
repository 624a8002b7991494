/*
 * Decides from a table's master link, its index definitions and a field's visibility whether a key
 * field may take a typed entry.
 */
#include "filter/KeyFieldUse.h"

#include "data/Field.h"
#include "data/IndexDef.h"
#include "data/Table.h"
#include "platform/Strings.h"

#include <string>

namespace tabwell::filter {

bool IsUsableKeyField(data::Table& table, const data::Field& field)
{
    const std::string& name = field.FieldName();
    // Without a master source this test is skipped; the index-name test below still applies.
    if (table.MasterSource() && table.IndexFieldNames().find(name) != std::string::npos)
        return false;
    bool namesAnIndex = false;
    for (const data::IndexDef& def : table.IndexDefs())
        namesAnIndex = namesAnIndex || platform::EqualsIgnoreAsciiCase(def.name, name);
    if (namesAnIndex &&
        platform::UpperAscii(table.MasterFields()).find(platform::UpperAscii(name)) != std::string::npos)
        return false;
    return field.Visible();
}

} // namespace tabwell::filter
