/*
 * Turns the arguments of tabwell-export into one CommandLine value, or raises UsageError with the
 * text for the user. ParseCommandLine walks the arguments once; those it does not know itself go
 * first to ParseMigrationOption and then to ParseFolderOption, and what is left counts as a table
 * name. Checks that involve several options wait until the walk is over, so they do not depend on
 * the order of the arguments. SettleFormat then completes a single export, and SettleFolder a
 * folder run.
 */
#include "cli/CommandLine.h"

#include "app/ExportSetFile.h"
#include "platform/CodePage.h"
#include "platform/Strings.h"

#include <charconv>
#include <filesystem>
#include <functional>
#include <initializer_list>
#include <utility>

namespace tabwell::cli {

namespace {

// Only the first equals sign splits, so NAME=A=B gives the field NAME and the text A=B. An empty
// name is refused, while NAME= passes and gives an empty text.
std::pair<std::string, std::string> SplitAtEquals(const std::string& option, const std::string& text)
{
    const size_t eq = text.find('=');
    if (eq == std::string::npos || eq == 0)
        throw UsageError(option + " takes NAME=TEXT, not '" + text + "'");
    return {text.substr(0, eq), text.substr(eq + 1)};
}

// Cuts the list at its commas and keeps the order given: "NAME,CITY:20" yields NAME without a size
// and CITY with the size text "20". Nothing is trimmed. An empty list, a doubled comma and a
// trailing comma all raise, because each leaves an empty item.
std::vector<FieldChoice> ParseFields(const std::string& list)
{
    std::vector<FieldChoice> fields;
    size_t start = 0;
    while (true) {
        const size_t comma = list.find(',', start);
        const std::string item =
            list.substr(start, comma == std::string::npos ? std::string::npos : comma - start);
        if (item.empty())
            throw UsageError("--fields: empty field name in '" + list + "'");
        FieldChoice choice;
        // A field name may itself hold a colon; the Size is what follows the last one.
        const size_t colon = item.rfind(':');
        // Without a colon the size stays unset, whereas "CITY:" sets it to an empty text; whether
        // it is a number is not checked here. "A:B" is read as field A with size B, so a name that
        // itself holds a colon needs another one after it.
        if (colon == std::string::npos) {
            choice.name = item;
        } else {
            choice.name = item.substr(0, colon);
            choice.size = item.substr(colon + 1);
            if (choice.name.empty())
                throw UsageError("--fields: empty field name in '" + list + "'");
        }
        fields.push_back(std::move(choice));
        if (comma == std::string::npos)
            break;
        start = comma + 1;
    }
    return fields;
}

// from_chars skips no blanks and takes no plus sign, and the comparison of end refuses trailing
// characters, so " 850" and "850x" both fail. A number too large for int sets ec and fails too.
// Zero is refused because CommandLine::codePage holds it when no code page was given.
int ParseCodePage(const std::string& text)
{
    int value = 0;
    auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), value);
    if (ec != std::errc() || end != text.data() + text.size() || value <= 0)
        throw UsageError("--codepage takes a code page number such as 850 or 1252, not '" + text + "'");
    if (!platform::CodePage::Find(value))
        throw UsageError("--codepage " + text + ": code page " + std::to_string(value) +
                         " is not one the program knows (such as 437, 850 or 1252)");
    return value;
}

// Answers 0 for UTF-8, a constant for UTF-8 with a byte order mark, or the code page number
// itself. A typed 0 is refused, so the value 0 can only come from the words for UTF-8, which
// SettleFormat relies on. Numbers are checked here for their form only.
int ParseEncoding(const std::string& text)
{
    const std::string upper = platform::UpperAscii(text);
    if (upper == "UTF-8" || upper == "UTF8")
        return 0;
    if (upper == "UTF-8-BOM" || upper == "UTF8-BOM")
        return exporting::MigrationOptions::kUtf8WithBom;
    int value = 0;
    auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), value);
    if (ec != std::errc() || end != text.data() + text.size() || value <= 0)
        throw UsageError("--encoding takes utf-8, utf-8-bom or a code page number such as 1252, not '" +
                         text + "'");
    return value;
}

