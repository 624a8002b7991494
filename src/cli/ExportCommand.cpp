#include "cli/ExportCommand.h"

#include "app/ExportSetJob.h"
#include "cli/CollectedMessages.h"
#include "cli/InfoReport.h"
#include "cli/TerminalProgress.h"
#include "data/Table.h"
#include "export/ExportRun.h"
#include "export/FieldGrid.h"
#include "export/MigrationValues.h"
#include "export/OutputFile.h"
#include "filter/ExportRange.h"
#include "migrate/CodePageDetection.h"
#include "platform/Error.h"
#include "platform/Messages.h"
#include "platform/Strings.h"

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <termios.h>
#include <unistd.h>

namespace tabwell::cli {

namespace {

using exporting::GridColumn;

std::optional<std::string> ReadPasswordFile(const std::string& path)
{
    // A folder opens as a stream that reads nothing, which would pass as an empty password.
    std::error_code ec;
    if (std::filesystem::is_directory(path, ec))
        throw Error("the password file " + path + " is a folder, not a file");
    std::ifstream in(path, std::ios::binary);
    if (!in)
        throw Error("cannot read the password file " + path + ": " + std::strerror(errno));
    std::string line;
    std::getline(in, line);
    if (!line.empty() && line.back() == '\r')
        line.pop_back();
    return line;
}

// Asks on the terminal without echo; nothing when there is no terminal to ask on.
std::optional<std::string> AskPassword(const std::string& tablePath)
{
    if (!::isatty(STDIN_FILENO) || !::isatty(STDERR_FILENO))
        return std::nullopt;
    std::fprintf(stderr, "Password for %s: ", tablePath.c_str());
    std::fflush(stderr);
    termios saved{};
    const bool haveTerm = ::tcgetattr(STDIN_FILENO, &saved) == 0;
    if (haveTerm) {
        termios quiet = saved;
        quiet.c_lflag &= static_cast<tcflag_t>(~ECHO);
        ::tcsetattr(STDIN_FILENO, TCSAFLUSH, &quiet);
    }
    std::string password;
    int c;
    while ((c = std::fgetc(stdin)) != EOF && c != '\n')
        password.push_back(static_cast<char>(c));
    if (haveTerm)
        ::tcsetattr(STDIN_FILENO, TCSAFLUSH, &saved);
    std::fputc('\n', stderr);
    return password;
}

migrate::CodePageDecision OpenTable(const CommandLine& cl, data::Table& table)
{
    data::OpenOptions options;
    if (cl.password) {
        const std::string password = *cl.password;
        options.passwords = [password](const std::string&) { return std::optional<std::string>(password); };
    } else if (cl.passwordFile) {
        const std::optional<std::string> password = ReadPasswordFile(*cl.passwordFile);
        options.passwords = [password](const std::string&) { return password; };
    } else {
        options.passwords = AskPassword;
    }
    options.passwords = migrate::AskOnce(std::move(options.passwords));
    // The code page is decided before the table opens: the header's, --codepage, or what its text tells.
    // A table that cannot be opened raises its own error below.
    migrate::CodePageDecision decision;
    try {
        migrate::OpenDecided(cl.table, options, cl.codePage, true, decision);
    } catch (const std::exception&) {
        decision = {cl.codePage, migrate::CodePageSource::Given};
    }
    options.codePageOverride = decision.codePage;
    table.SetTableName(cl.table);
    table.SetOptions(std::move(options));
    table.Open();
    return decision;
}

void SetRow(exporting::FieldGrid& grid, int row, const data::Field& field, bool marked,
            const std::string& size)
{
    if (row >= grid.RowCount())
        grid.SetRowCount(row + 1);
    grid.SetCell(GridColumn::Export, row, marked ? exporting::FieldGrid::kMarked : "");
    grid.SetCell(GridColumn::Fieldname, row, field.FieldName());
    grid.SetCell(GridColumn::Type, row, std::string(data::TypeCode(field.Kind())));
    grid.SetCell(GridColumn::Size, row, size);
}

// The grid the window would hold for these choices: the chosen fields first, marked, in the order given,
// then every other field unmarked, so bounds can name any field of the table.
void BuildGrid(const CommandLine& cl, data::Table& table, exporting::FieldGrid& grid)
{
    grid.ClearFieldList();
    if (cl.fields.empty()) {
        grid.LoadFromTable(table);
        for (int r = 1; r < grid.RowCount(); ++r) {
            if (!grid.Cell(GridColumn::Fieldname, r).empty())
                grid.SetCell(GridColumn::Export, r, exporting::FieldGrid::kMarked);
        }
    } else {
        std::vector<bool> listed(static_cast<size_t>(table.FieldCount()), false);
        int row = 1;
        for (const FieldChoice& choice : cl.fields) {
            data::Field* field = table.FindField(choice.name);
            if (!field)
                throw EngineError(platform::messages::FieldNotFound(choice.name));
            listed[static_cast<size_t>(field->Index())] = true;
            SetRow(grid, row++, *field, true, choice.size ? *choice.size : std::to_string(field->Size()));
        }
        for (int p = 0; p < table.FieldCount(); ++p) {
            if (!listed[static_cast<size_t>(p)]) {
                data::Field& field = table.Fields(p);
                SetRow(grid, row++, field, false, std::to_string(field.Size()));
            }
        }
    }
    auto setBound = [&](GridColumn column, const std::pair<std::string, std::string>& bound) {
        for (int r = 1; r < grid.RowCount(); ++r) {
            if (platform::EqualsIgnoreAsciiCase(grid.Cell(GridColumn::Fieldname, r), bound.first)) {
                grid.SetCell(column, r, bound.second);
                return;
            }
        }
        throw EngineError(platform::messages::FieldNotFound(bound.first));
    };
    for (const auto& bound : cl.fromBounds)
        setBound(GridColumn::From, bound);
    for (const auto& bound : cl.toBounds)
        setBound(GridColumn::To, bound);
}

// Every box the window would have shown, in order, and the error's own text where the boxes leave it out.
std::string ReportLine(const exporting::ExportResult& result)
{
    std::string line;
    for (const std::string& text : result.messages)
        line += (line.empty() ? "" : "; ") + text;
    if (!result.errorText.empty() && line.find(result.errorText) == std::string::npos)
        line += " (" + result.errorText + ")";
    return line;
}

// How a finished, cancelled or failed run ends the program.
CommandResult Outcome(const exporting::ExportResult& result)
{
    switch (result.status) {
    case exporting::ExportStatus::Finished:
        return {};
    case exporting::ExportStatus::Canceled:
        return {kExitInterrupted, exporting::kExportCanceled};
    case exporting::ExportStatus::Failed:
        break;
    }
    return {kExitFailed, ReportLine(result)};
}

bool ShowProgress(bool toStdout)
{
    // The progress line would run into the exported text on a terminal that shows both.
    return ::isatty(STDERR_FILENO) && !(toStdout && ::isatty(STDOUT_FILENO));
}

bool IsStdout(const std::optional<std::string>& output)
{
    return !output || *output == "-";
}

// Binary values of CSV and JSON Lines go to files beside the output; standard output has no place beside it.
void CheckMigrationOutput(const CommandLine& cl, data::Table& table, const exporting::FieldGrid& grid,
                          bool toStdout)
{
    if (!toStdout || cl.migration.format == exporting::MigrationFormat::Sql ||
        cl.migration.blobs == exporting::BlobPlacement::Inline)
        return;
    const bool dbase = table.Source().Info().format == "dBASE";
    for (int row : grid.SelectedRows()) {
        const data::Field* field = table.FindField(grid.Cell(GridColumn::Fieldname, row));
        if (field && exporting::MigrationKindOf(field->Def(), dbase) == exporting::MigrationKind::Binary)
            throw UsageError("field " + field->FieldName() +
                             " holds binary values: output to standard output needs --blobs inline");
    }
}

} // namespace

CommandResult RunInfo(const CommandLine& cl)
{
    data::Table table;
    const migrate::CodePageDecision decision = OpenTable(cl, table);
    const std::string report = InfoReport(table, migrate::CodePageSourceName(decision.source));
    if (std::fwrite(report.data(), 1, report.size(), stdout) != report.size() || std::fflush(stdout) != 0)
        return {kExitFailed, platform::messages::CannotWriteTo("standard output")};
    return {};
}

CommandResult RunExport(const CommandLine& cl)
{
    data::Table table;
    OpenTable(cl, table);
    if (!cl.indexName.empty())
        table.SetIndexName(cl.indexName);
    exporting::FieldGrid grid;
    BuildGrid(cl, table, grid);

    exporting::ExportOptions options;
    options.layout = cl.layout;
    options.separator = cl.separator;
    options.fieldNames = cl.header;
    const bool toStdout = IsStdout(cl.output);
    if (cl.layout == exporting::ExportLayout::Migration) {
        options.migration = cl.migration;
        CheckMigrationOutput(cl, table, grid, toStdout);
    }

    CollectedMessages messages;
    TerminalProgress progress(ShowProgress(toStdout));
    exporting::ExportRun run(grid, table, messages, progress);
    // A key range on the chosen index, put on and taken off as the window does with its range texts.
    // A bound that is not given is open, as an empty box of the range dialog; one given as "" is the
    // empty key, as in an export set.
    if (!cl.rangeFrom.empty() || !cl.rangeTo.empty()) {
        filter::ExportRange range;
        range.active = true;
        range.begin1 = !cl.rangeFrom.empty() ? cl.rangeFrom[0] : "";
        range.begin2 = cl.rangeFrom.size() > 1 ? cl.rangeFrom[1] : "";
        range.end1 = !cl.rangeTo.empty() ? cl.rangeTo[0] : "";
        range.end2 = cl.rangeTo.size() > 1 ? cl.rangeTo[1] : "";
        range.openStart = !cl.rangeFromGiven[0];
        range.openEnd = !cl.rangeToGiven[0];
        run.applyExportRange = [range](data::Table& t) { filter::ApplyExportRange(t, range); };
        run.cancelExportRange = [](data::Table& t) { t.CancelRange(); };
    }
    exporting::ExportResult result;
    if (toStdout) {
        exporting::OutputFile out;
        out.Attach(STDOUT_FILENO, "standard output");
        result = run.Run(options, out);
    } else {
        options.destination = *cl.output;
        result = run.Run(options);
    }
    // What the migration formats had to change is told at the end, after the output is complete.
    if (!result.warningSummary.empty())
        std::fprintf(stderr, "tabwell-export: %s\n", result.warningSummary.c_str());
    return Outcome(result);
}

CommandResult RunExportSet(const CommandLine& cl)
{
    // The set's own destination unless -o names another; "-o -" is standard output.
    std::string output;
    if (cl.output)
        output = *cl.output == "-" ? "/dev/stdout" : *cl.output;
    CollectedMessages messages;
    TerminalProgress progress(ShowProgress(output == "/dev/stdout"));
    return Outcome(app::RunExportSet(cl.table, output, messages, progress, migrate::DecidingOpener({})));
}

} // namespace tabwell::cli
