/*
 * Keeps the column order and widths of a data grid in a section of an INI file and puts them back
 * onto the table's fields. Saving and loading both take the columns from GridColumns and the
 * section from LayoutSection, so a column number means the same place in both. The order lives in
 * the table's own field order, which loading changes step by step, column 0 first.
 */
#include "components/GridLayout.h"

#include "data/Field.h"
#include "data/Table.h"
#include "platform/Convert.h"
#include "platform/Error.h"
#include "platform/IniFile.h"
#include "platform/Messages.h"

#include <climits>

namespace tabwell::components {

std::vector<data::Field*> GridColumns(data::Table& table)
{
    std::vector<data::Field*> columns;
    if (!table.Active())
        return columns;
    for (int i = 0; i < table.FieldCount(); ++i) {
        if (table.Fields(i).Visible())
            columns.push_back(&table.Fields(i));
    }
    return columns;
}

std::string LayoutSection(const std::string& iniFileSection)
{
    return iniFileSection + ":Fields";
}

namespace {

int WidthOf(const std::string& text)
{
    const int64_t width = platform::TextToInteger(text);
    // The platform's integers are 32 bits wide; a larger number is no integer to it.
    if (width < INT_MIN || width > INT_MAX)
        throw ConversionError(platform::messages::NotAnInteger(text));
    return static_cast<int>(width);
}

} // namespace

bool LoadGridLayout(const platform::IniFile& ini, const std::string& iniFileSection, data::Table& table)
{
    const std::string section = LayoutSection(iniFileSection);
    bool read = false;
    const int count = static_cast<int>(GridColumns(table).size());
    for (int i = 0; i < count; ++i) {
        read = true;
        // A missing key reads as the empty default, which has no semicolon, so nothing moves for
        // it.
        const std::string value = ini.ReadString(section, std::to_string(i), "");
        const size_t semicolon = value.find(';');
        if (semicolon == std::string::npos)
            continue;
        const std::string name = value.substr(0, semicolon);
        // "NAME;12" gives the name "NAME" and the width 12. The width is read before the name is
        // looked up, so a bad one raises even when no column has that name.
        const int width = WidthOf(value.substr(semicolon + 1));
        // Taken anew for each key, since an earlier SetIndex may have changed which field stands
        // in column i.
        const std::vector<data::Field*> columns = GridColumns(table);
        for (data::Field* f : columns) {
            if (f->FieldName() == name) {
                // The field takes the place in the field order of the one shown in column I, so it becomes
                // column I even where hidden fields (a "_KENN" key) stand before it; without hidden fields
                // that place is I itself.
                f->SetIndex(columns[static_cast<size_t>(i)]->Index());
                f->SetDisplayWidth(width);
                break;
            }
        }
    }
    return read;
}

void SaveGridLayout(platform::IniFile& ini, const std::string& iniFileSection, data::Table& table)
{
    const std::string section = LayoutSection(iniFileSection);
    ini.Hold();
    // Without this, keys of columns no longer shown would stay: after five columns and now three,
    // keys 3 and 4.
    ini.EraseSection(section);
    const std::vector<data::Field*> columns = GridColumns(table);
    for (size_t i = 0; i < columns.size(); ++i)
        ini.WriteString(section, std::to_string(i),
                        columns[i]->FieldName() + ";" + std::to_string(columns[i]->DisplayWidth()));
    ini.Commit();
}

std::string TableNameOf(const std::string& path)
{
    const size_t slash = path.find_last_of('/');
    std::string name = slash == std::string::npos ? path : path.substr(slash + 1);
    const size_t dot = name.find_last_of('.');
    // A dot in front belongs to the name, so ".DB" stays whole, while "A.B.DB" becomes "A.B".
    if (dot != std::string::npos && dot > 0)
        name.resize(dot);
    return name;
}

std::string LayoutSectionName(const std::string& prefix, const std::string& tableName)
{
    std::string name = tableName;
    for (char& c : name) {
        if (c == '[' || c == ']')
            c = '_';
    }
    return prefix + name;
}

} // namespace tabwell::components
