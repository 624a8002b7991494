#pragma once

#include <string>
#include <vector>

namespace tabwell::platform {
class IniFile;
}

namespace tabwell::data {
class Field;
class Table;
} // namespace tabwell::data

namespace tabwell::components {

// The columns of a data grid over a table: its visible fields, in the table's field order.
std::vector<data::Field*> GridColumns(data::Table& table);

// The section a grid keeps its layout in: the grid's section prefix followed by ":Fields".
std::string LayoutSection(const std::string& iniFileSection);

// Reads a grid layout: for each column number I, key I of the section holds "NAME;WIDTH". The column showing
// the field NAME (exact case) moves to column I (the field moves in the table's field order), and gets the
// width in characters. A value without ";" or naming no column changes nothing. Answers whether
// there were columns to read for (a grid without columns reads again at the next occasion). A width that is
// no whole number raises the platform's ConversionError; the columns placed before it stay placed.
bool LoadGridLayout(const platform::IniFile& ini, const std::string& iniFileSection, data::Table& table);

// Writes the layout: the section erased, then one key per column, "NAME;WIDTH". The file is replaced once.
void SaveGridLayout(platform::IniFile& ini, const std::string& iniFileSection, data::Table& table);

// A table's name for captions and layout sections: the file name without folder and extension, in the
// letter case it has on disk (KUNDEN for .../KUNDEN.DB).
std::string TableNameOf(const std::string& path);

// A layout section prefix made of a prefix and a table name; "[" and "]" in the name become "_", since a
// section name cannot hold them.
std::string LayoutSectionName(const std::string& prefix, const std::string& tableName);

} // namespace tabwell::components
