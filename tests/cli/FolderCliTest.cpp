// tabwell-export --all over a folder of mixed fixtures, read back with Python's sqlite3 and json modules.
#include "cli/CliRun.h"
#include "data/TableSource.h"
#include "support/TestPaths.h"

#include <gtest/gtest.h>

#include <csignal>
#include <cstdlib>
#include <filesystem>
#include <map>
#include <sstream>
#include <string>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>

using namespace tabwell;
namespace fs = std::filesystem;

namespace {

// Runs a finished shell command, so the caller must have quoted its parts already. Both outputs go
// into one file, and a command that did not end normally gives -1.
int RunShell(const std::string& command, const fs::path& out)
{
    const int raw =
        std::system((command + " </dev/null >" + test::ShellQuote(out.string()) + " 2>&1").c_str());
    return WIFEXITED(raw) ? WEXITSTATUS(raw) : -1;
}

// Unlike test::RunCli this returns the exit status alone and leaves both outputs together in the
// given file, which the tests read for messages when a run fails.
int RunCli(const std::vector<std::string>& args, const fs::path& out)
{
    std::string command = test::ShellQuote(TABWELL_EXPORT_EXE);
    for (const std::string& a : args)
        command += " " + test::ShellQuote(a);
    return RunShell(command, out);
}

// Lines "key value" printed by the Python script over the database and the JSON report.
std::map<std::string, std::string> ReadBack(const test::TempDir& dir)
{
    // Automatic indexes have no SQL text in sqlite_master and are left out by "sql is not null". A
    // table without a primary key prints "-". The tables keyed and cp866 are asked for by name, so
    // the script stops with an error when either is missing.
    const std::string script = R"(
import json, sqlite3, sys
db = sqlite3.connect(sys.argv[1])
for (name,) in db.execute("select name from sqlite_master where type='table' order by name"):
    print("rows." + name, db.execute('select count(*) from "%s"' % name).fetchone()[0])
    pk = [r[1] for r in db.execute('pragma table_info("%s")' % name) if r[5] > 0]
    print("pk." + name, ",".join(pk) or "-")
for (name, table) in db.execute("select name, tbl_name from sqlite_master where type='index' and sql is not null"):
    print("index." + name, table)
print("keyed.name", db.execute('select "Name" from "keyed" limit 1').fetchone()[0])
print("cp866.first", db.execute('select "NAME" from "cp866" limit 1').fetchone()[0])
report = json.load(open(sys.argv[2]))
print("ok", report["ok"])
for t in report["tables"]:
    print("status." + t["file"], t["status"])
    print("written." + t["file"], t["records_written"])
    print("source." + t["file"], t["code_page_source"])
)";
    test::WriteFileBytes(dir / "check.py", script);
    RunShell("/usr/bin/python3 " + test::ShellQuote((dir / "check.py").string()) + " " +
                 test::ShellQuote((dir / "out.db").string()) + " " +
                 test::ShellQuote((dir / "report.json").string()),
             dir / "check.out");
    std::map<std::string, std::string> values;
    std::istringstream in(test::ReadFileBytes(dir / "check.out"));
    std::string line;
    while (std::getline(in, line)) {
        // Splits at the first blank, so a value may hold blanks itself: "cp866.first" is followed
        // by a whole sentence. Names of tables and files must not contain any, or part of the name
        // would end up in the value.
        const size_t space = line.find(' ');
        // If the script fails, its error text lands in the same file and the expected keys are
        // missing. Reading a missing key from the map then gives an empty string, which fails the
        // comparison in the test.
        values[line.substr(0, space)] = space == std::string::npos ? "" : line.substr(space + 1);
    }
    return values;
}

// keyed.db with its index files, a protected table, a damaged table, a table whose memo file is missing
// and a table whose header names no code page.
void MakeFolder(const fs::path& folder)
{
    // Seven files, but five tables: keyed.X02 and keyed.XG0 belong to keyed.db. The new names
    // damaged.dbf and nomemo.dbf are the ones the tests look up in the report and the database,
    // and nomemo.dbf is copied without its .dbt on purpose.
    fs::create_directories(folder);
    for (const char* name : {"keyed.db", "keyed.X02", "keyed.XG0", "secret.db"})
        fs::copy_file(test::FixturePath(std::string("paradox/") + name), folder / name);
    fs::copy_file(test::FixturePath("dbase/damaged/header_past_end.dbf"), folder / "damaged.dbf");
    fs::copy_file(test::FixturePath("dbase/db3memo.dbf"), folder / "nomemo.dbf");
    fs::copy_file(test::FixturePath("dbase/detect/cp866.dbf"), folder / "cp866.dbf");
}

} // namespace

