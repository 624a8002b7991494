/*
 * Runs the whole-folder command: it turns the parsed choices into FolderOptions, writes the schema
 * when one is asked for, then has MigrateFolder convert the tables. During the migration,
 * callbacks redraw one progress line and report a pending SIGINT or SIGTERM through a flag the
 * signal handler sets. Each way out of the migration first puts the previous handlers back and
 * erases the line, so that later text starts on a clean row. The report then decides the exit
 * status.
 */
#include "cli/FolderCommand.h"

#include "migrate/FolderMigration.h"
#include "platform/Error.h"

#include <chrono>
#include <csignal>
#include <cstdio>
#include <fstream>
#include <unistd.h>

namespace tabwell::cli {

namespace {

// Written by the signal handler and read by the canceled callback, hence the type the language
// standard lets a handler write.
volatile std::sig_atomic_t g_interrupted = 0;

void OnInterrupt(int)
{
    g_interrupted = 1;
}

// Counts in millions of bytes, not in units of 1024 * 1024: 2500000 gives "2.5 MB". The largest
// uint64_t needs 19 characters, which the buffer holds.
std::string Megabytes(uint64_t bytes)
{
    char buffer[32];
    std::snprintf(buffer, sizeof buffer, "%.1f MB", static_cast<double>(bytes) / 1e6);
    return buffer;
}

// One line on a terminal, rewritten a few times a second: tables done, records, bytes and time left.
class FolderProgressLine
{
public:
    explicit FolderProgressLine(bool show) : m_show(show), m_start(std::chrono::steady_clock::now()) {}
    ~FolderProgressLine() { Erase(); }

    void Show(const migrate::FolderProgress& p)
    {
        if (!m_show)
            return;
        const auto now = std::chrono::steady_clock::now();
        // The m_drawn test lets the first call draw at once, as m_last holds no drawing time yet.
        if (m_drawn && now - m_last < std::chrono::milliseconds(200))
            return;
        m_last = now;
        const double seconds = std::chrono::duration<double>(now - m_start).count();
        std::string left = "";
        // Time left assumes the average speed so far: 25 of 100 MB in 10 s gives 10 * 75 / 25 = 30
        // s. Without bytes done the division has no divisor, and in the first half second the
        // average says little.
        if (p.bytesDone > 0 && p.bytesTotal > p.bytesDone && seconds > 0.5)
            left = ", " +
                   std::to_string(
                       static_cast<long long>(seconds * static_cast<double>(p.bytesTotal - p.bytesDone) /
                                              static_cast<double>(p.bytesDone))) +
                   " s left";
        const int width = 20;
        // For 25 of 100 MB this is 20 * 25 / 100 = 5 marks, and the resize below fills up with 15
        // dots. The same resize cuts the bar to 20 should more bytes be done than the total. A
        // total of 0 shows an empty bar.
        const int filled = p.bytesTotal > 0 ? static_cast<int>(width * p.bytesDone / p.bytesTotal) : 0;
        std::string bar(static_cast<size_t>(filled), '#');
        bar.resize(width, '.');
        std::fprintf(stderr, "\r[%s] tables %zu/%zu, %llu records, %s of %s%s\033[K", bar.c_str(),
                     p.tablesDone, p.tableCount, static_cast<unsigned long long>(p.records),
                     Megabytes(p.bytesDone).c_str(), Megabytes(p.bytesTotal).c_str(), left.c_str());
        std::fflush(stderr);
        m_drawn = true;
    }

    void Erase()
    {
        if (m_drawn)
            std::fputs("\r\033[K", stderr);
        m_drawn = false;
    }

private:
    bool m_show;
    bool m_drawn = false;
    std::chrono::steady_clock::time_point m_start;
    std::chrono::steady_clock::time_point m_last;
};

// The file is read as binary, so a line ended by CR LF keeps its CR, which is dropped here lest it
// count as part of the password.
std::optional<std::string> FirstLine(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    if (!in)
        throw Error("cannot read the password file " + path);
    std::string line;
    std::getline(in, line);
    if (!line.empty() && line.back() == '\r')
        line.pop_back();
    return line;
}

} // namespace

CommandResult RunFolder(const CommandLine& cl)
{
    const FolderChoice& f = cl.folder;
    migrate::FolderOptions options;
    options.folder = f.folder;
    options.into = f.into;
    options.target = f.target == "csv"     ? migrate::FolderTarget::Csv
                     : f.target == "jsonl" ? migrate::FolderTarget::JsonLines
                                           : migrate::FolderTarget::Sqlite;
    options.replace = f.replace;
    options.codePage = cl.codePage;
    options.skipUnreadableMemos = f.skipUnreadableMemos;
    options.includeDeleted = f.includeDeleted;
    // Every protected table is served by the one password given; without one such tables are skipped.
    std::optional<std::string> password = cl.password;
    if (cl.passwordFile)
        password = FirstLine(*cl.passwordFile);
    options.passwords = [password](const std::string&) { return password; };

    // The schema comes first, and its failure ends the command before any data is migrated. With
    // --schema alone there is no destination and the work ends here.
    if (f.schema) {
        try {
            migrate::WriteSchema(f.folder, *f.schema, cl.codePage, options.passwords, cl.migration.dialect);
        } catch (const std::exception& e) {
            return {kExitFailed, e.what()};
        }
        if (f.into.empty())
            return {};
    }

    FolderProgressLine line(::isatty(STDERR_FILENO) != 0);
    options.progress = [&line](const migrate::FolderProgress& p) { line.Show(p); };
    options.canceled = [] { return g_interrupted != 0; };
    auto previous = std::signal(SIGINT, OnInterrupt);
    auto previousTerm = std::signal(SIGTERM, OnInterrupt);
    migrate::FolderReport report;
    try {
        report = migrate::MigrateFolder(options);
    } catch (const Abort&) {
        std::signal(SIGINT, previous);
        std::signal(SIGTERM, previousTerm);
        line.Erase();
        return {kExitInterrupted, "interrupted; " + f.into + " is left as it was"};
    } catch (const std::exception& e) {
        std::signal(SIGINT, previous);
        std::signal(SIGTERM, previousTerm);
        line.Erase();
        return {kExitFailed, e.what()};
    }
    std::signal(SIGINT, previous);
    std::signal(SIGTERM, previousTerm);
    line.Erase();
    const std::string text = migrate::ReportText(report);
    std::fputs(text.c_str(), stderr);
    if (f.report) {
        std::ofstream out(*f.report, std::ios::binary | std::ios::trunc);
        out << migrate::ReportJson(report);
        // Closing flushes the buffered text, so a write that fails only at that point still shows
        // in the stream state tested next. This failure returns ahead of the check for failed
        // tables.
        out.close();
        if (!out)
            return {kExitFailed, "cannot write the report " + *f.report};
    }
    if (!report.ok)
        return {kExitSomeTablesFailed, "some tables did not go through; the others are written"};
    return {};
}

} // namespace tabwell::cli
