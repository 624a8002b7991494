#pragma once

#include <string>

namespace tabwell::data {
class Table;
}

namespace tabwell::cli {

// What --info prints about an open table: its file format, code page, record counts, fields (name, type
// code, size) and indexes (name, fields, options).
std::string InfoReport(data::Table& table);

} // namespace tabwell::cli
