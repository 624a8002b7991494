#pragma once

#include "data/TableSource.h"
#include "export/ExportOptions.h"
#include "migrate/CodePageDetection.h"

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

namespace tabwell::migrate {

enum class FolderTarget
{
    Sqlite,    // one database file
    Csv,       // one .csv file a table in a folder
    JsonLines, // one .jsonl file a table in a folder
};

// How far a folder run is, for a progress display.
struct FolderProgress
{
    size_t tablesDone = 0;
    size_t tableCount = 0;
    uint64_t records = 0;   // records read so far, all tables
    uint64_t bytesDone = 0; // of the table files, the current one in proportion to its records read
    uint64_t bytesTotal = 0;
};

struct FolderOptions
{
    std::string folder; // the tables (not its subfolders)
    FolderTarget target = FolderTarget::Sqlite;
    std::string into;     // the database file, or the output folder
    bool replace = false; // an existing database, or a folder that is not empty, may be replaced
    int codePage = 0;     // for the tables whose header names none (0: detect)
    data::PasswordProvider passwords;
    bool skipUnreadableMemos =
        false;                   // a memo or blob that cannot be read is NULL instead of failing the table
    bool includeDeleted = false; // dBASE: the records marked deleted too, with a column _deleted
    std::function<void(const FolderProgress&)> progress; // called often; may be empty
    std::function<bool()> canceled;                      // looked at between records; may be empty
};

struct TableReport
{
    std::string file;          // the file name in the folder
    std::string name;          // the table or file name it was written as
    std::string status = "ok"; // "ok", "skipped" (not read: protected without a password), "failed"
    uint64_t recordsInHeader = 0;
    uint64_t recordsRead = 0;
    uint64_t recordsWritten = 0;
    uint64_t deletedSkipped = 0;
    uint64_t rejected = 0; // records that could not be read whole
    int codePage = 0;
    CodePageSource codePageSource = CodePageSource::Default;
    std::vector<std::string> warnings;
    std::string error;
};

struct FolderReport
{
    std::vector<TableReport> tables;
    bool ok = true; // every table went through
};

// The table files of a folder (Paradox .DB and dBASE .DBF, any case), in the order of their names.
std::vector<std::string> FolderTables(const std::string& folder);

// Raises Error for a destination that cannot be written as asked (an existing database or a folder that is
// not empty without `replace`, a folder of tables that is none). Called by MigrateFolder first.
void CheckFolderDestination(const FolderOptions& options);

// Moves every table of the folder. A table that cannot be read is reported and the others go on; an error
// of the destination raises (and leaves the old database or nothing). A database is written to a
// temporary file beside it and put in its place at the end.
FolderReport MigrateFolder(const FolderOptions& options);

// Writes schema.json (per table: fields with kind, size and decimals, the primary key, the indexes with
// their fields or expressions) and schema.sql (the CREATE statements of `dialect`) into `into`, without data.
void WriteSchema(const std::string& folder, const std::string& into, int codePage,
                 const data::PasswordProvider& passwords,
                 exporting::SqlDialect dialect = exporting::SqlDialect::Sqlite);

// The report as JSON, and as lines for a terminal: one a table and a total line.
std::string ReportJson(const FolderReport& report);
std::string ReportText(const FolderReport& report);

} // namespace tabwell::migrate