// The choice an option's word names (in any case), or the usage error that lists the words it takes.
template <typename T>
T ChosenWord(const std::string& word, std::initializer_list<std::pair<const char*, T>> choices,
             const char* usage)
{
    // Only the user's word is converted, so the names in choices must be written in capitals; an
    // entry in small letters would never match.
    const std::string upper = platform::UpperAscii(word);
    for (const auto& [name, choice] : choices) {
        if (upper == name)
            return choice;
    }
    throw UsageError(usage);
}

// The options of the migration formats; false for an argument that is none of them.
bool ParseMigrationOption(const std::string& arg, const std::function<std::string()>& value, CommandLine& cl)
{
    // This branch returns before migrationOptionGiven is set: SettleFormat refuses that flag for
    // Columns and Lines, which --format may itself choose. Here and below, value is called only
    // once the option's name has matched, because the call may consume the next argument.
    if (arg == "--format") {
        const std::string format = platform::UpperAscii(value());
        if (format == "COLUMNS") {
            cl.formatLayout = exporting::ExportLayout::Columns;
        } else if (format == "LINES") {
            cl.formatLayout = exporting::ExportLayout::Lines;
        } else {
            // The layout is set before the word is known to be valid. An unknown word raises, and
            // the CommandLine being filled is lost with it.
            cl.formatLayout = exporting::ExportLayout::Migration;
            if (format == "CSV")
                cl.migration.format = exporting::MigrationFormat::Csv;
            else if (format == "JSONL")
                cl.migration.format = exporting::MigrationFormat::JsonLines;
            else if (format == "SQL")
                cl.migration.format = exporting::MigrationFormat::Sql;
            else
                throw UsageError("--format takes columns, lines, csv, jsonl or sql");
        }
        return true;
    }
    if (arg == "--line-end") {
        cl.migration.crlf =
            ChosenWord<bool>(value(), {{"CRLF", true}, {"LF", false}}, "--line-end takes crlf or lf");
    } else if (arg == "--encoding") {
        cl.migration.encoding = ParseEncoding(value());
    } else if (arg == "--blobs") {
        using exporting::BlobPlacement;
        cl.migration.blobs = ChosenWord<BlobPlacement>(
            value(), {{"FILES", BlobPlacement::SideFiles}, {"INLINE", BlobPlacement::Inline}},
            "--blobs takes files or inline");
    } else if (arg == "--sql-dialect") {
        using exporting::SqlDialect;
        cl.migration.dialect = ChosenWord<SqlDialect>(
            value(), {{"SQLITE", SqlDialect::Sqlite}, {"POSTGRESQL", SqlDialect::PostgreSql}},
            "--sql-dialect takes sqlite or postgresql");
    } else {
        // Nothing has called value on this path, so the position in the arguments is unchanged and
        // ParseFolderOption can still read the option's value.
        return false;
    }
    cl.migrationOptionGiven = true;
    return true;
}

// Puts --format and --layout together and checks that the options given belong to the format.
void SettleFormat(CommandLine& cl)
{
    // Only a --layout that was really given can disagree; the default Columns does not count. So
    // --format csv alone passes, and so does --format lines with --layout lines, but --format csv
    // with --layout columns raises.
    if (cl.formatLayout) {
        if (cl.layoutGiven && cl.layout != *cl.formatLayout)
            throw UsageError("--format and --layout disagree; give one of them");
        cl.layout = *cl.formatLayout;
    }
    if (cl.layout != exporting::ExportLayout::Migration) {
        if (cl.migrationOptionGiven)
            throw UsageError(
                "--line-end, --encoding, --blobs and --sql-dialect belong to --format csv, jsonl or sql");
        return;
    }
    cl.migration.header = cl.header;
    // Copied only when given, because the default in cl.separator is "<TAB>" while csv defaults to
    // a comma. Copying it unconditionally would turn every plain csv export into a tab-separated
    // one.
    if (cl.separatorGiven)
        cl.migration.separator = cl.separator;
    const exporting::MigrationFormat format = cl.migration.format;
    // The test is on the value, not on whether the option was given: --encoding utf-8 yields 0 and
    // passes with jsonl, while --encoding 1252 raises.
    if (format == exporting::MigrationFormat::JsonLines && cl.migration.encoding != 0)
        throw UsageError("JSON Lines are always UTF-8; --encoding belongs to csv and sql");
    if (format != exporting::MigrationFormat::Csv && cl.separatorGiven)
        throw UsageError("--separator belongs to --format csv (and the Columns layout)");
}