TEST(FolderCli, SqliteDatabaseHoldsWhatTheEngineReadsAndTheReportSaysSo)
{
    test::TempDir dir;
    MakeFolder(dir / "tables");
    const int status =
        RunCli({"--all", (dir / "tables").string(), "--into", "sqlite:" + (dir / "out.db").string(),
                "--report", (dir / "report.json").string()},
               dir / "run.out");
    const std::string stderrText = test::ReadFileBytes(dir / "run.out");
    EXPECT_EQ(status, 3) << stderrText; // some tables could not be read, the others are written
    // The two are keyed and cp866. The protected table, the damaged one and the one without its
    // memo file make up the rest of the five.
    EXPECT_NE(stderrText.find("total: 2 of 5 tables"), std::string::npos) << stderrText;

    auto values = ReadBack(dir);
    // The expected count is what the engine reads from the same fixture, so the database and the
    // report are each checked against the table and not just against one another.
    const auto keyed = data::OpenTableSource(test::FixturePath("paradox/keyed.db").string());
    EXPECT_EQ(values["rows.keyed"], std::to_string(keyed->RecordCount()));
    EXPECT_EQ(values["written.keyed.db"], std::to_string(keyed->RecordCount()));
    EXPECT_EQ(values["pk.keyed"], "Nr");
    EXPECT_EQ(values["index.keyed_byname"], "keyed");
    EXPECT_FALSE(values["keyed.name"].empty());
    EXPECT_EQ(values["rows.cp866"], "4");
    EXPECT_EQ(values["cp866.first"], "Съешь же ещё этих мягких французских булок");
    EXPECT_EQ(values["source.cp866.dbf"], "detected");
    EXPECT_EQ(values["source.keyed.db"], "header");
    // No password was given, so the protected table counts as skipped, while tables that cannot be
    // read properly count as failed.
    EXPECT_EQ(values["status.secret.db"], "skipped");
    EXPECT_EQ(values["status.damaged.dbf"], "failed");
    EXPECT_EQ(values["status.nomemo.dbf"], "failed");
    EXPECT_EQ(values.count("rows.nomemo"), 0u); // a failed table is rolled back whole
    EXPECT_EQ(values["ok"], "False");
}

TEST(FolderCli, ExistingDatabaseIsRefusedAndReplacedWholeWithReplace)
{
    test::TempDir dir;
    MakeFolder(dir / "tables");
    // With the damaged and the protected table gone, only the missing memo file stands in the way
    // of a complete run, and --skip-unreadable-memos allows for that. The status is therefore 0
    // and not 3.
    fs::remove(dir / "tables" / "damaged.dbf");
    fs::remove(dir / "tables" / "secret.db");
    const std::vector<std::string> base = {"--all",
                                           (dir / "tables").string(),
                                           "--into",
                                           "sqlite:" + (dir / "out.db").string(),
                                           "--report",
                                           (dir / "report.json").string(),
                                           "--skip-unreadable-memos"};
    ASSERT_EQ(RunCli(base, dir / "run.out"), 0) << test::ReadFileBytes(dir / "run.out");
    const std::string first = test::ReadFileBytes(dir / "out.db");
    // The same command a second time ends with status 1, because the database now exists and
    // --replace was not given.
    EXPECT_EQ(RunCli(base, dir / "run.out"), 1);
    EXPECT_EQ(test::ReadFileBytes(dir / "out.db"), first); // refused: the old database is untouched
    std::vector<std::string> replace = base;
    replace.push_back("--replace");
    ASSERT_EQ(RunCli(replace, dir / "run.out"), 0) << test::ReadFileBytes(dir / "run.out");
    auto values = ReadBack(dir);
    // No old rows stay beside the new ones; the memo-less table went through without its memos.
    const auto keyed = data::OpenTableSource(test::FixturePath("paradox/keyed.db").string());
    EXPECT_EQ(values["rows.keyed"], std::to_string(keyed->RecordCount()));
    EXPECT_EQ(values["rows.nomemo"], "4");
    EXPECT_EQ(values["status.nomemo.dbf"], "ok");
    // A finished run, and a refused one too, must not leave a temporary file beside the database.
    for (const auto& entry : fs::directory_iterator(dir.Path()))
        EXPECT_EQ(entry.path().filename().string().find(".tmp"), std::string::npos) << entry.path();
}

