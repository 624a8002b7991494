/*
 * Parses the options of the whole-folder command and checks that they fit together.
 * ParseFolderOption takes one argument at a time and fills cl.folder; SettleFolder needs all of
 * them read, since it judges combinations, and then selects the command. A new option has to be
 * added to the parser, to the list in SettleFolder's message and to the usage text.
 */
#include "cli/CommandLine.h"

namespace tabwell::cli {

// Returns false for an argument it does not know, leaving cl unchanged. value is called only in
// the branches whose option takes a value, so a plain switch asks for none.
bool ParseFolderOption(const std::string& arg, const std::function<std::string()>& value, CommandLine& cl)
{
    FolderChoice& f = cl.folder;
    if (arg == "--all") {
        f.folder = value();
    } else if (arg == "--into") {
        const std::string into = value();
        // Only the first colon splits, so "csv:/data/a:b" gives the target "csv" and the path
        // "/data/a:b". A missing colon or an empty path, as in "csv:", is refused here; an empty
        // target, as in ":x", by the check of the names below.
        const size_t colon = into.find(':');
        if (colon == std::string::npos || colon + 1 == into.size())
            throw UsageError("--into takes sqlite:FILE, csv:FOLDER or jsonl:FOLDER, not '" + into + "'");
        f.target = into.substr(0, colon);
        f.into = into.substr(colon + 1);
        if (f.target != "sqlite" && f.target != "csv" && f.target != "jsonl")
            throw UsageError("--into takes sqlite:FILE, csv:FOLDER or jsonl:FOLDER, not '" + into + "'");
    } else if (arg == "--schema") {
        f.schema = value();
    } else if (arg == "--report") {
        f.report = value();
    } else if (arg == "--replace") {
        f.replace = true;
    } else if (arg == "--skip-unreadable-memos") {
        f.skipUnreadableMemos = true;
    } else if (arg == "--include-deleted") {
        f.includeDeleted = true;
    } else {
        return false;
    }
    f.given = true;
    return true;
}

void SettleFolder(CommandLine& cl, const std::vector<std::string>& positional)
{
    const FolderChoice& f = cl.folder;
    if (!positional.empty())
        throw UsageError("--all takes the folder as its value, not '" + positional[0] + "' besides");
    // An empty folder means --all was not given or had an empty value, while another folder option
    // brought the parser here.
    if (f.folder.empty())
        throw UsageError(
            "--into, --schema, --report, --replace, --skip-unreadable-memos and --include-deleted "
            "belong to --all DIR");
    // Either destination is enough. RunFolder relies on this: without a schema it goes straight on
    // to migrate into f.into.
    if (f.into.empty() && !f.schema)
        throw UsageError("--all needs --into sqlite:FILE, csv:FOLDER or jsonl:FOLDER, or --schema FOLDER");
    if (cl.migrationOptionGiven && !f.schema)
        throw UsageError("--sql-dialect chooses the statements of --schema FOLDER and goes with it");
    if (cl.password && cl.passwordFile)
        throw UsageError("give either --password or --password-file");
    cl.command = Command::Folder;
}

// The exit statuses told at the end repeat kExitSomeTablesFailed and kExitFailed as RunFolder
// returns them, so they change together.
std::string FolderUsageText()
{
    return "\n"
           "Whole folders (every .DB and .DBF table of DIR, not its subfolders):\n"
           "  tabwell-export --all DIR --into sqlite:FILE|csv:FOLDER|jsonl:FOLDER [options]\n"
           "  --into sqlite:FILE       one SQLite database, a table per source table, with keys and indexes\n"
           "  --into csv:FOLDER        one .csv (or jsonl: .jsonl) file per table, binary values beside\n"
           "  --replace                replace an existing FILE, or write into a FOLDER that is not empty\n"
           "  --codepage N             code page of the tables whose header names none (default: detected)\n"
           "  --password-file FILE     password of every protected table\n"
           "  --skip-unreadable-memos  a table whose memos cannot be read goes without them (NULL)\n"
           "  --include-deleted        dBASE records marked deleted too, with a column _deleted\n"
           "  --report FILE            the run report as JSON (it is always shown on standard error)\n"
           "  --schema FOLDER          schema.json and schema.sql of every table, without the data\n"
           "  --sql-dialect NAME       the statements of schema.sql: sqlite (default) or postgresql\n"
           "  exit status 0: every table went through; 3: some did not (the others are written);\n"
           "  1: the destination cannot be written\n"
           "\n";
}

} // namespace tabwell::cli