// A set saved without the extension is still a set: its text starts with the section "Settings".
bool IsExportSet(const std::string& path)
{
    // The path is tested first; StartsLikeExportSet is asked only when that test fails.
    return app::ExportSetFile::IsExportSetPath(path) || app::ExportSetFile::StartsLikeExportSet(path);
}

} // namespace

// The loop records what each argument says; the part after it picks the command and checks the
// combinations. Help wins over version, version over a folder run, and a folder run over a single
// table. A malformed value raises inside the loop, so "--layout x --help" ends in a UsageError and
// not in the help text.
CommandLine ParseCommandLine(const std::vector<std::string>& args, const SecretRead& secretRead)
{
    CommandLine cl;
    bool info = false;
    bool help = false;
    bool version = false;
    bool exportOptions = false; // an option that only an export of one table reads
    std::vector<std::string> positional;

    for (size_t i = 0; i < args.size(); ++i) {
        std::string arg = args[i];
        std::optional<std::string> inlineValue;
        // Splits at the first equals sign, so --from=NAME=TEXT becomes the option --from with the
        // value NAME=TEXT. Short options are not split: -o=FILE stays one word and is refused as
        // unknown.
        if (arg.rfind("--", 0) == 0) {
            const size_t eq = arg.find('=');
            if (eq != std::string::npos) {
                inlineValue = arg.substr(eq + 1);
                arg = arg.substr(0, eq);
            }
        }
        // A call without an inline value moves i forward, so each option may call this only once;
        // a second call would swallow the following argument. The next argument is taken as it
        // stands even if it begins with a dash: "-o --info" sets the output to "--info".
        auto value = [&]() -> std::string {
            if (inlineValue)
                return *inlineValue;
            if (i + 1 >= args.size())
                throw UsageError(arg + " needs a value");
            return args[++i];
        };
        // The argument that held the value just read, and where in it the value starts.
        auto valuePlace = [&]() -> std::pair<size_t, size_t> {
            // Right only after value has run, since i must already stand on the argument it
            // consumed. For "--password=abc" the argument has 14 characters and the value 3, so
            // the offset is 11.
            return inlineValue ? std::pair<size_t, size_t>{i, args[i].size() - inlineValue->size()}
                               : std::pair<size_t, size_t>{i, 0};
        };
        if (arg == "-h" || arg == "--help") {
            help = true;
        } else if (arg == "--version") {
            version = true;
        } else if (arg == "--info") {
            info = true;
        } else if (arg == "-o" || arg == "--output") {
            // A repeated -o overwrites the earlier one, and "-" is stored unchanged for the caller
            // to interpret.
            cl.output = value();
        } else if (arg == "--fields") {
            cl.fields = ParseFields(value());
            exportOptions = true;
        } else if (arg == "--layout") {
            const std::string layout = platform::UpperAscii(value());
            if (layout == "COLUMNS")
                cl.layout = exporting::ExportLayout::Columns;
            else if (layout == "LINES")
                cl.layout = exporting::ExportLayout::Lines;
            else
                throw UsageError("--layout takes columns or lines");
            cl.layoutGiven = true;
            exportOptions = true;
        } else if (arg == "--separator") {
            std::string text = value();
            // "TAB" and a tab typed as such stand for the combo's "<TAB>"; everything else is the combo's
            // text as it stands.
            if (text == "TAB" || text == "\t")
                text = "<TAB>";
            cl.separator = text;
            cl.separatorGiven = true;
            exportOptions = true;
        } else if (arg == "--header") {
            cl.header = true;
            exportOptions = true;
        } else if (arg == "--no-header") {
            cl.header = false;
            exportOptions = true;
        } else if (arg == "--index") {
            cl.indexName = value();
            exportOptions = true;
        } else if (arg == "--from") {
            // Bounds are appended in the order given; two for the same field are both kept.
            cl.fromBounds.push_back(SplitAtEquals(arg, value()));
            exportOptions = true;
        } else if (arg == "--to") {
            cl.toBounds.push_back(SplitAtEquals(arg, value()));
            exportOptions = true;
        } else if (arg == "--range-from" || arg == "--range-to" || arg == "--range-from2" ||
                   arg == "--range-to2") {
            // The texts of the range edits: --range-from and --range-from2 stand for the start of the first
            // and the second key field; --range-from given twice fills both, as the window's two boxes.
            const bool start = arg.starts_with("--range-from");
            auto& texts = start ? cl.rangeFrom : cl.rangeTo;
            auto& given = start ? cl.rangeFromGiven : cl.rangeToGiven;
            // The form ending in 2 takes slot 1; the plain form takes slot 0, or slot 1 once slot
            // 0 is filled. So "--range-from A --range-from B" and "--range-from2 B --range-from A"
            // both give A, B, and a third start raises. Starts and ends are counted separately.
            size_t slot = arg.ends_with('2') ? 1 : (given[0] ? 1 : 0);
            if (given[slot])
                throw UsageError(arg + " is given once per key field, for at most two key fields");
            // If only the second key field is given, this leaves an empty text in slot 0 while
            // given[0] stays false. That flag is what tells an open bound from one given as an
            // empty text.
            if (texts.size() < slot + 1)
                texts.resize(slot + 1);
            texts[slot] = value();
            given[slot] = true;
            exportOptions = true;
        } else if (arg == "--codepage") {
            // exportOptions is left alone here and for the two password options, so the folder and
            // export set checks below do not refuse them.
            cl.codePage = ParseCodePage(value());
        } else if (arg == "--password") {
            cl.password = value();
            // Reported at once, while i still stands on the value and before a later argument can
            // raise. cl.password holds its own copy, so blanking the original does not change it.
            if (secretRead) {
                const auto [index, offset] = valuePlace();
                secretRead(index, offset);
            }
        } else if (arg == "--password-file") {
            cl.passwordFile = value();
        } else if (ParseMigrationOption(arg, value, cl)) {
            // The dialect also chooses the statements of a folder's --schema.
            if (arg != "--sql-dialect")
                exportOptions = true;
        } else if (ParseFolderOption(arg, value, cl)) {
        } else if (arg.size() > 1 && arg[0] == '-' && arg != "-") {
            // Both helper parsers have declined the argument by now. A lone "-" is not counted as
            // an option and joins the table names.
            throw UsageError("unknown option " + arg + " (see --help)");
        } else {
            positional.push_back(arg);
        }
    }

    // Help and version return before the checks below, so they need no table and may stand beside
    // options that would otherwise conflict.
    if (help) {
        cl.command = Command::Help;
        return cl;
    }
    if (version) {
        cl.command = Command::Version;
        return cl;
    }
    // Must come before the table checks: a folder run may have no positional argument, and
    // SettleFolder receives whatever there is.
    if (cl.folder.given) {
        if (info || exportOptions || cl.output)
            throw UsageError("--all moves every table of a folder and takes no options of a single export");
        SettleFolder(cl, positional);
        return cl;
    }
    if (positional.empty())
        throw UsageError(info ? "--info needs a table file" : "no table given (see --help)");
    // An unquoted file name with a blank, such as My Table.DB, arrives as two arguments and ends
    // here as well.
    if (positional.size() > 1)
        throw UsageError("one table at a time, not '" + positional[0] + "' and '" + positional[1] + "'");
    cl.table = positional[0];
    if (cl.password && cl.passwordFile)
        throw UsageError("give either --password or --password-file");
    // Tested before IsExportSet, so a path given with --info is not examined for being an export
    // set.
    if (info) {
        if (cl.output)
            throw UsageError("--info prints to standard output and takes no -o");
        cl.command = Command::Info;
    } else if (IsExportSet(cl.table)) {
        if (exportOptions)
            throw UsageError("an export set brings its own choices; only -o may be given with it");
        cl.command = Command::ExportSet;
    } else {
        cl.command = Command::Export;
        // Needed only for a single table; for an export set, exportOptions has already refused
        // --format, --layout and --separator.
        SettleFormat(cl);
    }
    return cl;
}

