// Migration exports (CSV, JSON Lines, SQL) of the committed fixtures, read back by readers that are not ours:
// Python's csv, json and sqlite3 modules (Debian's /usr/bin/python3).
#include "data/Table.h"
#include "export/ExportRun.h"
#include "export/FieldGrid.h"
#include "export/ProgressSink.h"
#include "support/MemoryTable.h"
#include "support/MessageRecorder.h"
#include "support/TestPaths.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <sys/wait.h>

namespace tabwell::exporting {
namespace {

namespace fs = std::filesystem;

class CancelSink : public ProgressSink
{
public:
    int cancelAt = 0; // 1-based record; 0 never
    void StartProgress(int32_t) override {}
    void ProcessMessages() override { ++m_reached; }
    bool Canceled() const override { return cancelAt != 0 && m_reached >= cancelAt; }
    void StepProgress(int32_t) override {}

private:
    int m_reached = 0;
};

std::string Quote(const std::string& text)
{
    std::string quoted = "'";
    for (char c : text)
        quoted += c == '\'' ? std::string("'\\''") : std::string(1, c);
    return quoted + "'";
}

// Runs a Python program over the arguments; its standard output, or "<status N>" when it failed.
std::string Python(const test::TempDir& dir, const std::string& program, const std::vector<std::string>& args)
{
    test::WriteFileBytes(dir / "check.py", program);
    std::string command = "/usr/bin/python3 " + Quote((dir / "check.py").string());
    for (const std::string& a : args)
        command += " " + Quote(a);
    command += " >" + Quote((dir / "python.out").string()) + " 2>&1";
    const int raw = std::system(command.c_str());
    const std::string out = test::ReadFileBytes(dir / "python.out");
    if (!WIFEXITED(raw) || WEXITSTATUS(raw) != 0)
        return "<status " + std::to_string(raw) + "> " + out;
    return out;
}

struct MigrationExport
{
    data::Table table;
    FieldGrid grid;
    test::MessageRecorder messages;
    CancelSink sink;
    test::TempDir dir;
    ExportOptions options;
    ExportResult result;

