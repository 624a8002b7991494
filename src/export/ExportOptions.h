#pragma once

#include <string>
#include <string_view>

namespace tabwell::exporting {

enum class ExportLayout
{
    None,    // neither layout chosen: the file stays empty
    Columns, // one record per line, the values joined by the separator
    Lines,   // one value per line
};

// The choices of one export besides the field grid and the key range.
struct ExportOptions
{
    std::string destination;                     // created anew
    ExportLayout layout = ExportLayout::Columns;
    std::string separator = ";";                 // the separator combo's text (SeparatorByte)
    bool fieldNames = false;                     // Columns only: a first line of field names
    // The export set the choices came from, when one is run: like the table's own files, never a
    // destination.
    std::string exportSetPath;
};

// The byte a separator text stands for: "," ";" "<TAB>" exactly as written; anything else is a blank.
char SeparatorByte(std::string_view comboText);

} // namespace tabwell::exporting