TEST(FolderCli, JsonLinesFolderWithAndWithoutTheDeletedRecords)
{
    test::TempDir dir;
    fs::create_directories(dir / "tables");
    for (const char* name : {"db3memo.dbf", "db3memo.dbt"})
        fs::copy_file(test::FixturePath(std::string("dbase/") + name), dir / "tables" / name);
    // Prints four numbers: the lines in the file, the lines marked "_deleted", and the records
    // written and deleted records skipped according to the report. The first two come from the
    // data, the others from what the program says about it.
    const std::string script = R"(
import json, sys
rows = [json.loads(line) for line in open(sys.argv[1], encoding="utf-8")]
report = json.load(open(sys.argv[2]))["tables"][0]
print(len(rows), sum(1 for r in rows if r.get("_deleted")), report["records_written"], report["deleted_skipped"])
)";
    test::WriteFileBytes(dir / "check.py", script);
    // Reads the report.json of the latest run, so it has to be called after each run and before
    // the next one overwrites the report.
    auto check = [&](const fs::path& folder) {
        RunShell("/usr/bin/python3 " + test::ShellQuote((dir / "check.py").string()) + " " +
                     test::ShellQuote((folder / "db3memo.jsonl").string()) + " " +
                     test::ShellQuote((dir / "report.json").string()),
                 dir / "check.out");
        return test::ReadFileBytes(dir / "check.out");
    };
    // db3memo.dbf holds six records, two of them marked deleted.
    ASSERT_EQ(RunCli({"--all", (dir / "tables").string(), "--into", "jsonl:" + (dir / "plain").string(),
                      "--report", (dir / "report.json").string()},
                     dir / "run.out"),
              0)
        << test::ReadFileBytes(dir / "run.out");
    // Four lines, none of them marked, four records written and two left out. With
    // --include-deleted the same table gives "6 2 6 0": the two deleted records are now in the
    // file and marked, and none is skipped.
    EXPECT_EQ(check(dir / "plain"), "4 0 4 2\n");
    ASSERT_EQ(RunCli({"--all", (dir / "tables").string(), "--into", "jsonl:" + (dir / "all").string(),
                      "--report", (dir / "report.json").string(), "--include-deleted"},
                     dir / "run.out"),
              0)
        << test::ReadFileBytes(dir / "run.out");
    EXPECT_EQ(check(dir / "all"), "6 2 6 0\n");
    // A folder that is not empty is refused without --replace.
    EXPECT_EQ(RunCli({"--all", (dir / "tables").string(), "--into", "jsonl:" + (dir / "all").string()},
                     dir / "run.out"),
              1);
}