    explicit MigrationExport(const std::string& path, MigrationFormat format = MigrationFormat::Csv)
    {
        table.SetTableName(path);
        table.Open();
        grid.LoadFromTable(table);
        options.layout = ExportLayout::Migration;
        options.migration.format = format;
        options.destination = (dir / "out.txt").string();
    }
    // Marks the named fields in this order; none named: every field.
    void Select(const std::vector<std::string>& names = {})
    {
        std::vector<std::vector<std::string>> rows;
        for (int r = 1; r < grid.RowCount(); ++r) {
            std::vector<std::string> row;
            for (int c = 0; c < 6; ++c)
                row.push_back(grid.Cell(static_cast<GridColumn>(c), r));
            rows.push_back(row);
        }
        if (names.empty()) {
            for (int r = 1; r < grid.RowCount(); ++r)
                grid.SetCell(GridColumn::Export, r, FieldGrid::kMarked);
            return;
        }
        int row = 1;
        for (const std::string& name : names) {
            for (const auto& cells : rows) {
                if (cells[static_cast<int>(GridColumn::Fieldname)] != name)
                    continue;
                for (int c = 0; c < 6; ++c)
                    grid.SetCell(static_cast<GridColumn>(c), row, cells[static_cast<size_t>(c)]);
                grid.SetCell(GridColumn::Export, row, FieldGrid::kMarked);
                ++row;
            }
        }
        for (; row < grid.RowCount(); ++row)
            grid.SetCell(GridColumn::Export, row, "");
    }
    std::string Run()
    {
        ExportRun run(grid, table, messages, sink);
        result = run.Run(options);
        EXPECT_EQ(result.status, ExportStatus::Finished) << result.errorText;
        return test::ReadFileBytes(options.destination);
    }
};

std::string Fixture(const std::string& name)
{
    return test::FixturePath(name).string();
}

const std::vector<std::string> kMigrateFields = {"NAME", "BIG", "RATE", "BORN", "OK", "GR\xc3\xb6SSE"};

// The hard values of migrate.dbf in each format: a separator before a quote, TAB, a control byte and NUL in
// a text, N(10,0) 8401000000 and 1.50, dates before 1900 and after 2038, blanks beside the empty text and
// zeros, an accented field name.
TEST(MigrationExport, HardValuesInEveryFormat)
{
    struct Case
    {
        MigrationFormat format;
        SqlDialect dialect;
        std::string expected;
    };
    const std::string nul("\0", 1);
    const Case cases[] = {
        {MigrationFormat::Csv, SqlDialect::Sqlite,
         "NAME,BIG,RATE,BORN,OK,GR\xc3\xb6SSE\r\n"
         "\"a,b\"\"c\",8401000000,1.50,1850-01-02,true,gro\xc3\x9f\r\n"
         "tab\there\x01" +
             nul +
             "end,0,0.00,2040-06-30,false,0\r\n"
             "\"\",,,,,\"\"\r\n"
             "Zo\xc3\xab,-5,-0.25,1999-12-31,,ja\r\n"},
        {MigrationFormat::JsonLines, SqlDialect::Sqlite,
         "{\"NAME\":\"a,b\\\"c\",\"BIG\":8401000000,\"RATE\":1.50,\"BORN\":\"1850-01-02\",\"OK\":true,"
         "\"GR\xc3\xb6SSE\":\"gro\xc3\x9f\"}\n"
         "{\"NAME\":\"tab\\there\\u0001\\u0000end\",\"BIG\":0,\"RATE\":0.00,\"BORN\":\"2040-06-30\",\"OK\":false,"
         "\"GR\xc3\xb6SSE\":\"0\"}\n"
         "{\"NAME\":\"\",\"BIG\":null,\"RATE\":null,\"BORN\":null,\"OK\":null,\"GR\xc3\xb6SSE\":\"\"}\n"
         "{\"NAME\":\"Zo\xc3\xab\",\"BIG\":-5,\"RATE\":-0.25,\"BORN\":\"1999-12-31\",\"OK\":null,"
         "\"GR\xc3\xb6SSE\":\"ja\"}\n"},
        {MigrationFormat::Sql, SqlDialect::Sqlite,
         "BEGIN;\nCREATE TABLE \"migrate\" (\n  \"NAME\" TEXT,\n  \"BIG\" NUMERIC(10,0),\n  \"RATE\" NUMERIC(6,2),\n"
         "  \"BORN\" TEXT,\n  \"OK\" INTEGER,\n  \"GR\xc3\xb6SSE\" TEXT\n);\n"
         "INSERT INTO \"migrate\" (\"NAME\",\"BIG\",\"RATE\",\"BORN\",\"OK\",\"GR\xc3\xb6SSE\") VALUES\n"
         "('a,b\"c',8401000000,1.50,'1850-01-02',1,'gro\xc3\x9f'),\n"
         "('tab\there\x01"
         "end',0,0.00,'2040-06-30',0,'0'),\n"
         "('',NULL,NULL,NULL,NULL,''),\n"
         "('Zo\xc3\xab',-5,-0.25,'1999-12-31',NULL,'ja');\nCOMMIT;\n"},
        {MigrationFormat::Sql, SqlDialect::PostgreSql,
         "BEGIN;\nCREATE TABLE \"migrate\" (\n  \"NAME\" varchar(20),\n  \"BIG\" numeric(10,0),\n"
         "  \"RATE\" numeric(6,2),\n  \"BORN\" date,\n  \"OK\" boolean,\n  \"GR\xc3\xb6SSE\" varchar(5)\n);\n"
         "INSERT INTO \"migrate\" (\"NAME\",\"BIG\",\"RATE\",\"BORN\",\"OK\",\"GR\xc3\xb6SSE\") VALUES\n"
         "('a,b\"c',8401000000,1.50,'1850-01-02',TRUE,'gro\xc3\x9f'),\n"
         "('tab\there\x01"
         "end',0,0.00,'2040-06-30',FALSE,'0'),\n"
         "('',NULL,NULL,NULL,NULL,''),\n"
         "('Zo\xc3\xab',-5,-0.25,'1999-12-31',NULL,'ja');\nCOMMIT;\n"},
    };
    for (const Case& c : cases) {
        MigrationExport e(Fixture("dbase/migrate.dbf"), c.format);
        e.options.migration.dialect = c.dialect;
        e.Select(kMigrateFields);
        EXPECT_EQ(e.Run(), c.expected);
        // Only SQL drops the NUL, and says so.
        EXPECT_EQ(e.result.warningCount, c.format == MigrationFormat::Sql ? 1u : 0u);
    }
}

TEST(MigrationExport, CsvOptionsSeparatorLineEndHeaderAndQuoting)
{
    struct Case
    {
        std::string separator;
        bool crlf;
        bool header;
        std::string expected;
    };
    const Case cases[] = {
        {";", true, false, "\"a,b\"\"c\";1.50\r\n"},
        {"<TAB>", false, true, "NAME\tRATE\n\"a,b\"\"c\"\t1.50\n"},
        {",", false, false, "\"a,b\"\"c\",1.50\n"},
    };
    for (const Case& c : cases) {
        MigrationExport e(Fixture("dbase/migrate.dbf"));
        e.options.migration.separator = c.separator;
        e.options.migration.crlf = c.crlf;
        e.options.migration.header = c.header;
        e.Select({"NAME", "RATE"});
        // The first record only; a quote alone makes its value quoted.
        e.grid.SetCell(GridColumn::From, 1, "a,b\"c");
        e.grid.SetCell(GridColumn::To, 1, "a,b\"c");
        EXPECT_EQ(e.Run(), c.expected) << c.separator;
    }
}

// Memos come out whole: CR LF and quotes inside, one of 10,000 characters. Python's csv and json modules read
// them back as they were written to the table.
TEST(MigrationExport, WholeMemosReadBackByPython)
{
    const std::string longMemo = [] {
        std::string memo;
        for (int i = 0; i < 1666; ++i) {
            char piece[16];
            std::snprintf(piece, sizeof piece, "\xc3\xa9%04d-", i);
            memo += piece;
        }
        return memo + "end.";
    }();
    for (MigrationFormat format : {MigrationFormat::Csv, MigrationFormat::JsonLines}) {
        MigrationExport e(Fixture("dbase/migrate.dbf"), format);
        e.Select({"NAME", "NOTE"});
        e.Run();
        const std::string program =
            format == MigrationFormat::Csv
                ? "import csv, sys\n"
                  "rows = list(csv.reader(open(sys.argv[1], newline='', encoding='utf-8')))\n"
                  "print(len(rows)); print(repr(rows[1][1])); print(len(rows[2][1])); print(rows[2][1][-10:])\n"
                  "print(repr(rows[3][1]), repr(rows[4][1]))\n"
                : "import json, sys\n"
                  "rows = [json.loads(l) for l in open(sys.argv[1], encoding='utf-8')]\n"
                  "rows.insert(0, None)\n"
                  "print(len(rows)); print(repr(rows[1]['NOTE'])); print(len(rows[2]['NOTE'])); "
                  "print(rows[2]['NOTE'][-10:])\n"
                  "print(repr(rows[3]['NOTE']), repr(rows[4]['NOTE']))\n";
        // CSV cannot tell the memo without a block from the empty one: both are an empty field there, and
        // the empty memo is written quoted. JSON keeps them apart.
        const std::string nulls = format == MigrationFormat::Csv ? "'' ''\n" : "None None\n";
        EXPECT_EQ(Python(e.dir, program, {e.options.destination}),
                  "5\n'line 1\\r\\n\"quoted\" and \\'single\\'\\r\\n'\n10000\n" +
                      longMemo.substr(longMemo.size() - 11) + "\n" + nulls)
            << static_cast<int>(format);
    }
}

// Bytes changed in a copy of migrate.dbf: what is not a valid stored value becomes NULL and is counted; what
// can be made valid is.
TEST(MigrationExport, UnreadableStoredValuesAreNullAndCounted)
{
    test::TempDir dir;
    std::string table = test::ReadFileBytes(test::FixturePath("dbase/migrate.dbf"));
    test::WriteFileBytes(dir / "migrate.dbt", test::ReadFileBytes(test::FixturePath("dbase/migrate.dbt")));
    const size_t header = static_cast<uint8_t>(table[8]) | static_cast<uint8_t>(table[9]) << 8;
    const size_t length = static_cast<uint8_t>(table[10]) | static_cast<uint8_t>(table[11]) << 8;
    // Deletion flag, NAME C(20), NOTE M(10), BIG N(10,0), RATE N(6,2), BORN D, OK L.
    auto put = [&](int record, size_t offset, const std::string& bytes) {
        table.replace(header + static_cast<size_t>(record) * length + offset, bytes.size(), bytes);
    };
    put(0, 31, "      +007");
    put(0, 41, "******");
    put(0, 47, "20231345");
    put(0, 55, "J");
    put(1, 31, "      .5  ");
    put(1, 55, "X");
    put(2, 31, "    .     ");
    put(2, 41, "   1,5");
    put(3, 41, "  ?   ");
    put(3, 55, "?");
    test::WriteFileBytes(dir / "migrate.dbf", table);

    MigrationExport e((dir / "migrate.dbf").string(), MigrationFormat::JsonLines);
    e.Select({"BIG", "RATE", "BORN", "OK"});
    EXPECT_EQ(e.Run(), "{\"BIG\":7,\"RATE\":null,\"BORN\":null,\"OK\":true}\n"
                       "{\"BIG\":0.5,\"RATE\":0.00,\"BORN\":\"2040-06-30\",\"OK\":null}\n"
                       "{\"BIG\":null,\"RATE\":1.5,\"BORN\":null,\"OK\":null}\n"
                       "{\"BIG\":-5,\"RATE\":null,\"BORN\":\"1999-12-31\",\"OK\":null}\n");
    // RATE ******, BORN 2023-13-45, OK X, RATE ?; the blanks, a blank number's point and the ? logical are no
    // damage. The decimal comma the reader takes keeps its value and is counted apart.
    EXPECT_EQ(e.result.warningCount, 5u);
    EXPECT_EQ(
        e.result.warningSummary,
        "warnings: 4 invalid values written as NULL, 1 stored numbers not in a plain form written as read");
}

// Every kind of the Paradox fixture, loaded into a real SQLite database and compared with the JSON Lines of
// the same fields, read by Python's json module.
TEST(MigrationExport, SqliteLoadsTheSqlAndHoldsTheSameValuesAsTheJson)
{
    MigrationExport sql(Fixture("paradox/types.db"), MigrationFormat::Sql);
    sql.Select();
    sql.Run();
    MigrationExport json(Fixture("paradox/types.db"), MigrationFormat::JsonLines);
    json.options.migration.blobs = BlobPlacement::Inline;
    json.Select();
    json.Run();
    const std::string program = "import base64, json, sqlite3, sys\n"
                                "db = sqlite3.connect(':memory:')\n"
                                "db.executescript(open(sys.argv[1], encoding='utf-8').read())\n"
                                "rows = db.execute('SELECT * FROM types').fetchall()\n"
                                "names = [d[0] for d in db.execute('SELECT * FROM types').description]\n"
                                "lines = [json.loads(l) for l in open(sys.argv[2], encoding='utf-8')]\n"
                                "assert len(rows) == len(lines), (len(rows), len(lines))\n"
                                "kinds = {r[1]: r[2] for r in db.execute('PRAGMA table_info(types)')}\n"
                                "for row, obj in zip(rows, lines):\n"
                                "    for name, value in zip(names, row):\n"
                                "        expected = obj[name]\n"
                                "        if kinds[name] == 'BLOB' and expected is not None:\n"
                                "            expected = base64.b64decode(expected)\n"
                                "        if isinstance(expected, bool):\n"
                                "            expected = int(expected)\n"
                                "        if kinds[name] == 'NUMERIC' and expected is not None:\n"
                                "            value, expected = float(value), float(expected)\n"
                                "        assert value == expected, (name, value, expected)\n"
                                "print(len(rows), len(names))\n";
    EXPECT_EQ(Python(sql.dir, program, {sql.options.destination, json.options.destination}), "4 17\n");
}

TEST(MigrationExport, PrimaryKeyOnlyWhenEveryKeyFieldIsWrittenWhole)
{
    struct Case
    {
        std::vector<std::string> fields;
        std::string size; // of Name, which is not a key field
        bool declared;
    };
    const Case cases[] = {
        {{"Nr", "Name"}, "30", true},
        {{"Name", "Nr"}, "3", true},
        {{"Name"}, "30", false},
    };
    for (const Case& c : cases) {
        MigrationExport e(Fixture("paradox/keyed.db"), MigrationFormat::Sql);
        e.Select(c.fields);
        for (int r = 1; r < e.grid.RowCount(); ++r) {
            if (e.grid.Cell(GridColumn::Fieldname, r) == "Name")
                e.grid.SetCell(GridColumn::Size, r, c.size);
        }
        const std::string out = e.Run();
        EXPECT_EQ(out.find("  PRIMARY KEY (\"Nr\")\n);") != std::string::npos, c.declared)
            << out.substr(0, 200);
        // SQLite takes the statements, and a declared key holds.
        const std::string program = "import sqlite3, sys\n"
                                    "db = sqlite3.connect(':memory:')\n"
                                    "db.executescript(open(sys.argv[1], encoding='utf-8').read())\n"
                                    "print(db.execute('SELECT count(*) FROM keyed').fetchone()[0])\n";
        EXPECT_EQ(Python(e.dir, program, {e.options.destination}), "200\n");
    }
}

TEST(MigrationExport, InsertsHoldAtMost500Rows)
{
    auto source = std::make_unique<test::MemoryTableSource>();
    source->AddField("N", data::FieldKind::Integer);
    for (int i = 1; i <= 1201; ++i)
        source->AddRecord({test::Int(i)});
    MigrationExport e(Fixture("paradox/keyed.db"), MigrationFormat::Sql);
    e.table.Close();
    e.table.SetTableName("");
    test::OpenMemoryTable(e.table, std::move(source));
    e.grid.ClearFieldList();
    e.grid.LoadFromTable(e.table);
    e.Select();
    const std::string out = e.Run();
    size_t inserts = 0;
    for (size_t at = out.find("INSERT INTO"); at != std::string::npos; at = out.find("INSERT INTO", at + 1))
        ++inserts;
    EXPECT_EQ(inserts, 3u);
    EXPECT_NE(out.find("(500);\nINSERT INTO"), std::string::npos);
    EXPECT_NE(out.find("(1201);\nCOMMIT;\n"), std::string::npos);
}

// Two fields of one name (ASCII case aside): each row of the name exports its own field, under a name of its
// own, whether the workers or the writer format the records.
TEST(MigrationExport, FieldsOfOneNameKeepTheirOwnValues)
{
    struct Case
    {
        MigrationFormat format;
        int records;
        std::string first, last;
    };
    const Case cases[] = {
        {MigrationFormat::Csv, 3, "Point_ID,Name,point_id_2\r\n", "3,c,403\r\n"},
        {MigrationFormat::JsonLines, 3, "", "{\"Point_ID\":3,\"Name\":\"c\",\"point_id_2\":403}\n"},
        {MigrationFormat::Csv, 5000, "Point_ID,Name,point_id_2\r\n", "5000,c,5400\r\n"},
    };
    for (const Case& c : cases) {
        auto source = std::make_unique<test::MemoryTableSource>();
        source->AddField("Point_ID", data::FieldKind::Integer);
        source->AddField("Name", data::FieldKind::String, 4);
        source->AddField("point_id", data::FieldKind::Integer);
        for (int i = 1; i <= c.records; ++i)
            source->AddRecord({test::Int(i), test::Text(i == c.records ? "c" : "x"), test::Int(400 + i)});
        MigrationExport e(Fixture("paradox/keyed.db"), c.format);
        e.table.Close();
        e.table.SetTableName("");
        test::OpenMemoryTable(e.table, std::move(source));
        e.grid.ClearFieldList();
        e.grid.LoadFromTable(e.table);
        e.Select();
        const std::string out = e.Run();
        SCOPED_TRACE(c.records);
        EXPECT_EQ(out.substr(0, c.first.size()), c.first);
        ASSERT_GE(out.size(), c.last.size());
        EXPECT_EQ(out.substr(out.size() - c.last.size()), c.last);
        if (c.format == MigrationFormat::JsonLines) {
            EXPECT_EQ(out.substr(0, out.find('\n') + 1),
                      "{\"Point_ID\":1,\"Name\":\"x\",\"point_id_2\":401}\n");
        }
    }
}

// Binary values go to files of their own beside the output, with a checksum list sha256sum -c accepts.
TEST(MigrationExport, BlobsGoToSideFilesCheckedBySha256sum)
{
    MigrationExport e(Fixture("paradox/types.db"), MigrationFormat::JsonLines);
    e.options.destination = (e.dir / "out.jsonl").string();
    e.Select({"Nr", "Daten", "Bild"});
    const std::string out = e.Run();
    EXPECT_EQ(out.substr(0, out.find('\n')),
              "{\"Nr\":1,\"Daten\":\"out.jsonl.blobs/9-1.bin\",\"Bild\":\"out.jsonl.blobs/12-1.bin\"}");
    EXPECT_EQ(test::ReadFileBytes(e.dir / "out.jsonl.blobs/9-1.bin"), std::string("\x01\x02\x03\x00\xff", 5));
    const std::string check =
        "cd " + Quote((e.dir / "out.jsonl.blobs").string()) + " && sha256sum -c --quiet SHA256SUMS";
    EXPECT_EQ(std::system(check.c_str()), 0);
    // The same values inline, read back with Python's base64, are the files' bytes.
    MigrationExport inlined(Fixture("paradox/types.db"), MigrationFormat::JsonLines);
    inlined.options.migration.blobs = BlobPlacement::Inline;
    inlined.Select({"Nr", "Daten", "Bild"});
    inlined.Run();
    const std::string program =
        "import base64, json, sys, os\n"
        "side = [json.loads(l) for l in open(sys.argv[1])]\n"
        "inline = [json.loads(l) for l in open(sys.argv[2])]\n"
        "for s, i in zip(side, inline):\n"
        "    for k in ('Daten', 'Bild'):\n"
        "        if s[k] is None: assert i[k] is None; continue\n"
        "        data = open(os.path.join(os.path.dirname(sys.argv[1]), s[k]), 'rb').read()\n"
        "        assert data == base64.b64decode(i[k]), k\n"
        "print(len(side))\n";
    EXPECT_EQ(Python(e.dir, program, {e.options.destination, inlined.options.destination}), "4\n");

    // A second run finds the folder full and refuses it; the first run's files stay as they were.
    MigrationExport again(Fixture("paradox/types.db"), MigrationFormat::JsonLines);
    again.options.destination = e.options.destination;
    again.Select({"Nr", "Daten"});
    ExportRun run(again.grid, again.table, again.messages, again.sink);
    const ExportResult result = run.Run(again.options);
    EXPECT_EQ(result.status, ExportStatus::Failed);
    EXPECT_NE(result.errorText.find("already exists and is not empty"), std::string::npos)
        << result.errorText;
    EXPECT_EQ(test::ReadFileBytes(e.options.destination), out);
    EXPECT_EQ(std::system(check.c_str()), 0);
}

// A failed or cancelled run leaves the destination as it was and nothing beside it.
TEST(MigrationExport, FailedOrCancelledRunLeavesNoPartialFile)
{
    for (int cancelAt : {0, 2}) {
        MigrationExport e(Fixture("paradox/types.db"), MigrationFormat::Csv);
        test::WriteFileBytes(e.options.destination, "kept");
        e.Select({"Nr", "Bild"});
        if (cancelAt == 0)
            e.grid.SetCell(GridColumn::From, 1, "no number"); // the record test fails at the first record
        e.sink.cancelAt = cancelAt;
        ExportRun run(e.grid, e.table, e.messages, e.sink);
        const ExportResult result = run.Run(e.options);
        EXPECT_EQ(result.status, cancelAt ? ExportStatus::Canceled : ExportStatus::Failed);
        EXPECT_EQ(test::ReadFileBytes(e.options.destination), "kept");
        std::vector<std::string> names;
        for (const auto& entry : fs::directory_iterator(e.dir.Path()))
            names.push_back(entry.path().filename().string());
        EXPECT_EQ(names, std::vector<std::string>{"out.txt"}) << cancelAt;
    }
}

TEST(MigrationExport, OutputCodePageReplacesWhatItLacksAndCounts)
{
    MigrationExport e(Fixture("dbase/vfp1252.dbf"));
    e.options.migration.encoding = 437;
    e.options.migration.header = false;
    e.Select({"NAME"});
    EXPECT_EQ(e.Run(), "\x8erger ? \xa4\r\n\r\nnegativ\r\n");
    EXPECT_EQ(e.result.warningCount, 1u);
    EXPECT_EQ(e.result.warningSummary, "warnings: 1 characters the output code page lacks written as ?");

    MigrationExport bom(Fixture("dbase/vfp1252.dbf"), MigrationFormat::Sql);
    bom.options.migration.encoding = MigrationOptions::kUtf8WithBom;
    bom.Select({"NAME"});
    EXPECT_EQ(bom.Run().substr(0, 10), "\xef\xbb\xbf"
                                       "BEGIN;\n");
}

} // namespace
} // namespace tabwell::exporting

