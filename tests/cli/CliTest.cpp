// tabwell-export run as a process over the committed fixture tables.
#include "cli/CliRun.h"
#include "data/paradox/ParadoxMessages.h"
#include "data/Table.h"
#include "export/ExportRun.h"
#include "export/FieldGrid.h"
#include "export/ProgressSink.h"
#include "support/LongParadoxChain.h"
#include "support/MessageRecorder.h"
#include "support/TestPaths.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <fcntl.h>
#include <filesystem>
#include <spawn.h>
#include <string>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>

namespace tabwell {
namespace {

using test::Fixture;
using test::RunCli;
using Outcome = test::CliOutcome;

// keyed.db holds Nr = 10, 20 ... 2000 with Name "Satz " and the number.
std::string KeyedExport(const char* separator, bool header)
{
    // Neither the header line nor the last record carries a line break of its own. With header
    // false the text starts straight at "10", and with either choice it ends in "Satz 2000".
    std::string expected = header ? std::string("Nr") + separator + "Name" : "";
    for (int i = 1; i <= 200; ++i) {
        // The break goes in front of a record, not behind it, so the first record gets one only
        // when a header line stands before it.
        if (header || i > 1)
            expected += "\r\n";
        expected += std::to_string(i * 10) + separator + "Satz " + std::to_string(i * 10);
    }
    return expected;
}

// Used by the tests for runs that must fail. A failing ASSERT in here leaves just this function,
// so the calling test still goes on to its own checks afterwards.
void ExpectOneErrorLine(const Outcome& o)
{
    EXPECT_NE(o.status, 0);
    // Empty text has to be ruled out first: find would give npos and size() - 1 would wrap round
    // to the same value, so the check of the line break below would pass with nothing written.
    ASSERT_FALSE(o.err.empty());
    // rfind with position 0 looks at the start of the text alone, so this asks whether the message
    // begins with the program's name.
    EXPECT_EQ(o.err.rfind("tabwell-export: ", 0), 0u) << o.err;
    // The first line break must also be the last character. One comparison thus shows that the
    // message ends its line and that no second line follows.
    EXPECT_EQ(o.err.find('\n'), o.err.size() - 1) << o.err;
}

TEST(Cli, InfoListsFieldsCountsAndIndexes)
{
    Outcome o = RunCli({"--info", Fixture("paradox/keyed.db")});
    EXPECT_EQ(o.status, 0) << o.err;
    EXPECT_NE(o.out.find("Records:    200\n"), std::string::npos) << o.out;
    EXPECT_NE(o.out.find("Code page:  437 (header)\n"), std::string::npos) << o.out;
    // The line breaks at both ends pin the whole row, its padding included, so a changed column
    // width in the field list fails here as well as a wrong type or size.
    EXPECT_NE(o.out.find("\n  Nr    I     0     Integer\n"), std::string::npos) << o.out;
    EXPECT_NE(o.out.find("\n  Name  A     30    String\n"), std::string::npos) << o.out;
    EXPECT_NE(o.out.find("(primary)  fields Nr  (primary, unique)"), std::string::npos) << o.out;
    EXPECT_NE(o.out.find("byname  fields Name  (descending, case-insensitive)"), std::string::npos) << o.out;
    EXPECT_TRUE(o.err.empty());
}

// Two of the six records counted in the header are deleted, so the two figures have to differ:
// "Records" gives the 4 that an export would meet, the second line the 6 of the header.
TEST(Cli, InfoOfDbaseShowsTheHeadersCountWithDeletedRecords)
{
    Outcome o = RunCli({"--info", Fixture("dbase/db3memo.dbf")});
    EXPECT_EQ(o.status, 0) << o.err;
    EXPECT_NE(o.out.find("Records:    4\n"), std::string::npos) << o.out;
    EXPECT_NE(o.out.find("Records in header (deleted included): 6\n"), std::string::npos) << o.out;
}

// nocp.dbf's second name holds 0x8E 0x94, which are no UTF-8: read as UTF-8 each shows as U+FFFD.
TEST(Cli, CodePage65001ReadsTheTextAsUtf8)
{
    Outcome o = RunCli({"--codepage", "65001", "--no-header", Fixture("dbase/nocp.dbf")});
    EXPECT_EQ(o.status, 0) << o.err;
    EXPECT_EQ(o.out, "plain\t1\r\n\xEF\xBF\xBD\xEF\xBF\xBD\t2");
}

// Runs the same export into a file and to standard output and holds both against one expected
// text, so the two ways of writing cannot drift apart in their line breaks or their header.
TEST(Cli, DefaultExportIsEveryFieldTabSeparatedWithFieldNames)
{
    test::TempDir dir;
    const std::string file = (dir / "keyed.txt").string();
    Outcome toFile = RunCli({Fixture("paradox/keyed.db"), "-o", file});
    EXPECT_EQ(toFile.status, 0) << toFile.err;
    // With -o the records go to the file alone; anything on standard output here would mix into
    // whatever a caller pipes it to.
    EXPECT_TRUE(toFile.out.empty());
    EXPECT_EQ(test::ReadFileBytes(file), KeyedExport("\t", true));

    Outcome toStdout = RunCli({Fixture("paradox/keyed.db")});
    EXPECT_EQ(toStdout.status, 0) << toStdout.err;
    EXPECT_EQ(toStdout.out, KeyedExport("\t", true));
    EXPECT_TRUE(toStdout.err.empty()); // no progress line when standard error is no terminal
}

TEST(Cli, OptionsChooseSeparatorHeaderFieldsAndBounds)
{
    // The separator is given here as an argument of its own, and below once joined with an equals
    // sign. Both spellings have to reach the same setting.
    EXPECT_EQ(RunCli({Fixture("paradox/keyed.db"), "--separator", ";", "--no-header"}).out,
              KeyedExport(";", false));
    EXPECT_EQ(RunCli({Fixture("paradox/keyed.db"), "--separator=TAB"}).out, KeyedExport("\t", true));
    // A "|" given as the separator comes out as a blank, as the expected text shows; it is not
    // written as the character itself.
    EXPECT_EQ(RunCli({Fixture("paradox/keyed.db"), "--separator", "|"}).out, KeyedExport(" ", true));
    // Field names are matched without regard to case, the order given is the order of the columns,
    // and ":4" cuts "Satz 30" to "Satz". The header still shows the table's own spelling, and both
    // bounds belong to the result: 30, 40 and 50.
    Outcome o = RunCli({Fixture("paradox/keyed.db"), "--fields", "name:4,NR", "--from", "Nr=30", "--to",
                        "Nr=50", "--separator", ","});
    EXPECT_EQ(o.status, 0) << o.err;
    EXPECT_EQ(o.out, "Name,Nr\r\nSatz,30\r\nSatz,40\r\nSatz,50");
    o = RunCli({Fixture("paradox/keyed.db"), "--fields", "Name", "--layout", "lines", "--to", "Nr=20"});
    // The lines layout writes the bare values. No field name comes first, although --no-header was
    // not given.
    EXPECT_EQ(o.out, "Satz 10\r\nSatz 20");
}

// The command line and the engine's run give the same bytes for the same choices.
TEST(Cli, SameBytesAsTheExportRun)
{
    // Pairs the arguments of a process run with the options of a direct run that should mean the
    // same. A new case needs both sides changed together, or the comparison below tests two
    // different exports.
    struct Case
    {
        std::vector<std::string> args;
        exporting::ExportOptions options;
    };
    // The separator is spelled "<TAB>" in the options, while the command line gets it as its
    // default. The destination stays empty here, because each pass sets its own path in a copy of
    // the options.
    const Case cases[] = {
        {{}, {"", exporting::ExportLayout::Columns, "<TAB>", true, {}, ""}},
        {{"--separator", ",", "--no-header"}, {"", exporting::ExportLayout::Columns, ",", false, {}, ""}},
        {{"--layout", "lines"}, {"", exporting::ExportLayout::Lines, "<TAB>", true, {}, ""}},
    };
    for (const char* fixture :
         {"paradox/types.db", "dbase/db4blk.dbf", "dbase/fox850.dbf", "paradox/cp850.db"}) {
        for (const Case& c : cases) {
            // Table, grid and run are built anew in each pass, so no cursor position or field
            // choice carries over from the case before. Four tables and three cases make twelve
            // comparisons.
            test::TempDir dir;
            data::Table table;
            table.SetTableName(Fixture(fixture));
            table.Open();
            exporting::FieldGrid grid;
            grid.LoadFromTable(table);
            // The command line exports every field when none is named, so each field is marked by
            // hand for the direct run. Grid rows for fields count from 1, hence the inclusive
            // upper end.
            for (int r = 1; r <= table.FieldCount(); ++r)
                grid.SetCell(exporting::GridColumn::Export, r, "YES");
            test::MessageRecorder messages;
            exporting::NullProgressSink sink;
            exporting::ExportOptions options = c.options;
            options.destination = (dir / "core.txt").string();
            exporting::ExportRun run(grid, table, messages, sink);
            // An ASSERT, since without a finished direct run there is no core.txt worth comparing
            // with.
            ASSERT_EQ(run.Run(options).status, exporting::ExportStatus::Finished);

            std::vector<std::string> args{Fixture(fixture), "-o", (dir / "cli.txt").string()};
            args.insert(args.end(), c.args.begin(), c.args.end());
            Outcome o = RunCli(args);
            EXPECT_EQ(o.status, 0) << o.err;
            EXPECT_EQ(test::ReadFileBytes(dir / "cli.txt"), test::ReadFileBytes(dir / "core.txt")) << fixture;
        }
    }
}

// Covers faults of quite different kinds: missing and damaged files, a file that is no table,
// unknown fields, indexes and options, a bad option value, and a call without any argument, which
// is the empty list at the end.
TEST(Cli, ErrorsAreOneLineAndANonZeroStatus)
{
    test::TempDir dir;
    const std::vector<std::vector<std::string>> cases = {
        {(dir / "missing.db").string()},
        {Fixture("paradox/damaged/chain_loop.db")},
        {Fixture("dbase/damaged/truncated_record.dbf")},
        {Fixture("paradox/make_px_fixtures.c")},
        {"--info", (dir / "missing.dbf").string()},
        {Fixture("paradox/keyed.db"), "--fields", "Nr,Nope"},
        {Fixture("paradox/keyed.db"), "--index", "nosuchindex"},
        {Fixture("paradox/keyed.db"), "--layout", "rows"},
        {Fixture("paradox/keyed.db"), "--bogus"},
        {},
    };
    for (const auto& args : cases) {
        Outcome o = RunCli(args);
        ExpectOneErrorLine(o);
        // Standard output has to stay empty as well: these faults are met before even the header
        // line is written. The message shows just the first 100 characters, so a wrongly exported
        // table does not flood the log.
        EXPECT_TRUE(o.out.empty()) << o.out.substr(0, 100);
    }
}

// A fault far down a big table's chain is met when the export counts the records: the run fails before
// anything is written, and an earlier export in the destination is kept.
TEST(Cli, FaultFoundWhileCountingLeavesTheDestinationAlone)
{
    test::TempDir dir;
    test::LongChain chain = test::MakeLongChain(100);
    // Overwrites the number at the start of block 90 with 500. The chain has just 100 blocks, so
    // the blocks before it still read well and the fault shows only when the chain is followed
    // that far.
    chain.Put16(chain.BlockAt(90), 500);
    test::WriteFileBytes(dir / "LONG.DB", chain.bytes);
    const std::string target = (dir / "earlier.txt").string();
    // Text that no export would produce, so that any truncation or rewriting of the destination
    // shows up in the comparison after the run.
    test::WriteFileBytes(target, "the earlier export");

    Outcome toFile = RunCli({(dir / "LONG.DB").string(), "-o", target});
    ExpectOneErrorLine(toFile);
    EXPECT_NE(toFile.err.find("Block 500 liegt außerhalb der Datei"), std::string::npos) << toFile.err;
    EXPECT_EQ(test::ReadFileBytes(target), "the earlier export");

    // On standard output there is no earlier file to keep, so the same order of steps shows in
    // another way: not even the field names may have been written.
    Outcome toStdout = RunCli({(dir / "LONG.DB").string()});
    ExpectOneErrorLine(toStdout);
    EXPECT_TRUE(toStdout.out.empty()) << toStdout.out.substr(0, 100);
}

// A block that lost its records: --info shows what the blocks hold and what the header says, and the export
// fails naming both counts instead of writing the records that are left.
TEST(Cli, TableShortOfItsHeadersCountIsShownAndRefused)
{
    test::TempDir dir;
    test::LongChain chain = test::MakeLongChain(100);
    chain.Put16(chain.BlockAt(3) + 4, 0xFF00);
    test::WriteFileBytes(dir / "LONG.DB", chain.bytes);
    // Each of the 100 blocks is filled with perBlock records. Emptying one of them leaves total
    // minus perBlock to be found, while the header goes on stating the total.
    const uint32_t total = 100 * chain.perBlock;
    const std::string found = std::to_string(total - chain.perBlock);

    Outcome info = RunCli({"--info", (dir / "LONG.DB").string()});
    EXPECT_EQ(info.status, 0) << info.err;
    EXPECT_NE(info.out.find("Records:    " + found + "\n"), std::string::npos) << info.out;
    EXPECT_NE(info.out.find("Records in header: " + std::to_string(total) + " (differs"), std::string::npos)
        << info.out;

    Outcome run = RunCli({(dir / "LONG.DB").string(), "-o", (dir / "out.txt").string()});
    ExpectOneErrorLine(run);
    // The expected text comes from the engine's own message function, called with the header's
    // count first and the found count second, so a change of wording needs no change here but
    // swapped counts would fail.
    EXPECT_NE(run.err.find(data::paradox::messages::RecordCountMismatch(total, total - chain.perBlock)),
              std::string::npos)
        << run.err;
    // The counts are compared before the destination is opened, so a refused export does not leave
    // so much as an empty file behind.
    EXPECT_FALSE(std::filesystem::exists(dir / "out.txt"));
}

// A damaged production .MDX: --info lists it as unusable with the reason, an export in the natural order
// runs, and only the export that chooses it fails, naming the file.
TEST(Cli, DamagedMdxIsListedAndBlocksOnlyTheExportThatChoosesIt)
{
    test::TempDir dir;
    // The table is copied together with its memo file, because the damaged index has to lie beside
    // it under the same base name and the committed fixtures must stay as they are.
    for (const char* name : {"db4blk.dbf", "db4blk.dbt"})
        std::filesystem::copy_file(test::FixturePath(std::string("dbase/") + name), dir / name);
    const std::string whole = test::ReadFileBytes(test::FixturePath("dbase/db4blk.mdx"));
    // Keeps just the first 560 bytes of the index file, which makes the reader report it as too
    // short ("zu kurz").
    test::WriteFileBytes(dir / "db4blk.mdx", whole.substr(0, 560));
    const std::string table = (dir / "db4blk.dbf").string();
    const std::string mdx = (dir / "db4blk.mdx").string();

    Outcome info = RunCli({"--info", table});
    EXPECT_EQ(info.status, 0) << info.err;
    // An unusable index file is listed under its file name, with "-" where the key fields would
    // stand and the full path inside the reason. That listed name is what --index is given further
    // down.
    const std::string listed = "  db4blk.mdx  fields -  (unusable: " + mdx + ": Indexdatei zu kurz";
    EXPECT_NE(info.out.find(listed), std::string::npos) << info.out;

    // Without --index the damaged file plays no part: both records come out in the order of the
    // table.
    Outcome natural = RunCli({"--fields", "ID", "--no-header", table});
    EXPECT_EQ(natural.status, 0) << natural.err;
    EXPECT_EQ(natural.out, "1\r\n2");

    Outcome chosen = RunCli({"--index", "db4blk.mdx", table});
    ExpectOneErrorLine(chosen);
    EXPECT_NE(chosen.err.find(mdx), std::string::npos) << chosen.err;
}

// The folders above the file do not exist and the program does not create them. The message has to
// start with the destination's full path, so the user sees which file was meant.
TEST(Cli, DestinationThatCannotBeCreated)
{
    test::TempDir dir;
    const std::string target = (dir / "no/such/dir/out.txt").string();
    Outcome o = RunCli({Fixture("paradox/keyed.db"), "-o", target});
    ExpectOneErrorLine(o);
    EXPECT_EQ(o.err.rfind("tabwell-export: Can not open " + target, 0), 0u) << o.err;
}

// The Linux device /dev/full can be opened, but writing to it fails for lack of space. This
// reaches the failure during writing, where the test before this one fails at opening.
TEST(Cli, FullDeviceIsAFailure)
{
    Outcome o = RunCli({Fixture("paradox/keyed.db"), "-o", "/dev/full"});
    ExpectOneErrorLine(o);
    EXPECT_NE(o.err.find(exporting::kExportErrors), std::string::npos) << o.err;
}

// The bound "abc" is no number, which comes to light when the first record is tested against it.
// The specific message and the general one are then joined by "; " so that the output remains a
// single line.
TEST(Cli, RecordTestErrorReportsBothMessages)
{
    Outcome o = RunCli({Fixture("dbase/db3memo.dbf"), "--from", "QTY=abc"});
    ExpectOneErrorLine(o);
    EXPECT_EQ(o.err, "tabwell-export: Field QTY: 'abc' ist kein gültiger Gleitkommawert; "
                     "There are Errors occured during Export.\n");
    EXPECT_EQ(o.out, "NAME\tQTY\tBORN\tOK\tNOTE"); // the header went out before the first record
}

TEST(Cli, PasswordOpensProtectedTableAndIsNeverShown)
{
    Outcome o = RunCli({Fixture("paradox/secret.db"), "--password", "geheim"});
    EXPECT_EQ(o.status, 0) << o.err;
    EXPECT_EQ(o.out, "Nr\tGeheim\r\n1\tErster\r\n2\tZweiter\r\n3\tDritter");

    test::TempDir dir;
    // The file ends in a line break, as an editor would leave it. The table still opens, so the
    // break is not taken as part of the password.
    test::WriteFileBytes(dir / "pw", "geheim\n");
    o = RunCli({Fixture("paradox/secret.db"), "--password-file", (dir / "pw").string(), "--no-header"});
    EXPECT_EQ(o.out, "1\tErster\r\n2\tZweiter\r\n3\tDritter");

    // A wrong password and none at all must both fail without any output. The guess is a text that
    // cannot occur in a message by chance, so finding it would mean the program had repeated it.
    for (const std::vector<std::string>& args :
         {std::vector<std::string>{Fixture("paradox/secret.db"), "--password", "Wrong-Guess-77"},
          std::vector<std::string>{Fixture("paradox/secret.db")}}) {
        o = RunCli(args);
        ExpectOneErrorLine(o);
        EXPECT_EQ(o.err.find("Wrong-Guess-77"), std::string::npos);
        EXPECT_TRUE(o.out.empty());
    }
}

// The bounds apply to the key of the index in use, which is the number Nr as long as --index is
// not given. Both ends are included.
TEST(Cli, KeyRangeOnTheChosenIndex)
{
    Outcome o =
        RunCli({Fixture("paradox/keyed.db"), "--range-from", "30", "--range-to", "50", "--separator", ","});
    EXPECT_EQ(o.status, 0) << o.err;
    EXPECT_EQ(o.out, "Nr,Name\r\n30,Satz 30\r\n40,Satz 40\r\n50,Satz 50");
    // By the Name index the texts compare as texts: "Satz 20" follows "Satz 1990".
    o = RunCli({Fixture("paradox/keyed.db"), "--index", "Name", "--range-from", "Satz 1980", "--range-to",
                "Satz 20", "--no-header"});
    // The numbers 200 and 2000 are missing because a longer text follows the shorter one it starts
    // with: "Satz 200" lies behind the upper bound "Satz 20".
    EXPECT_EQ(o.out, "1980\tSatz 1980\r\n1990\tSatz 1990\r\n20\tSatz 20");

    o = RunCli({Fixture("paradox/keyed.db"), "--range-from", "abc"});
    ExpectOneErrorLine(o);
    EXPECT_EQ(o.err, "tabwell-export: Error on apply range or invalid range values. "
                     "('abc' ist kein gültiger Integerwert)\n");
    // A bad range value is found before the header line is written, unlike a bad --from value,
    // which fails at the first record with the header already out.
    EXPECT_TRUE(o.out.empty());
}

// A bound that is not given is open, as an empty box of the range dialog; one given empty is the empty key.
TEST(Cli, MissingRangeEndIsOpen)
{
    const std::string keyed = Fixture("paradox/keyed.db");
    Outcome o = RunCli({keyed, "--range-from", "1990", "--no-header"});
    EXPECT_EQ(o.status, 0) << o.err;
    EXPECT_EQ(o.out, "1990\tSatz 1990\r\n2000\tSatz 2000");
    o = RunCli({keyed, "--range-to", "20", "--no-header"});
    EXPECT_EQ(o.out, "10\tSatz 10\r\n20\tSatz 20");
    // An empty upper key lies before 1990, so the range holds no record. That is a successful
    // export of nothing, not an error; leaving --range-to out would have given two records.
    o = RunCli({keyed, "--range-from", "1990", "--range-to", "", "--no-header"});
    EXPECT_EQ(o.status, 0) << o.err;
    EXPECT_EQ(o.out, "");
    // The second key field alone: the first is open at both ends.
    o = RunCli({Fixture("dbase/db4blk.dbf"), "--index", "NAMECITY", "--fields", "NAME,CITY", "--no-header",
                "--range-from2", "L", "--range-to2", "Z"});
    EXPECT_EQ(o.status, 0) << o.err;
    // The expected text is a second run without any range. "Köln" and "Bonn" both sort before "L",
    // yet both records remain, so second bounds do not filter as long as the first field is open.
    EXPECT_EQ(o.out, RunCli({Fixture("dbase/db4blk.dbf"), "--index", "NAMECITY", "--fields", "NAME,CITY",
                             "--no-header"})
                         .out);
}

TEST(Cli, SecondKeyFieldBoundsOfATwoFieldIndex)
{
    // NAMECITY is UPPER(NAME)+CITY: the second start text excludes Anna/Köln, since "Köln" sorts before "L".
    const std::string table = Fixture("dbase/db4blk.dbf");
    // The two fields are compared as one key from ANNA with "L" to BERND with "Z". Bernd/Bonn
    // stays although "Bonn" sorts before "L", because BERND already lies behind ANNA and the
    // second text no longer decides.
    Outcome o = RunCli({table, "--index", "NAMECITY", "--fields", "NAME,CITY", "--no-header", "--range-from",
                        "Anna", "--range-from2", "L", "--range-to", "Bernd", "--range-to2", "Z"});
    EXPECT_EQ(o.status, 0) << o.err;
    EXPECT_EQ(o.out, "Bernd\tBonn");
    // With "A" as the second start text Anna/Köln comes back in, since "Köln" sorts behind it. The
    // bounds are otherwise the same as above.
    o = RunCli({table, "--index", "NAMECITY", "--fields", "NAME,CITY", "--no-header", "--range-from", "Anna",
                "--range-from2", "A", "--range-to", "Bernd", "--range-to2", "Z"});
    EXPECT_EQ(o.out, "Anna\tKöln\r\nBernd\tBonn");
    // Giving the same bound twice is refused instead of letting the last one win.
    ExpectOneErrorLine(RunCli({table, "--index", "NAMECITY", "--range-from2", "A", "--range-from2", "B"}));
}

TEST(Cli, RangeOnAComputedKeyComparesTheKeysStringForm)
{
    // UNAME is UPPER(LTRIM(TRIM(NAME))); NUMDATE is STR(NUM,6,1)+DTOS(BORN), whose text is not a number.
    const std::string table = Fixture("dbase/exprtab.dbf");
    // The names "  bob" and "Bob" both give the key BOB, so both match the upper bound exactly.
    // The output shows the field as stored, with its blanks and its case.
    Outcome o = RunCli({table, "--index", "UNAME", "--fields", "NAME", "--no-header", "--range-from", "B",
                        "--range-to", "BOB"});
    EXPECT_EQ(o.status, 0) << o.err;
    EXPECT_EQ(o.out, "  bob\r\nBob");
    // STR with width 6 turns 12.3 into "  12.3", and the date adds "19900501". The lower bound is
    // just the beginning of that key and sorts before it; the upper bound is the whole key, so the
    // range ends exactly on Bob's record.
    o = RunCli({table, "--index", "NUMDATE", "--fields", "NAME", "--no-header", "--range-from", "  12.3",
                "--range-to", "  12.319900501"});
    EXPECT_EQ(o.status, 0) << o.err;
    EXPECT_EQ(o.out, "Bob");
}

TEST(Cli, ExportSetRunsWhatTheSetDescribes)
{
    test::TempDir dir;
    const std::string folder = test::FixturePath("paradox").string();
    const std::string destination = (dir / "SET.TXT").string();
    // The set asks for Name cut to 4 characters, then Nr, with a comma, field names and an active
    // range from 30 to 50. Together these must give the four lines expected below.
    const std::string set =
        "[Settings]\nDescription=Range and cut\nSourcepath=" + folder + "\nFileName=" + folder +
        "/keyed.db\nFields=2\nColumns=1\nLines=0\nSeparator=,\nExportFileFilter=0\n"
        "ExportFileMask=*.TXT\nExportDir=" +
        dir.Path().string() + "\nExportFile=" + destination +
        "\nFieldNames=1\nIndexName=\nRangeBegin1=30\nRangeBegin2=\nRangeEnd1=50\nRangeEnd2=\n"
        "RangeActive=1\n\n[TableFields]\nField-1=Name\nSelection-1=YES\nType-1=A\nSize-1=4\n"
        "Field-2=Nr\nSelection-2=YES\nType-2=I\nSize-2=0\n";
    test::WriteFileBytes(dir / "range.exp", set);
    const std::string expected = "Name,Nr\r\nSatz,30\r\nSatz,40\r\nSatz,50";

    Outcome o = RunCli({(dir / "range.exp").string()});
    EXPECT_EQ(o.status, 0) << o.err;
    EXPECT_EQ(test::ReadFileBytes(destination), expected);
    // A destination on the command line takes the place of the ExportFile in the set, while all
    // other choices still come from the set.
    o = RunCli({(dir / "range.exp").string(), "-o", (dir / "other.txt").string()});
    EXPECT_EQ(o.status, 0) << o.err;
    EXPECT_EQ(test::ReadFileBytes(dir / "other.txt"), expected);

    ExpectOneErrorLine(RunCli({(dir / "missing.EXP").string()}));
    // Choosing fields beside a set is an error, because the set already states them.
    ExpectOneErrorLine(RunCli({(dir / "range.exp").string(), "--fields", "Nr"}));
}

// The set text of ExportSetRunsWhatTheSetDescribes with the table path and the destination given.
std::string SetText(const std::string& folder, const std::string& table, const std::string& destination)
{
    // Has no range keys, so the whole table is exported. The text must begin with "[Settings]" and
    // a line break, 11 characters, because MessagesNameTheKeyFileOrValueAtFault cuts off exactly
    // that much to put another key in front.
    return "[Settings]\nSourcepath=" + folder + "\nFileName=" + table +
           "\nFields=2\nColumns=1\nLines=0\n"
           "Separator=,\nExportFile=" +
           destination +
           "\nFieldNames=1\n\n[TableFields]\nField-1=Name\n"
           "Selection-1=YES\nType-1=A\nSize-1=4\nField-2=Nr\nSelection-2=YES\nType-2=I\nSize-2=0\n";
}

TEST(Cli, ExportOntoTheTableOrItsFilesIsRefusedAndTheTableKept)
{
    test::TempDir dir;
    for (const char* name : {"types.db", "types.mb", "keyed.db", "keyed.X02"})
        std::filesystem::copy_file(test::FixturePath(std::string("paradox/") + name), dir / name);
    for (const char* name : {"db3memo.dbf", "db3memo.dbt"})
        std::filesystem::copy_file(test::FixturePath(std::string("dbase/") + name), dir / name);
    // The link has a harmless name but leads to the table, so comparing the two paths as texts
    // would not notice that they are one file.
    std::filesystem::create_symlink(dir / "keyed.db", dir / "LINK.TXT");
    // Each pair is a table and a destination that belongs to it: the table itself, its memo file,
    // its index file, or the link. All of them are copies, so a failing test cannot damage the
    // fixtures.
    const std::pair<const char*, const char*> cases[] = {
        {"keyed.db", "keyed.db"}, {"types.db", "types.mb"},       {"keyed.db", "keyed.X02"},
        {"keyed.db", "LINK.TXT"}, {"db3memo.dbf", "db3memo.dbf"}, {"db3memo.dbf", "db3memo.dbt"},
    };
    for (const auto& [table, destination] : cases) {
        SCOPED_TRACE(destination);
        const std::string before = test::ReadFileBytes(dir / destination);
        Outcome o = RunCli({(dir / table).string(), "-o", (dir / destination).string()});
        ExpectOneErrorLine(o);
        // The message has to start with the path as it was given and then say what the file is.
        // The closing "it is " sets this refusal apart from a file that merely cannot be opened.
        EXPECT_EQ(o.err.rfind("tabwell-export: Can not open " + (dir / destination).string() + ": it is ", 0),
                  0u)
            << o.err;
        EXPECT_EQ(test::ReadFileBytes(dir / destination), before);
    }
}

TEST(Cli, ExportSetIntoItselfOrItsTableIsRefused)
{
    test::TempDir dir;
    std::filesystem::copy_file(test::FixturePath("paradox/keyed.db"), dir / "keyed.db");
    const std::string folder = dir.Path().string();
    for (const char* destination : {"SELF.EXP", "keyed.db"}) {
        SCOPED_TRACE(destination);
        // Written anew for each destination, since the set holds the path that would destroy it:
        // once its own, once that of its table.
        test::WriteFileBytes(dir / "SELF.EXP",
                             SetText(folder, folder + "/keyed.db", folder + "/" + destination));
        const std::string set = test::ReadFileBytes(dir / "SELF.EXP");
        const std::string table = test::ReadFileBytes(dir / "keyed.db");
        // The forbidden destination comes first from the set itself and then from -o, which
        // overrides it. The check has to cover the path finally used, wherever it came from.
        for (const std::vector<std::string>& args :
             {std::vector<std::string>{(dir / "SELF.EXP").string()},
              std::vector<std::string>{(dir / "SELF.EXP").string(), "-o", (dir / destination).string()}}) {
            ExpectOneErrorLine(RunCli(args));
            EXPECT_EQ(test::ReadFileBytes(dir / "SELF.EXP"), set);
            EXPECT_EQ(test::ReadFileBytes(dir / "keyed.db"), table);
        }
    }
}

TEST(Cli, ExportSetFindsItsTableAsTheWindowsListDoesAndNeedsNoExtension)
{
    // The window's list matches without regard to case; a set saved without ".EXP" is still a set.
    test::TempDir dir;
    const std::string folder = test::FixturePath("paradox").string();
    test::WriteFileBytes(dir / "exact.exp",
                         SetText(folder, folder + "/keyed.db", (dir / "EXACT.TXT").string()));
    test::WriteFileBytes(dir / "upper.exp",
                         SetText(folder, folder + "/KEYED.DB", (dir / "UPPER.TXT").string()));
    // This set begins with a comment and an empty line and has no extension, so it has to be
    // recognised by its content even though "[Settings]" is not its first line.
    test::WriteFileBytes(dir / "KEYED",
                         "; saved without an extension\r\n\r\n" +
                             SetText(folder, folder + "/Keyed.Db", (dir / "BARE.TXT").string()));
    for (const char* set : {"exact.exp", "upper.exp", "KEYED"}) {
        Outcome o = RunCli({(dir / set).string()});
        EXPECT_EQ(o.status, 0) << set << ": " << o.err;
    }
    // The sets have no range, so just the beginning is compared with a fixed text. The other two
    // results are then held against this file in full.
    const std::string expected = "Name,Nr\r\nSatz,10\r\nSatz,20";
    EXPECT_EQ(test::ReadFileBytes(dir / "EXACT.TXT").substr(0, expected.size()), expected);
    EXPECT_EQ(test::ReadFileBytes(dir / "UPPER.TXT"), test::ReadFileBytes(dir / "EXACT.TXT"));
    EXPECT_EQ(test::ReadFileBytes(dir / "BARE.TXT"), test::ReadFileBytes(dir / "EXACT.TXT"));
    // A set is run with its own choices, whatever its name.
    ExpectOneErrorLine(RunCli({(dir / "KEYED").string(), "--fields", "Nr"}));
    // A name that differs in more than case is still refused, as the list would.
    test::WriteFileBytes(dir / "other.exp", SetText(folder, folder + "/KEYED2.DB", (dir / "O.TXT").string()));
    Outcome o = RunCli({(dir / "other.exp").string()});
    ExpectOneErrorLine(o);
    EXPECT_NE(o.err.find("Ungültiger Dateiname - " + folder + "/KEYED2.DB"), std::string::npos) << o.err;
}

TEST(Cli, MessagesNameTheKeyFileOrValueAtFault)
{
    test::TempDir dir;
    const std::string folder = test::FixturePath("paradox").string();
    const std::string table = folder + "/keyed.db";
    const std::string out = (dir / "OUT.TXT").string();
    const std::string gone = (dir / "gone").string();
    std::filesystem::create_directory(dir / "folder");
    struct Case
    {
        std::string set; // written to SET.EXP and run when not empty
        std::vector<std::string> args;
        std::string message;
    };
    // A NUL is added through std::string(1, '\0'), as a plain literal would end there. In the
    // second case substr(11) drops the section line of SetText, so that ExportDir can be put in
    // front under a single "[Settings]".
    const std::vector<Case> cases = {
        {SetText(gone, table, out), {}, "I/O-Fehler 3: " + gone},
        {"[Settings]\nExportDir=" + gone + "\n" + SetText(folder, table, out).substr(11),
         {},
         "I/O-Fehler 3: " + gone},
        {SetText(folder, table + std::string(1, '\0'), out), {}, "(NUL) im Wert von FileName"},
        {SetText(folder, table, ""), {}, "ExportFile is empty"},
        {"",
         {table, "--codepage", "99999"},
         "--codepage 99999: code page 99999 is not one the program knows"},
        {"",
         {table, "--password-file", (dir / "folder").string()},
         (dir / "folder").string() + " is a folder"},
    };
    for (const Case& c : cases) {
        std::vector<std::string> args = c.args;
        // A case with set text runs SET.EXP as the first argument; one without it runs its own
        // arguments as they stand.
        if (!c.set.empty()) {
            test::WriteFileBytes(dir / "SET.EXP", c.set);
            args.insert(args.begin(), (dir / "SET.EXP").string());
        }
        Outcome o = RunCli(args);
        ExpectOneErrorLine(o);
        EXPECT_NE(o.err.find(c.message), std::string::npos) << c.message << " / " << o.err;
    }
}

// While the run waits for a reader of its destination, its arguments no longer show the password.
TEST(Cli, PasswordIsBlankedInTheProcessArgumentsOnceRead)
{
    test::TempDir dir;
    const std::string fifo = (dir / "out.fifo").string();
    // Opening a FIFO for writing waits until someone opens it for reading. That holds the program
    // at a known point for as long as the test needs to look at its arguments.
    ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
    const std::string table = Fixture("paradox/secret.db");
    for (const std::vector<std::string>& form :
         {std::vector<std::string>{"--password", "geheim"}, std::vector<std::string>{"--password=geheim"}}) {
        std::vector<std::string> args{TABWELL_EXPORT_EXE, table, "-o", fifo, "--no-header"};
        args.insert(args.end(), form.begin(), form.end());
        std::vector<char*> argv;
        // The pointers lead into the strings of args, so args must be complete before this loop
        // and stay unchanged until the spawn; a later insert could move the strings.
        for (std::string& a : args)
            argv.push_back(a.data());
        argv.push_back(nullptr);
        pid_t pid = 0;
        // Started directly, not through RunCli, which would wait for the end of the run and put a
        // shell in between. The test needs the process number while the program is still running.
        ASSERT_EQ(::posix_spawn(&pid, argv[0], nullptr, nullptr, argv.data(), environ), 0);
        // The program cannot end before the destination has a reader: it blocks opening it. Until then its
        // arguments must lose the password (the wait covers the moments before the program reads them, and
        // those before the exec, while the child still shows this test's own arguments).
        const std::string proc = "/proc/" + std::to_string(pid) + "/cmdline";
        std::string cmdline = test::ReadFileBytes(proc);
        // At most 500 turns of 10 ms, about five seconds. The path of the FIFO must be there too,
        // because an empty or unfinished read also contains no password and would end the wait too
        // early.
        for (int i = 0; i < 500 && (cmdline.find(fifo) == std::string::npos ||
                                    cmdline.find("geheim") != std::string::npos);
             ++i) {
            ::usleep(10000);
            cmdline = test::ReadFileBytes(proc);
        }
        // Opening the reading end lets the program go on with its export.
        const int reader = ::open(fifo.c_str(), O_RDONLY);
        ASSERT_GE(reader, 0);
        std::string output;
        char buffer[256];
        // Reads until the program closes its end. The data has to be taken out before waitpid, or
        // a program facing a full pipe and this test could wait for each other.
        for (ssize_t n; (n = ::read(reader, buffer, sizeof buffer)) > 0;)
            output.append(buffer, static_cast<size_t>(n));
        ::close(reader);
        int status = 0;
        ::waitpid(pid, &status, 0);
        EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
        EXPECT_EQ(output, "1\tErster\r\n2\tZweiter\r\n3\tDritter");
        // The option's name and the path must still be visible, which shows that the text examined
        // is the program's argument list and that the value alone was blanked.
        EXPECT_NE(cmdline.find("--password"), std::string::npos) << cmdline;
        EXPECT_NE(cmdline.find(fifo), std::string::npos);
        EXPECT_EQ(cmdline.find("geheim"), std::string::npos) << cmdline;
    }
}

} // namespace
} // namespace tabwell
