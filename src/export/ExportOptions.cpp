#include "export/ExportOptions.h"

namespace tabwell::exporting {

char SeparatorByte(std::string_view comboText)
{
    if (comboText == ",")
        return ',';
    if (comboText == ";")
        return ';';
    if (comboText == "<TAB>")
        return '\t';
    return ' ';
}

} // namespace tabwell::exporting