TEST(FolderCli, RunKilledHalfwayLeavesTheOldDatabaseWhole)
{
    test::TempDir dir;
    fs::create_directories(dir / "tables");
    fs::copy_file(test::FixturePath("dbase/detect/cp866.dbf"), dir / "tables" / "cp866.dbf");
    const std::string database = (dir / "out.db").string();
    ASSERT_EQ(RunCli({"--all", (dir / "tables").string(), "--into", "sqlite:" + database}, dir / "run.out"),
              0);
    // The bytes of a complete database, taken before the folder grows. Both interrupted runs below
    // have to leave exactly these.
    const std::string old = test::ReadFileBytes(database);
    // Enough tables that the run is still going when its temporary database has appeared.
    for (int i = 0; i < 400; ++i)
        fs::copy_file(test::FixturePath("paradox/keyed.db"),
                      dir / "tables" / ("k" + std::to_string(i) + ".db"));
    // SIGKILL ends the program without letting it react, while SIGTERM can be caught and gives it
    // the chance to clean up. The old database must survive both.
    for (int signal : {SIGKILL, SIGTERM}) {
        SCOPED_TRACE(signal);
        // The child becomes the program itself through execl, without a shell in between, so the
        // signal sent to this process number reaches the export.
        const pid_t child = fork();
        ASSERT_GE(child, 0);
        if (child == 0) {
            const std::string folder = (dir / "tables").string();
            const std::string into = "sqlite:" + database;
            std::freopen("/dev/null", "w", stderr);
            execl(TABWELL_EXPORT_EXE, TABWELL_EXPORT_EXE, "--all", folder.c_str(), "--into", into.c_str(),
                  "--replace", static_cast<char*>(nullptr));
            // Reached only when execl fails. _exit ends the child at once, without running the
            // exit handlers of the test program it was copied from.
            _exit(127);
        }
        // Killed once the temporary database beside the old one holds something.
        bool seen = false;
        // Up to 20000 turns with a pause of 500 microseconds, at least ten seconds in all, and it
        // stops as soon as a .tmp file has content.
        for (int wait = 0; wait < 20000 && !seen; ++wait) {
            for (const auto& entry : fs::directory_iterator(dir.Path())) {
                std::error_code ec;
                // The file can vanish between the listing and the size query. With an error code
                // file_size does not throw but returns the largest possible value, which is
                // greater than 0, so the check of ec is needed as well.
                if (entry.path().extension() == ".tmp" && fs::file_size(entry.path(), ec) > 0 && !ec)
                    seen = true;
            }
            if (!seen)
                usleep(500);
        }
        kill(child, signal);
        int status = 0;
        waitpid(child, &status, 0);
        // Without this the test could pass although the signal came before the run had begun to
        // write, or after it had ended.
        EXPECT_TRUE(seen);
        // A program that catches SIGTERM may end by itself, so an ordinary exit is accepted as
        // long as its status is not 0.
        EXPECT_TRUE(WIFSIGNALED(status) || WEXITSTATUS(status) != 0);
        EXPECT_EQ(test::ReadFileBytes(database), old);
        if (signal == SIGTERM) {
            // An interrupt that the program sees removes its temporary database.
            for (const auto& entry : fs::directory_iterator(dir.Path()))
                EXPECT_NE(entry.path().extension(), ".tmp") << entry.path();
        }
        // After SIGKILL the temporary file may remain, as nothing could remove it. It has to go
        // before the next pass, where it would be taken at once for a sign that the new run is
        // writing.
        for (const auto& entry : fs::directory_iterator(dir.Path())) {
            if (entry.path().extension() == ".tmp")
                fs::remove(entry.path());
        }
    }
}

TEST(FolderCli, ExportSetCodePageKeyWinsAndUnmarkedTablesAreDetectedWithoutIt)
{
    test::TempDir dir;
    fs::create_directories(dir / "data");
    fs::copy_file(test::FixturePath("dbase/detect/cp866.dbf"), dir / "data" / "cp866.dbf");
    // The extra text goes in at the end of [Settings], in front of [TableFields], so a key passed
    // here belongs to the settings. It has to end with its own line break.
    auto writeSet = [&](const std::string& extra) {
        test::WriteFileBytes(
            dir / "RUN.EXP",
            "[Settings]\nSourcepath=" + (dir / "data").string() +
                "\nFileName=cp866.dbf\nFields=1\nColumns=1\nLines=0\nSeparator=;\nExportFile=" +
                (dir / "out.txt").string() + "\n" + extra +
                "[TableFields]\nField-1=NAME\nSelection-1=YES\nType-1=A\nSize-1=60\n");
        // Takes away the result of the call before, so a run that writes nothing cannot pass with
        // an old file. On the first call there is none, which remove accepts.
        fs::remove(dir / "out.txt");
        return RunCli({(dir / "RUN.EXP").string()}, dir / "run.out");
    };
    ASSERT_EQ(writeSet(""), 0) << test::ReadFileBytes(dir / "run.out");
    // Five Cyrillic letters take two bytes each in UTF-8, hence the 10. The set has no FieldNames
    // key, and the text begins with the data at once.
    EXPECT_EQ(test::ReadFileBytes(dir / "out.txt").substr(0, 10), "Съешь");
    // The set's own code page is read as given, even where the text says otherwise: 866's "С" is 0x91,
    // which 1251 reads as a quotation mark.
    ASSERT_EQ(writeSet("CodePage=1251\n"), 0) << test::ReadFileBytes(dir / "run.out");
    // The three bytes are U+2018 in UTF-8, the quotation mark that code page 1251 has at 0x91. Had
    // the detection overruled the set, the file would begin with the letter "С" again.
    EXPECT_EQ(test::ReadFileBytes(dir / "out.txt").substr(0, 3), "\xE2\x80\x98");
}

