#pragma once

#include <string>

namespace tabwell::components {

// The INI file the list form's grid keeps its layouts in: in `directory` (the per-user data directory), named
// after the program file up to its first "." (the whole name when the "." comes first) with ".INI".
std::string ListIniFileName(const std::string& directory, const std::string& programFile);

} // namespace tabwell::components
