#pragma once

#include "cli/CommandLine.h"

#include <string>

namespace tabwell::cli {

// The outcome of one command: the exit status and, on failure, the one line for standard error (without the
// program's name).
struct CommandResult
{
    int status = 0;
    std::string message;
};

inline constexpr int kExitFailed = 1;
inline constexpr int kExitUsage = 2;
inline constexpr int kExitInterrupted = 130;

// --info TABLE: the report goes to standard output.
CommandResult RunInfo(const CommandLine& cl);
// TABLE [options]: the same export the desktop program runs for the same choices.
CommandResult RunExport(const CommandLine& cl);
// SET.EXP [-o FILE]: the export an export set describes.
CommandResult RunExportSet(const CommandLine& cl);

} // namespace tabwell::cli