// The words, defaults and limits in this text repeat what the parsers above accept and nothing
// ties the two together, so a change to an option has to be made in both places.
std::string UsageText()
{
    return "Usage:\n"
           "  tabwell-export --info TABLE\n"
           "  tabwell-export TABLE [-o FILE] [options]\n"
           "  tabwell-export SET.EXP [-o FILE]   (a set saved without the extension too)\n"
           "\n"
           "Writes the records of a Paradox (.DB) or dBASE (.DBF) table into a text file.\n"
           "\n"
           "  -o, --output FILE        destination, created anew (standard output when missing or -)\n"
           "  --fields LIST            fields to write in this order: NAME or NAME:SIZE, comma-separated\n"
           "                           (SIZE cuts string fields to that many characters)\n"
           "  --layout columns|lines   one record per line, or one value per line (default columns)\n"
           "  --separator TEXT         ;  ,  <TAB> (also TAB); anything else gives a blank (default <TAB>)\n"
           "  --header, --no-header    first line of field names, Columns only (default --header)\n"
           "  --from NAME=TEXT         lower bound of a field (repeatable)\n"
           "  --to NAME=TEXT           upper bound of a field (repeatable)\n"
           "  --index NAME             read the records in the order of this index\n"
           "  --range-from TEXT        key range start on the index: once per key field, at most two\n"
           "  --range-to TEXT          key range end, the same way\n"
           "  --range-from2 TEXT       key range start of the second key field\n"
           "  --range-to2 TEXT         key range end of the second key field\n"
           "                           (a start or end that is not given is open)\n"
           "  --codepage N             decode the table's texts from code page N (65001: UTF-8)\n"
           "  --password-file FILE     password of an encrypted Paradox table, read from the first line\n"
           "                           of FILE (the way to prefer)\n"
           "  --password TEXT          the same given as such; other users may see it in the process list\n"
           "                           before the program blanks it, so prefer --password-file\n"
           "  --info                   print the table's fields, record count, code page and indexes\n"
           "\n"
           "Formats (--format; columns is the default, --layout columns|lines says the same):\n"
           "  columns, lines           the classic text layouts: values as they are, German number and\n"
           "                           date forms, texts cut to 255 characters, lines at most 2048 bytes\n"
           "  csv                      RFC 4180 for spreadsheets and database loaders: quoted where needed,\n"
           "                           whole memos, ISO dates, \".\" decimals, NULL as an empty field\n"
           "  jsonl                    one JSON object per record, UTF-8, numbers and booleans typed\n"
           "  sql                      CREATE TABLE and INSERT statements in one transaction\n"
           "  --separator TEXT         csv: , (default)  ;  <TAB>\n"
           "  --no-header              csv: no first line of field names\n"
           "  --line-end crlf|lf       csv: what ends each line (default crlf)\n"
           "  --encoding ENC           csv, sql: utf-8 (default), utf-8-bom or a code page number\n"
           "  --blobs files|inline     csv, jsonl: binary values as files in FILE.blobs/ (default) or\n"
           "                           base64 in the cell; standard output needs inline\n"
           "  --sql-dialect NAME       sql: sqlite (default) or postgresql\n" +
           FolderUsageText() +
           "  -h, --help, --version\n"
           "\n"
           "Exit status 0 on success; otherwise one line on standard error and a non-zero status.\n";
}

} // namespace tabwell::cli