// The schema of a folder states each table as the single-table SQL export of that dialect creates it, and
// the SQLite statements build the tables and indexes that a folder run puts into its database.
TEST(FolderCli, SchemaHoldsTheCreateStatementsOfTheChosenDialect)
{
    test::TempDir dir;
    MakeFolder(dir / "tables");
    for (const char* dialect : {"sqlite", "postgresql"}) {
        const fs::path schema = dir / (std::string("schema-") + dialect);
        // The status is 0 even though the folder holds a protected and a damaged table; the same
        // folder gives 3 when its data is exported further down.
        ASSERT_EQ(RunCli({"--all", (dir / "tables").string(), "--schema", schema.string(), "--sql-dialect",
                          dialect},
                         dir / "schema.out"),
                  0)
            << test::ReadFileBytes(dir / "schema.out");
        const std::string sql = test::ReadFileBytes(schema / "schema.sql");
        ASSERT_EQ(RunCli({(dir / "tables" / "keyed.db").string(), "--format", "sql", "--sql-dialect", dialect,
                          "-o", (dir / "keyed.sql").string()},
                         dir / "keyed.out"),
                  0);
        const std::string single = test::ReadFileBytes(dir / "keyed.sql");
        const size_t create = single.find("CREATE TABLE");
        ASSERT_NE(create, std::string::npos) << single;
        // Takes the text from "CREATE TABLE" up to and including the first ");" with its line
        // break, which is where the 3 comes from. What the single-table export writes before and
        // after that is not compared.
        const std::string statement = single.substr(create, single.find(");\n", create) + 3 - create);
        // The statement has to occur in the schema character for character, so names, types and
        // layout must agree between the two ways of writing it.
        EXPECT_NE(sql.find(statement), std::string::npos) << dialect << "\n" << statement << "\n---\n" << sql;
        EXPECT_NE(test::ReadFileBytes(schema / "schema.json").find("\"name\":\"keyed\""), std::string::npos);
    }

    // The SQLite statements run, and give the tables and indexes of a folder run (and those of the table
    // whose memo file is missing: its structure reads without it, its data does not).
    ASSERT_EQ(RunCli({"--all", (dir / "tables").string(), "--into", "sqlite:" + (dir / "out.db").string()},
                     dir / "run.out"),
              3);
    // Builds a database in memory from the schema file and compares its names with those of the
    // exported one. It prints the names that only the schema has, and whether it has all the names
    // of the run.
    const std::string script = R"(
import sqlite3, sys
def names(db):
    return sorted(r[0] for r in db.execute("select name from sqlite_master where sql is not null"))
built = sqlite3.connect(":memory:")
built.executescript(open(sys.argv[1]).read())
run = names(sqlite3.connect(sys.argv[2]))
print(sorted(set(names(built)) - set(run)), set(run) <= set(names(built)))
)";
    test::WriteFileBytes(dir / "schema.py", script);
    RunShell("/usr/bin/python3 " + test::ShellQuote((dir / "schema.py").string()) + " " +
                 test::ShellQuote((dir / "schema-sqlite" / "schema.sql").string()) + " " +
                 test::ShellQuote((dir / "out.db").string()),
             dir / "schema.check");
    // The one extra name is nomemo. Its structure can be stated without the memo file, but its
    // data failed in the run and the table was rolled back.
    EXPECT_EQ(test::ReadFileBytes(dir / "schema.check"), "['nomemo'] True\n");

    // A dialect says nothing to a run into SQLite itself.
    EXPECT_EQ(RunCli({"--all", (dir / "tables").string(), "--into", "sqlite:" + (dir / "other.db").string(),
                      "--sql-dialect", "postgresql"},
                     dir / "refused.out"),
              2);
}
