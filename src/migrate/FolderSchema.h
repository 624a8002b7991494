#pragma once

// What the data, the schema and the report files of a folder migration share: the columns a table is written
// with, the names given to tables and indexes, and the quoting of SQL names and JSON texts.

#include "data/TableSource.h"
#include "export/MigrationWriter.h"

#include <string>
#include <string_view>
#include <vector>

namespace tabwell::migrate {

// What one table is written with: the columns of every field and the primary key.
struct TablePlan
{
    std::vector<exporting::MigrationWriter::Column> columns;
    std::vector<size_t> primaryKey;
};

TablePlan PlanOf(data::TableSource& source);

// A name not taken yet without regard to ASCII case: the name itself, or with "_2", "_3" ... It is added to
// `taken`.
std::string FreeName(const std::string& name, std::vector<std::string>& taken);

// The name in double quotes for SQL, a quote inside doubled and NUL left out.
std::string QuotedIdentifier(std::string_view name);

// The text as a JSON string, in double quotes.
std::string JsonString(std::string_view text);

} // namespace tabwell::migrate
