/*
 * Runs the program: it parses the arguments, hands them to the function of the chosen command and
 * turns the outcome into the exit status. Messages of failed commands and of exceptions caught
 * here go through Fail, which puts them on standard error as one line.
 */
#include "cli/CommandLine.h"
#include "cli/ExportCommand.h"
#include "cli/FolderCommand.h"

#include <cstdio>
#include <cstring>
#include <exception>
#include <string>
#include <vector>

using namespace tabwell::cli;

namespace {

int Fail(int status, const std::string& message)
{
    // One line, whatever the message holds.
    std::string line = message;
    for (char& c : line) {
        if (c == '\n' || c == '\r')
            c = ' ';
    }
    std::fprintf(stderr, "tabwell-export: %s\n", line.c_str());
    return status;
}

} // namespace

int main(int argc, char** argv)
{
    std::vector<std::string> args(argv + 1, argv + argc);
    // A password given as such is blanked in the arguments at once, so that /proc/PID/cmdline and the
    // process list no longer show it while the export runs.
    const SecretRead blank = [argv](size_t argument, size_t offset) {
        // The parser's index leaves out the program name, so its argument 0 is argv[1]. args holds
        // copies, which blanking does not touch. The test against the length keeps the subtraction
        // from wrapping around, and explicit_bzero is used because a plain memset may be optimized
        // away.
        char* text = argv[argument + 1];
        const size_t length = std::strlen(text);
        if (offset < length)
            ::explicit_bzero(text + offset, length - offset);
    };
    CommandLine cl;
    try {
        cl = ParseCommandLine(args, blank);
    } catch (const UsageError& e) {
        return Fail(kExitUsage, e.what());
    }
    try {
        CommandResult result;
        switch (cl.command) {
        case Command::Help:
            std::fputs(UsageText().c_str(), stdout);
            return 0;
        case Command::Version:
            std::puts("tabwell-export 0.1.0");
            return 0;
        case Command::Info:
            result = RunInfo(cl);
            break;
        case Command::Export:
            result = RunExport(cl);
            break;
        case Command::ExportSet:
            result = RunExportSet(cl);
            break;
        case Command::Folder:
            result = RunFolder(cl);
            break;
        }
        if (result.status != 0)
            return Fail(result.status, result.message);
        return 0;
    } catch (const std::exception& e) {
        return Fail(kExitFailed, e.what());
    } catch (...) {
        return Fail(kExitFailed, "unexpected error");
    }
}
