#pragma once

#include <string>

namespace tabwell::data {
class Table;
}

namespace tabwell::cli {

// What --info prints about an open table: its file format, code page, record counts, fields (name, type
// code, size) and indexes (name, fields, options). codePageSource, when given, follows the code page in
// brackets: where it came from.
std::string InfoReport(data::Table& table, const char* codePageSource = nullptr);

} // namespace tabwell::cli
