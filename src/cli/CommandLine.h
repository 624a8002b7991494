#pragma once

#include "export/ExportOptions.h"

#include <functional>
#include <optional>
#include <stdexcept>
#include <string>
#include <utility>
#include <vector>

namespace tabwell::cli {

// A command line that cannot be run as given; the message says what is wrong.
class UsageError : public std::runtime_error
{
public:
    using std::runtime_error::runtime_error;
};

enum class Command
{
    Help,
    Version,
    Info,      // --info TABLE
    Export,    // TABLE [options]
    ExportSet, // SET.EXP [-o FILE]
    Folder,    // --all DIR --into sqlite:FILE|csv:FOLDER|jsonl:FOLDER, or --schema FOLDER
};

// The choices of a run over a whole folder of tables (--all).
struct FolderChoice
{
    std::string folder;                // --all DIR
    std::string target;                // "sqlite", "csv" or "jsonl" of --into
    std::string into;                  // the FILE or FOLDER of --into
    std::optional<std::string> schema; // --schema FOLDER
    std::optional<std::string> report; // --report FILE
    bool replace = false;
    bool skipUnreadableMemos = false;
    bool includeDeleted = false;
    bool given = false; // any of these options
};

// One --fields entry: the field and, when given, the text of its Size cell.
struct FieldChoice
{
    std::string name;
    std::optional<std::string> size;
};

// The choices of one call of tabwell-export.
struct CommandLine
{
    Command command = Command::Help;
    std::string table;                 // the table file, or the export set file
    std::optional<std::string> output; // -o FILE; standard output when absent or "-"
    std::vector<FieldChoice> fields;   // empty: every field in table order with its own size
    exporting::ExportLayout layout = exporting::ExportLayout::Columns;
    std::string separator = "<TAB>"; // the separator combo's text
    bool header = true;
    std::string indexName;
    std::vector<std::pair<std::string, std::string>> fromBounds; // field, text of its From cell
    std::vector<std::pair<std::string, std::string>> toBounds;
    std::vector<std::string> rangeFrom; // key range start, one text per key field (at most two)
    std::vector<std::string> rangeTo;
    bool rangeFromGiven[2] = {false, false};
    bool rangeToGiven[2] = {false, false};
    int codePage = 0;
    std::optional<std::string> password; // never printed
    std::optional<std::string> passwordFile;

    // The migration formats (--format csv|jsonl|sql and the options that belong to them).
    std::optional<exporting::ExportLayout> formatLayout; // the layout --format chose, when given
    bool layoutGiven = false;
    bool separatorGiven = false;
    bool migrationOptionGiven = false; // --line-end, --encoding, --blobs or --sql-dialect
    exporting::MigrationOptions migration;

    FolderChoice folder;
};

// Told where a secret stood as soon as it has been read: the position of the argument in args and the
// offset of the secret in it (after "--password=", or 0), so the caller can blank it in the process's own
// arguments.
using SecretRead = std::function<void(size_t argument, size_t offset)>;

// Reads argv; raises UsageError.
CommandLine ParseCommandLine(const std::vector<std::string>& args, const SecretRead& secretRead = {});

// The options of a folder run (FolderOptions.cpp); false for an argument that is none of them.
bool ParseFolderOption(const std::string& arg, const std::function<std::string()>& value, CommandLine& cl);
// Checks a folder run's choices once every argument is read; raises UsageError.
void SettleFolder(CommandLine& cl, const std::vector<std::string>& positional);
// The --help lines of the folder run.
std::string FolderUsageText();

// The text of --help.
std::string UsageText();

} // namespace tabwell::cli
