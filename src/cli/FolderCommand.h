#pragma once

#include "cli/CommandLine.h"
#include "cli/ExportCommand.h"

namespace tabwell::cli {

inline constexpr int kExitSomeTablesFailed = 3;

// --all DIR: every table of a folder into one SQLite database or a folder of CSV or JSON Lines files,
// with a report at the end.
CommandResult RunFolder(const CommandLine& cl);

} // namespace tabwell::cli
