#pragma once

#include "data/TableSource.h"

#include <filesystem>

namespace tabwell::data {
class Table;
}

namespace tabwell::test {

// The open options of the corpus's tables: its one protected table was made with the password "123".
data::OpenOptions CorpusOptions();
// Opens a corpus table with CorpusOptions; false for a table the engine refuses at open (those have tests of
// their own).
bool OpenCorpusTable(data::Table& table, const std::filesystem::path& path);

} // namespace tabwell::test
