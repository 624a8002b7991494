/*
 * Runs outside readers of Paradox and dBASE tables through the shell and hands back the lines they
 * print. Each dump function first settles whether its tool can run and returns no value if it
 * cannot. A tool that runs but fails on the table yields a single line naming that table, so a
 * failed read stays distinct from a missing tool.
 */
#include "data/OracleTools.h"

#include <cstdio>
#include <cstdlib>

namespace tabwell::test {

namespace fs = std::filesystem;

namespace {

const fs::path kOracleDir = fs::path(TABWELL_FIXTURES_DIR).parent_path() / "data" / "oracle";

// Inside single quotes the shell has no escape, so a quote in the text closes the string, adds an
// escaped quote and reopens it: it's becomes 'it'\''s'.
std::string Quote(const std::string& text)
{
    std::string out = "'";
    for (char c : text) {
        if (c == '\'')
            out += "'\\''";
        else
            out += c;
    }
    return out + "'";
}

std::optional<std::vector<std::string>> RunLines(const std::string& command)
{
    FILE* pipe = ::popen(command.c_str(), "r");
    if (!pipe)
        return std::nullopt;
    std::string output;
    char buffer[4096];
    size_t n = 0;
    while ((n = std::fread(buffer, 1, sizeof buffer, pipe)) > 0)
        output.append(buffer, n);
    const int status = ::pclose(pipe);
    if (status != 0)
        return std::nullopt;
    std::vector<std::string> lines;
    size_t start = 0;
    // Empty lines in the middle are kept, but a final line break adds none: "a\n\nb\n" gives "a",
    // "" and "b".
    while (start < output.size()) {
        size_t end = output.find('\n', start);
        if (end == std::string::npos)
            end = output.size();
        lines.push_back(output.substr(start, end - start));
        start = end + 1;
    }
    return lines;
}

} // namespace

std::optional<std::vector<std::string>> PxlibDump(const TempDir& dir, const fs::path& table,
                                                  const fs::path& blobFile)
{
    // The program is built once in each directory; later calls with the same one reuse it.
    const fs::path program = dir / "px_dump";
    if (!fs::exists(program)) {
        const std::string build = "cc -std=c99 -o " + Quote(program.string()) + " " +
                                  Quote((kOracleDir / "px_dump.c").string()) +
                                  " $(pkg-config --cflags --libs pxlib) >/dev/null 2>&1";
        if (std::system(build.c_str()) != 0)
            return std::nullopt;
    }
    std::string command = Quote(program.string()) + " " + Quote(table.string());
    if (!blobFile.empty())
        command += " " + Quote(blobFile.string());
    auto lines = RunLines(command + " 2>/dev/null");
    if (!lines)
        return std::vector<std::string>{"pxlib could not read " + table.string()};
    // pxlib prints its warnings among the records.
    std::erase_if(*lines, [](const std::string& line) { return line.rfind("PXLib:", 0) == 0; });
    return lines;
}

std::optional<std::vector<std::string>> DbfDump(const fs::path& table)
{
    if (!fs::exists("/usr/bin/python3"))
        return std::nullopt;
    const std::string command =
        "/usr/bin/python3 " + Quote((kOracleDir / "dbf_dump.py").string()) + " " + Quote(table.string());
    // Probing the import on its own keeps a missing module apart from a table the script cannot
    // read.
    if (std::system(("/usr/bin/python3 -c 'import dbf' >/dev/null 2>&1")) != 0)
        return std::nullopt;
    auto lines = RunLines(command + " 2>&1");
    if (!lines)
        return std::vector<std::string>{"python3-dbf could not read " + table.string()};
    return lines;
}

} // namespace tabwell::test
