#pragma once

// Running tabwell-export from a test as a shell would: quoted arguments, standard input empty, both outputs
// collected.

#include "support/TestPaths.h"

#include <cstdlib>
#include <string>
#include <sys/wait.h>
#include <vector>

namespace tabwell::test {

// The text in single quotes for /bin/sh, a quote inside written as '\''.
inline std::string ShellQuote(const std::string& text)
{
    std::string quoted = "'";
    for (char c : text)
        quoted += c == '\'' ? std::string("'\\''") : std::string(1, c);
    return quoted + "'";
}

struct CliOutcome
{
    int status = -1;
    std::string out;
    std::string err;
};

// Runs the program with the given arguments and collects its exit status and both outputs.
inline CliOutcome RunCli(const std::vector<std::string>& args)
{
    TempDir dir;
    std::string command = ShellQuote(TABWELL_EXPORT_EXE);
    for (const std::string& a : args)
        command += " " + ShellQuote(a);
    command +=
        " </dev/null >" + ShellQuote((dir / "out").string()) + " 2>" + ShellQuote((dir / "err").string());
    const int raw = std::system(command.c_str());
    CliOutcome o;
    o.status = WIFEXITED(raw) ? WEXITSTATUS(raw) : -1;
    o.out = ReadFileBytes(dir / "out");
    o.err = ReadFileBytes(dir / "err");
    return o;
}

inline std::string Fixture(const std::string& name)
{
    return FixturePath(name).string();
}

} // namespace tabwell::test
