#pragma once

#include <string>
#include <vector>

namespace tabwell::data {

// The table file and the files beside it that belong to it, as far as they exist: for a Paradox table its
// blob file, primary and secondary index files and the family's other files (.MB, .PX, .Xnn/.Ynn,
// .XGn/.YGn, .VAL, .TV, .FAM), for a dBASE table its memo and index files (.DBT, .FPT, .MDX, .NDX, .CDX);
// each has the table's base name in any case. The table file itself comes first, whether it exists or not.
std::vector<std::string> TableFiles(const std::string& tablePath);

// Two table names stand for one file when they name the same existing file, or, for names without a file
// behind them, when they are the same path.
bool SameTableFile(const std::string& a, const std::string& b);

} // namespace tabwell::data