namespace tabwell::exporting {
namespace {

// Worker threads format records ahead of the writer; the bytes, the counts and the warnings are the writer's
// own, also where a record that must change (a NUL dropped from SQL) sends the rest back to the writer.
TEST(MigrationExport, WorkersGiveTheWritersBytes)
{
    struct Case
    {
        const char* fixture;
        MigrationFormat format;
        BlobPlacement blobs;
    };
    const Case cases[] = {
        {"paradox/keyed.db", MigrationFormat::Csv, BlobPlacement::SideFiles},
        {"paradox/keyed.db", MigrationFormat::JsonLines, BlobPlacement::SideFiles},
        {"paradox/keyed.db", MigrationFormat::Sql, BlobPlacement::SideFiles},
        {"paradox/types.db", MigrationFormat::JsonLines, BlobPlacement::Inline},
        {"dbase/migrate.dbf", MigrationFormat::Sql, BlobPlacement::Inline},
        {"dbase/migrate.dbf", MigrationFormat::Csv, BlobPlacement::SideFiles},
    };
    for (const Case& c : cases) {
        // One writer alone, then workers: a few, and more than eight (which take two slots each).
        const int threadCounts[] = {1, 4, 12};
        std::string bytes[3];
        ExportResult results[3];
        for (int i = 0; i < 3; ++i) {
            MigrationExport e(Fixture(c.fixture), c.format);
            e.options.migration.blobs = c.blobs;
            e.Select();
            ExportRun run(e.grid, e.table, e.messages, e.sink);
            run.SetWorkerThreads(threadCounts[i]);
            run.SetBlockRecords(1);
            results[i] = run.Run(e.options);
            ASSERT_EQ(results[i].status, ExportStatus::Finished) << results[i].errorText;
            bytes[i] = test::ReadFileBytes(e.options.destination);
        }
        EXPECT_EQ(results[0].recordsFromWorkers, 0);
        const bool sideFiles =
            c.blobs == BlobPlacement::SideFiles && std::string(c.fixture) == "dbase/migrate.dbf";
        for (int i = 1; i < 3; ++i) {
            SCOPED_TRACE(threadCounts[i]);
            EXPECT_EQ(bytes[i], bytes[0]) << c.fixture;
            EXPECT_EQ(results[i].recordsWritten, results[0].recordsWritten);
            EXPECT_EQ(results[i].warningSummary, results[0].warningSummary);
            if (sideFiles) {
                EXPECT_EQ(results[i].recordsFromWorkers, 0) << "only the writer writes into the side folder";
            } else {
                EXPECT_GT(results[i].recordsFromWorkers, 0) << c.fixture;
            }
        }
    }
}

} // namespace
} // namespace tabwell::exporting
