/*
 * Runs whole exports over tables held in memory and checks the exact bytes of the output file
 * together with the result status, the error boxes and the progress calls. A case builds a record
 * source, hands it to Export, marks grid rows for output, adjusts the options and then runs. Cases
 * that need range hooks or named write failures build their own ExportRun from the same grid,
 * table, messages and sink. The expected bytes also fix the order of a run: the destination is
 * created first, then the range is applied, then the sink is told of the start, and after that the
 * header and records are written.
 */
#include "export/ExportRun.h"

#include "data/Table.h"
#include "export/FieldGrid.h"
#include "export/OutputFile.h"
#include "export/ProgressSink.h"
#include "platform/Error.h"
#include "platform/Messages.h"
#include "support/MemoryTable.h"
#include "support/MessageRecorder.h"
#include "support/TestPaths.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <csignal>
#include <cstring>
#include <filesystem>
#include <sys/resource.h>

namespace tabwell::exporting {
namespace {

using data::FieldKind;
using data::Value;
using test::Int;
using test::MemoryTableSource;
using test::Text;

// Counts what the run reports and cancels at the top of a chosen record.
class RecordingSink : public ProgressSink
{
public:
    int cancelAtRecord = 0; // 1-based; 0 never
    int started = 0;
    int ended = 0;
    // Starts at -1 so that a reported total of 0, as for an empty table, can be told from no
    // report at all.
    int32_t total = -1;
    // Holds the arguments as they came. They are running counts, not increments: ten records give
    // 1, 2, 3 up to 10.
    std::vector<int32_t> steps;

    void RunStarted() override { ++started; }
    void StartProgress(int32_t t) override { total = t; }
    // The run calls this at the top of a record, before that record is written or counted. The
    // number of calls so far is therefore the 1-based number of the record about to be handled.
    void ProcessMessages() override
    {
        ++m_reached;
        // The count is at least 1 here, so a cancelAtRecord of 0 can't match and the run goes to
        // its end.
        if (cancelAtRecord == m_reached)
            m_canceled = true;
    }
    bool Canceled() const override { return m_canceled; }
    void StepProgress(int32_t count) override { steps.push_back(count); }
    void RunEnded() override { ++ended; }

private:
    int m_reached = 0;
    // Stays set once the chosen record is reached, so a sink that has canceled serves one run.
    bool m_canceled = false;
};

// A table, its grid and everything a run needs, with the output in a temporary folder.
struct Export
{
    data::Table table;
    FieldGrid grid;
    test::MessageRecorder messages;
    RecordingSink sink;
    test::TempDir dir;
    // Many cases leave these at their defaults and depend on them: the Columns layout, ";" between
    // values and no line of field names.
    ExportOptions options;

    // The table must be open before the grid loads from it, because the rows that Mark searches
    // come from the table's fields.
    explicit Export(std::unique_ptr<MemoryTableSource> source)
    {
        test::OpenMemoryTable(table, std::move(source));
        grid.LoadFromTable(table);
        options.destination = (dir / "OUT.TXT").string();
    }
    // Selects a field for output by writing "YES" into the Export cell of its row, and sets its
    // Size if one is given. A name that no row carries changes nothing and raises no error, so a
    // misspelt name shows up only as missing output.
    void Mark(const std::string& name, const char* size = nullptr)
    {
        // Starts at row 1, where the first field stands. Cases that address cells by number count
        // the same way: in a NameQty table, row 1 is NAME and row 2 is QTY.
        for (int r = 1; r < grid.RowCount(); ++r) {
            if (grid.Cell(GridColumn::Fieldname, r) == name) {
                grid.SetCell(GridColumn::Export, r, "YES");
                // A null size leaves the cell as the grid loaded it, while "" overwrites it with
                // an empty text. The cases about bad sizes need that difference.
                if (size)
                    grid.SetCell(GridColumn::Size, r, size);
            }
        }
    }
    // Builds a fresh ExportRun without range hooks and without named write failures, so a failed
    // write shows the plain error box.
    ExportResult Run()
    {
        ExportRun run(grid, table, messages, sink);
        return run.Run(options);
    }
    std::string Output() const { return test::ReadFileBytes(options.destination); }
};

// Builds the two-field table most cases use. The field order matters, since cases set From and To
// on row 2 and mean QTY. An empty list gives a table that has its fields but no records.
std::unique_ptr<MemoryTableSource> NameQty(std::vector<std::pair<const char*, int>> records)
{
    auto source = std::make_unique<MemoryTableSource>();
    source->AddField("NAME", FieldKind::String, 20).AddField("QTY", FieldKind::Integer);
    for (auto [n, q] : records)
        source->AddRecord({Text(n), Int(q)});
    return source;
}

// The Size of 5 cuts "Smithson" to "Smith" and leaves "Jones" whole. The Lines layout writes
// neither the separator nor the field names, although both are set. In both layouts the CR LF
// stands between lines, so the file doesn't end with one.
TEST(ExportRun, ColumnsAndLinesGiveTheDocumentedBytes)
{
    for (ExportLayout layout : {ExportLayout::Columns, ExportLayout::Lines}) {
        Export e(NameQty({{"Smithson", 12}, {"Jones", 7}}));
        e.Mark("NAME", "5");
        e.Mark("QTY");
        e.options.separator = ";";
        e.options.fieldNames = true;
        e.options.layout = layout;
        ExportResult result = e.Run();
        EXPECT_EQ(result.status, ExportStatus::Finished);
        EXPECT_TRUE(e.messages.Entries().empty());
        if (layout == ExportLayout::Columns)
            EXPECT_EQ(e.Output(), "NAME;QTY\r\nSmith;12\r\nJones;7");
        else
            EXPECT_EQ(e.Output(), "Smith\r\n12\r\nJones\r\n7");
        EXPECT_EQ(e.sink.started, 1);
        EXPECT_EQ(e.sink.ended, 1);
    }
}

// Columns with and without the field-name line, and Lines, over tables where nothing is written.
TEST(ExportRun, NothingToWriteGivesHeaderAloneOrEmptyFile)
{
    struct Case
    {
        bool records; // false: an empty table; true: every record fails the test
        ExportLayout layout;
        bool header;
        const char* expected;
    };
    const Case cases[] = {
        {false, ExportLayout::Columns, true, "NAME;QTY"}, {false, ExportLayout::Columns, false, ""},
        {false, ExportLayout::Lines, true, ""},           {true, ExportLayout::Columns, true, "NAME;QTY"},
        {true, ExportLayout::Columns, false, ""},         {true, ExportLayout::Lines, true, ""},
    };
    for (const Case& c : cases) {
        Export e(c.records ? NameQty({{"A", 1}, {"B", 2}}) : NameQty({}));
        e.Mark("NAME", "5");
        e.Mark("QTY");
        // Row 2 is QTY. The records hold 1 and 2, both below 100, so none passes; for the empty
        // table the bound has no effect.
        e.grid.SetCell(GridColumn::From, 2, "100"); // rejects every record
        e.options.layout = c.layout;
        e.options.fieldNames = c.header;
        EXPECT_EQ(e.Run().status, ExportStatus::Finished);
        // The layout and the two flags are printed because several cases expect the same text.
        EXPECT_EQ(e.Output(), c.expected) << c.records << static_cast<int>(c.layout) << c.header;
    }
}

// No field is marked, yet both records pass and count as lines. Two empty lines with one break
// between them make the single CR LF expected here.
TEST(ExportRun, PassingRecordWithoutSelectedRowsGivesEmptyLine)
{
    Export e(NameQty({{"A", 1}, {"B", 2}}));
    e.grid.SetCell(GridColumn::Export, 5, "YES"); // a marked row without a field is not selected
    EXPECT_EQ(e.Run().status, ExportStatus::Finished);
    EXPECT_EQ(e.Output(), "\r\n");
}

// The table has one field, so the output is that value alone. A size of zero or below gives an
// empty value, a size beyond the text leaves it whole, and a leading blank in the size is
// accepted. Size counts characters: 2 keeps "M\xc3\xbc", which is three bytes, and two euro signs,
// which are six.
TEST(ExportRun, SizeCutsStringFieldsOnly)
{
    struct Case
    {
        FieldKind kind;
        Value value;
        const char* size;
        const char* expected;
    };
    const Case cases[] = {
        {FieldKind::String, Text("Hamburg"), "3", "Ham"},
        {FieldKind::String, Text("Hamburg"), " 4", "Hamb"},
        {FieldKind::String, Text("Hamburg"), "0", ""},
        {FieldKind::String, Text("Hamburg"), "-1", ""},
        {FieldKind::String, Text("Hamburg"), "7", "Hamburg"},
        {FieldKind::String, Text("Hamburg"), "99", "Hamburg"},
        {FieldKind::String, Text("M\xc3\xbcller"), "2", "M\xc3\xbc"}, // characters, not bytes
        {FieldKind::String, Text("\xe2\x82\xac\xe2\x82\xac\xe2\x82\xac"), "2", "\xe2\x82\xac\xe2\x82\xac"},
        {FieldKind::Integer, Int(123), "2", "123"},
        {FieldKind::Integer, Int(123), "", "123"}, // the Size of other fields is never read
    };
    for (const Case& c : cases) {
        auto source = std::make_unique<MemoryTableSource>();
        source->AddField("V", c.kind, 10).AddRecord({c.value});
        Export e(std::move(source));
        e.Mark("V", c.size);
        EXPECT_EQ(e.Run().status, ExportStatus::Finished) << c.size;
        EXPECT_EQ(e.Output(), c.expected) << c.size;
    }
}

// The Size text is converted when a string value is about to be written, not before the run.
// Record 1 has QTY 1, outside 10 to 100, and is skipped without touching the bad size. Record 2
// has QTY 50, passes and fails on it, so two records are read and the header already stands in the
// file.
TEST(ExportRun, BadSizeInStringRowStopsAtFirstPassingRecord)
{
    for (const char* size : {"", "x", "  "}) {
        Export e(NameQty({{"Skipped", 1}, {"Passing", 50}}));
        e.Mark("QTY");
        e.Mark("NAME", size);
        e.grid.SetCell(GridColumn::From, 2, "10");
        e.grid.SetCell(GridColumn::To, 2, "100");
        e.options.fieldNames = true;
        ExportResult result = e.Run();
        EXPECT_EQ(result.status, ExportStatus::Failed);
        EXPECT_EQ(e.messages.Errors(), std::vector<std::string>{kExportErrors});
        EXPECT_EQ(e.Output(), "NAME;QTY");
        EXPECT_EQ(result.recordsRead, 2);
        EXPECT_NE(result.errorText.find("Integerwert"), std::string::npos) << result.errorText;
    }
}

// The comma, the semicolon and the exact text "<TAB>" select their separators. The other texts
// here fall back to a blank, including "<tab>", because the match is case-sensitive.
TEST(ExportRun, SeparatorByComboText)
{
    const std::pair<const char*, const char*> cases[] = {
        {",", "A,1"}, {";", "A;1"}, {"<TAB>", "A\t1"}, {"<tab>", "A 1"},
        {"|", "A 1"}, {"", "A 1"},  {" ", "A 1"},
    };
    for (auto [text, expected] : cases) {
        Export e(NameQty({{"A", 1}}));
        e.Mark("NAME", "5");
        e.Mark("QTY");
        e.options.separator = text;
        e.Run();
        EXPECT_EQ(e.Output(), expected) << text;
    }
}

// The value holds the separator, a line break and quotation marks. None of them is quoted, doubled
// or replaced on the way out.
TEST(ExportRun, ValuesAreWrittenUnchanged)
{
    Export e(NameQty({{"a;b\r\nc \"q\"", 1}}));
    e.Mark("NAME", "20");
    e.Mark("QTY");
    e.Run();
    EXPECT_EQ(e.Output(), "a;b\r\nc \"q\";1");
}

// Builds eight string fields F0 to F7 of 255 characters. The values fill their fields except in
// F7, which takes lastLength and so sets the line length to the byte. With records at 0 only the
// fields are made and the caller adds its own records.
std::unique_ptr<MemoryTableSource> WideTable(int records, size_t lastLength)
{
    auto source = std::make_unique<MemoryTableSource>();
    for (int f = 0; f < 8; ++f)
        source->AddField("F" + std::to_string(f), FieldKind::String, 255);
    for (int r = 0; r < records; ++r) {
        std::vector<Value> values;
        for (int f = 0; f < 8; ++f)
            values.push_back(Text(std::string(f == 7 ? lastLength : 255, static_cast<char>('a' + r))));
        source->AddRecord(values);
    }
    return source;
}

// Counts on the eight fields of WideTable. A Size of 255 is the full field width, so no value is
// cut.
void MarkAll(Export& e)
{
    for (int f = 0; f < 8; ++f)
        e.Mark("F" + std::to_string(f), "255");
}

TEST(ExportRun, ColumnsLineReachingTheLimitStopsAndIsNotWritten)
{
    // Line 1: 8 x 255 bytes + 7 separators = 2047 bytes, the longest allowed. Line 2 has 255 - 2 bytes in
    // its last value, so with its CR LF it is 2047 bytes too; line 3 has one byte more and stops the run.
    auto source = WideTable(0, 0);
    const std::string full(255, 'x');
    source->AddRecord(
        {Text(full), Text(full), Text(full), Text(full), Text(full), Text(full), Text(full), Text(full)});
    // The last of these records would make a short line that fits. Its absence from the output
    // shows that the run ends at the line that is too long and doesn't just skip it.
    for (size_t last : {253u, 254u, 1u}) {
        std::vector<Value> values(7, Text(full));
        values.push_back(Text(std::string(last, 'y')));
        source->AddRecord(values);
    }
    Export e(std::move(source));
    MarkAll(e);
    e.options.separator = ",";
    ExportResult result = e.Run();
    EXPECT_EQ(result.status, ExportStatus::Failed);
    EXPECT_EQ(result.errorText, "Outputline will be too long. (max. 2048)");
    EXPECT_EQ(e.messages.Errors(), std::vector<std::string>{kExportErrors});
    const std::string out = e.Output();
    // Stops the case on a wrong size, because substr throws when its start lies past the end of
    // the string.
    ASSERT_EQ(out.size(), 2047u + 2047u);
    // The CR LF is written ahead of the second line and counted in that line's length: 7 x 255 +
    // 253 + 7 separators + 2 = 2047.
    EXPECT_EQ(out.substr(2047, 2), "\r\n");
    EXPECT_EQ(out.back(), 'y');
    EXPECT_EQ(result.recordsWritten, 2);
}

TEST(ExportRun, LinesLayoutHasNoLineLimit)
{
    Export e(WideTable(2, 255));
    MarkAll(e);
    e.options.layout = ExportLayout::Lines;
    EXPECT_EQ(e.Run().status, ExportStatus::Finished);
    // Two records of eight values make 16 lines with 15 breaks, 4110 bytes. One record with its
    // breaks passes 2048 bytes, so a limit applied per record would fail here.
    EXPECT_EQ(e.Output().size(), 16u * 255 + 15u * 2);
}

// Nine names of 230 characters and eight separators come to 2078 bytes, past the limit of 2048.
// The values are single digits, so the header alone can cause the failure, and nothing of it
// reaches the file.
TEST(ExportRun, HeaderReachingTheLimitStopsTheRun)
{
    auto source = std::make_unique<MemoryTableSource>();
    std::vector<Value> values;
    for (int f = 0; f < 9; ++f) {
        source->AddField(std::string(230, static_cast<char>('A' + f)), FieldKind::Integer);
        values.push_back(Int(f));
    }
    source->AddRecord(values);
    Export e(std::move(source));
    for (int f = 0; f < 9; ++f)
        e.Mark(std::string(230, static_cast<char>('A' + f)));
    e.options.fieldNames = true;
    ExportResult result = e.Run();
    EXPECT_EQ(result.status, ExportStatus::Failed);
    EXPECT_EQ(result.errorText, "Outputline will be too long. (max. 2048)");
    EXPECT_EQ(e.Output(), "");
}

// Canceling at record n keeps records 1 to n - 1. With n = 3 and a header the file holds the
// names, A and B. With n = 1 Columns still keeps its header, while Lines leaves an empty file.
TEST(ExportRun, CancelKeepsWhatWasWrittenForEarlierRecords)
{
    struct Case
    {
        ExportLayout layout;
        bool header;
        int cancelAt;
        const char* expected;
    };
    const Case cases[] = {
        {ExportLayout::Columns, false, 1, ""},     {ExportLayout::Columns, true, 1, "NAME;QTY"},
        {ExportLayout::Lines, true, 1, ""},        {ExportLayout::Columns, true, 3, "NAME;QTY\r\nA;1\r\nB;2"},
        {ExportLayout::Lines, false, 2, "A\r\n1"},
    };
    for (const Case& c : cases) {
        Export e(NameQty({{"A", 1}, {"B", 2}, {"C", 3}}));
        e.Mark("NAME", "5");
        e.Mark("QTY");
        e.options.layout = c.layout;
        e.options.fieldNames = c.header;
        e.sink.cancelAtRecord = c.cancelAt;
        ExportResult result = e.Run();
        EXPECT_EQ(result.status, ExportStatus::Canceled);
        EXPECT_EQ(e.Output(), c.expected);
        EXPECT_TRUE(e.messages.Entries().empty()); // the dialog told the user already
        // The record at which the run is canceled isn't counted: canceling at 3 leaves two
        // progress steps.
        EXPECT_EQ(e.sink.steps.size(), static_cast<size_t>(c.cancelAt - 1));
        EXPECT_EQ(e.sink.ended, 1);
    }
}

// Tries a missing folder, a wildcard name, an empty name and a folder in place of a file. All are
// refused before the range is applied and before the sink hears of a start, so no matching end is
// reported either.
TEST(ExportRun, DestinationThatCannotBeCreatedStopsBeforeTheRun)
{
    test::TempDir dir;
    for (const std::string& name :
         {(dir / "missing/OUT.TXT").string(), std::string("*.TXT"), std::string(""), dir.Path().string()}) {
        Export e(NameQty({{"A", 1}}));
        e.Mark("NAME", "5");
        e.options.destination = name;
        bool rangeApplied = false;
        ExportRun run(e.grid, e.table, e.messages, e.sink);
        run.applyExportRange = [&](data::Table&) { rangeApplied = true; };
        ExportResult result = run.Run(e.options);
        EXPECT_EQ(result.status, ExportStatus::Failed);
        EXPECT_EQ(e.messages.Errors(), std::vector<std::string>{"Can not open " + name});
        EXPECT_FALSE(rangeApplied);
        EXPECT_EQ(e.sink.started, 0);
        EXPECT_EQ(e.sink.ended, 0);
    }
    // On a POSIX system "*.TXT" is a valid file name, so without the refusal a file of that name
    // would appear in the working directory.
    EXPECT_FALSE(std::filesystem::exists("*.TXT"));
}

// Creating the destination comes before applying the range, so the earlier contents are gone even
// though nothing is exported. The exception from the hook ends the run with its own error box. The
// cancel hook isn't called, since no range took effect.
TEST(ExportRun, RangeThatCannotBeAppliedLeavesTheFileEmpty)
{
    Export e(NameQty({{"A", 1}}));
    e.Mark("NAME", "5");
    e.options.fieldNames = true;
    test::WriteFileBytes(e.options.destination, "old contents");
    ExportRun run(e.grid, e.table, e.messages, e.sink);
    run.applyExportRange = [](data::Table&) { throw ConversionError("'x' ist kein gültiges Datum"); };
    int cancels = 0;
    run.cancelExportRange = [&](data::Table&) { ++cancels; };
    ExportResult result = run.Run(e.options);
    EXPECT_EQ(result.status, ExportStatus::Failed);
    EXPECT_EQ(e.messages.Errors(), std::vector<std::string>{kRangeFailed});
    EXPECT_EQ(e.Output(), "");
    EXPECT_EQ(e.sink.started, 0);
    EXPECT_EQ(cancels, 0);
}

// A value of 0 lets the run finish and 1 cancels it at the first record. The range has to come off
// in both cases, or the table would stay restricted for its next user.
TEST(ExportRun, RangeIsAppliedBeforeAndTakenOffAfterEveryRun)
{
    for (int cancelAt : {0, 1}) {
        Export e(NameQty({{"A", 1}}));
        e.sink.cancelAtRecord = cancelAt;
        std::vector<std::string> calls;
        ExportRun run(e.grid, e.table, e.messages, e.sink);
        run.applyExportRange = [&](data::Table&) { calls.push_back("apply"); };
        run.cancelExportRange = [&](data::Table&) { calls.push_back("cancel"); };
        run.Run(e.options);
        EXPECT_EQ(calls, (std::vector<std::string>{"apply", "cancel"}));
    }
}

// On Linux /dev/full can be opened, but writes to it fail with ENOSPC. The few bytes here fit into
// the buffer, so the failure appears only when the file is closed. It must still turn the result
// into Failed, and the sink must still get its end call.
TEST(ExportRun, FailingWriteIsReportedAsFailure)
{
    if (!std::filesystem::exists("/dev/full"))
        GTEST_SKIP() << "no /dev/full";
    for (ExportLayout layout : {ExportLayout::Columns, ExportLayout::Lines}) {
        Export e(NameQty({{"A", 1}, {"B", 2}}));
        e.Mark("NAME", "5");
        e.options.layout = layout;
        e.options.destination = "/dev/full";
        ExportResult result = e.Run();
        EXPECT_EQ(result.status, ExportStatus::Failed);
        EXPECT_EQ(e.messages.Errors(), std::vector<std::string>{kExportErrors});
        EXPECT_FALSE(result.errorText.empty());
        EXPECT_EQ(e.sink.ended, 1);
    }
}

TEST(ExportRun, FailingWriteMidRunStopsTheRun)
{
    if (!std::filesystem::exists("/dev/full"))
        GTEST_SKIP() << "no /dev/full";
    // Enough output to overflow the file's buffer, so the system refuses bytes while records remain: the
    // lines are 7 * 255 characters with their separators and line break.
    const int records = static_cast<int>(OutputFile::kBufferSize / (7 * 255)) + 20;
    Export e(WideTable(records, 255));
    // F7 stays unmarked. Eight full values with seven separators and a CR LF would be 2049 bytes
    // and would stop the run at the line limit, before any write failed.
    for (int f = 0; f < 7; ++f)
        e.Mark("F" + std::to_string(f), "255");
    e.options.layout = ExportLayout::Columns;
    e.options.destination = "/dev/full";
    ExportResult result = e.Run();
    EXPECT_EQ(result.status, ExportStatus::Failed);
    // Fewer records read than the table holds shows that the run stopped at the refused write and
    // didn't carry on to the end.
    EXPECT_LT(result.recordsRead, records);
    EXPECT_EQ(e.messages.Errors(), std::vector<std::string>{kExportErrors});
}

// A file that takes the first buffers and then refuses more (here at the process's file size limit): the
// refusal, met while the export goes on filling the next buffer, still fails the run and names the write,
// and what reached the file is the export's own beginning.
TEST(ExportRun, WriteRefusedAfterTheFirstBuffersFailsTheRun)
{
    // The extra 1000 bytes place the limit past the fourth buffer, not on its boundary, so a write
    // can be taken in part before the rest is refused.
    const auto limit = static_cast<rlim_t>(4 * OutputFile::kBufferSize + 1000);
    rlimit before{};
    ASSERT_EQ(::getrlimit(RLIMIT_FSIZE, &before), 0);
    if (before.rlim_cur != RLIM_INFINITY && before.rlim_cur < 2 * limit)
        GTEST_SKIP() << "the file size limit is lower than the test needs";
    // Called twice because an Export takes over the source it is given. Both tables get the same
    // records, which makes the uncut output a valid reference for the cut one.
    auto table = [] {
        auto source = std::make_unique<MemoryTableSource>();
        for (int f = 0; f < 7; ++f)
            source->AddField("F" + std::to_string(f), FieldKind::String, 255);
        // About sixteen buffers of output.
        const int records = static_cast<int>(16 * OutputFile::kBufferSize / (7 * 256));
        for (int r = 0; r < records; ++r)
            source->AddRecord(std::vector<Value>(7, Text(std::string(255, static_cast<char>('a' + r % 26)))));
        return source;
    };
    Export whole(table());
    Export cut(table());
    for (Export* e : {&whole, &cut}) {
        for (int f = 0; f < 7; ++f)
            e->Mark("F" + std::to_string(f), "255");
        e->options.layout = ExportLayout::Columns;
    }
    // Must run before the limit is lowered: the limit applies to the whole process and would cut
    // this file as well.
    ASSERT_EQ(whole.Run().status, ExportStatus::Finished);
    const std::string expected = whole.Output();
    ASSERT_GT(expected.size(), 2 * limit);

    ExportRun run(cut.grid, cut.table, cut.messages, cut.sink);
    run.namesWriteFailures = true;
    // By default SIGXFSZ ends the process. With the signal ignored, the write past the limit fails
    // with EFBIG and the run can report it.
    const auto oldHandler = std::signal(SIGXFSZ, SIG_IGN);
    // Copying the old values keeps the hard limit as it is. Only the soft limit drops, which a
    // process may raise again without privileges.
    rlimit limited = before;
    limited.rlim_cur = limit;
    ASSERT_EQ(::setrlimit(RLIMIT_FSIZE, &limited), 0);
    // The result is kept and checked later, so that the limit and the signal handler are restored
    // before any check can fail.
    const ExportResult result = run.Run(cut.options);
    ::setrlimit(RLIMIT_FSIZE, &before);
    // Comes after the limit is restored. In the other order, a write past the lowered limit could
    // meet the default action and end the process.
    std::signal(SIGXFSZ, oldHandler);

    EXPECT_EQ(result.status, ExportStatus::Failed);
    EXPECT_EQ(cut.messages.Errors(),
              std::vector<std::string>{std::string(kExportErrors) + "\n" +
                                       platform::messages::CannotWriteTo(cut.options.destination) + ": " +
                                       std::strerror(EFBIG)});
    EXPECT_LT(result.recordsRead, whole.table.RecordCount());
    const std::string written = cut.Output();
    // The size equals the limit to the byte, so the part of the refused write that still fitted
    // did reach the file.
    EXPECT_EQ(written.size(), limit);
    EXPECT_EQ(written, expected.substr(0, written.size()));
}

// With namesWriteFailures set, the error box gets a second line that names the file and the
// system's reason. Without it, the same failures show the box text alone.
TEST(ExportRun, TheWindowsBoxNamesTheRefusedWrite)
{
    if (!std::filesystem::exists("/dev/full"))
        GTEST_SKIP() << "no /dev/full";
    const std::string cause = platform::messages::CannotWriteTo("/dev/full") + ": " + std::strerror(ENOSPC);
    // A small export fails as the file is closed, a large one at the write that overflows the buffer.
    for (int records : {2, static_cast<int>(OutputFile::kBufferSize / (7 * 255)) + 20}) {
        Export e(WideTable(records, 255));
        for (int f = 0; f < 7; ++f)
            e.Mark("F" + std::to_string(f), "255");
        e.options.layout = ExportLayout::Columns;
        e.options.destination = "/dev/full";
        ExportRun run(e.grid, e.table, e.messages, e.sink);
        run.namesWriteFailures = true;
        ExportResult result = run.Run(e.options);
        EXPECT_EQ(result.status, ExportStatus::Failed);
        EXPECT_EQ(e.messages.Errors(), std::vector<std::string>{std::string(kExportErrors) + "\n" + cause})
            << records;
    }
    // Other failures keep the box alone.
    Export e(NameQty({{"A", 1}}));
    // Row 1 now names a field that the table doesn't have. The run fails on the lookup and not on
    // a write, so no cause is added to the box.
    e.grid.SetCell(GridColumn::Fieldname, 1, "GONE");
    e.grid.SetCell(GridColumn::Export, 1, "YES");
    ExportRun run(e.grid, e.table, e.messages, e.sink);
    run.namesWriteFailures = true;
    EXPECT_EQ(run.Run(e.options).status, ExportStatus::Failed);
    EXPECT_EQ(e.messages.Errors(), std::vector<std::string>{kExportErrors});
}

TEST(ExportRun, MissingFieldStopsRunKeepingWhatTheLayoutKeeps)
{
    for (ExportLayout layout : {ExportLayout::Columns, ExportLayout::Lines}) {
        Export e(NameQty({{"A", 1}, {"B", 2}}));
        e.Mark("NAME", "5");
        // Row 5 lies beyond the two fields of the table. With a name in it the marked row counts
        // as selected, and the lookup fails after NAME has been handled.
        e.grid.SetCell(GridColumn::Fieldname, 5, "GONE");
        e.grid.SetCell(GridColumn::Export, 5, "YES");
        e.options.layout = layout;
        ExportResult result = e.Run();
        EXPECT_EQ(result.status, ExportStatus::Failed);
        EXPECT_EQ(result.errorText, "Feld 'GONE' nicht gefunden");
        // Columns keeps nothing of the failing record; Lines keeps its values written before the failing one.
        EXPECT_EQ(e.Output(), layout == ExportLayout::Columns ? "" : "A");
    }
}

// Record A passes row 1, then the To text "abc" in row 3 can't be read as a number. Row 3 isn't
// marked for output, yet its bounds take part in the record test. The field's own message comes
// first and the general one second, in the boxes and in the result alike. The failing record
// counts as read, and nothing is written for it.
TEST(ExportRun, RecordTestErrorShowsBothBoxesAndKeepsEarlierLines)
{
    auto source = std::make_unique<MemoryTableSource>();
    source->AddField("NAME", FieldKind::String, 20).AddField("QTY", FieldKind::Integer);
    source->AddField("AMOUNT", FieldKind::Float);
    for (const char* name : {"A", "B", "C"})
        source->AddRecord({Text(name), Int(1), test::Real(2.5)});
    Export e(std::move(source));
    e.Mark("NAME", "5");
    e.grid.SetCell(GridColumn::From, 1, "A");
    e.grid.SetCell(GridColumn::To, 1, "A"); // only record A passes the first row
    e.grid.SetCell(GridColumn::Fieldname, 3, "AMOUNT");
    e.grid.SetCell(GridColumn::Type, 3, "N");
    e.grid.SetCell(GridColumn::From, 3, "0");
    e.grid.SetCell(GridColumn::To, 3, "abc");
    ExportResult result = e.Run();
    EXPECT_EQ(result.status, ExportStatus::Failed);
    const std::vector<std::string> boxes{"Field AMOUNT: 'abc' ist kein gültiger Gleitkommawert",
                                         kExportErrors};
    EXPECT_EQ(e.messages.Errors(), boxes);
    EXPECT_EQ(result.messages, boxes);
    EXPECT_EQ(e.Output(), "");
    EXPECT_EQ(result.recordsRead, 1);
}

TEST(ExportRun, RecordTableErrorKeepsTheLinesBefore)
{
    auto source = NameQty({{"A", 1}, {"B", 2}, {"C", 3}});
    // The index counts from 0, so 1 is record B and the line for A is already complete when
    // reading fails.
    source->FailRecord(1, "Datensatz beschädigt");
    Export e(std::move(source));
    e.Mark("NAME", "5");
    e.Mark("QTY");
    ExportResult result = e.Run();
    EXPECT_EQ(result.status, ExportStatus::Failed);
    EXPECT_EQ(result.errorText, "Datensatz beschädigt");
    EXPECT_EQ(e.Output(), "A;1");
}

TEST(ExportRun, ClosedTableGivesEmptyFileAndTheRunsMessage)
{
    Export e(NameQty({{"A", 1}}));
    e.Mark("NAME", "5");
    e.options.fieldNames = true;
    // Closed after the grid was loaded, so the marked row is still there and the failure comes
    // from the table. The destination exists by then, and the sink gets its end call, but no
    // header is written.
    e.table.Close();
    ExportResult result = e.Run();
    EXPECT_EQ(result.status, ExportStatus::Failed);
    EXPECT_EQ(e.messages.Errors(), std::vector<std::string>{kExportErrors});
    EXPECT_TRUE(std::filesystem::exists(e.options.destination));
    EXPECT_EQ(e.Output(), "");
    EXPECT_EQ(e.sink.ended, 1);
}

// With neither layout chosen the run still counts as finished, and even the field names are left
// out.
TEST(ExportRun, NeitherLayoutLeavesTheFileEmpty)
{
    Export e(NameQty({{"A", 1}}));
    e.Mark("NAME", "5");
    e.options.layout = ExportLayout::None;
    e.options.fieldNames = true;
    EXPECT_EQ(e.Run().status, ExportStatus::Finished);
    EXPECT_EQ(e.Output(), "");
}

// From and To both include their bounds, so 4 to 6 lets three of the ten records through. The
// skipped seven move the progress on as well, which is why the last step of 10 out of 10 puts the
// gauge at 100.
TEST(ExportRun, ProgressCountsEveryRecordReadSkippedOnesToo)
{
    std::vector<std::pair<const char*, int>> records;
    for (int i = 1; i <= 10; ++i)
        records.emplace_back("N", i);
    Export e(NameQty(records));
    e.Mark("QTY");
    e.grid.SetCell(GridColumn::From, 2, "4");
    e.grid.SetCell(GridColumn::To, 2, "6");
    ExportResult result = e.Run();
    EXPECT_EQ(e.Output(), "4\r\n5\r\n6");
    EXPECT_EQ(e.sink.total, 10);
    EXPECT_EQ(e.sink.steps, (std::vector<int32_t>{1, 2, 3, 4, 5, 6, 7, 8, 9, 10}));
    EXPECT_EQ(result.recordsRead, 10);
    EXPECT_EQ(result.recordsWritten, 3);
    EXPECT_EQ(ProgressSink::GaugePosition(e.sink.steps.back(), e.sink.total), 100);
}

// A half goes to the even neighbor: 12.5 becomes 12 and 37.5 becomes 38. A total of 0 gives 0
// without a division, and a count above the total isn't capped, so 12 of 10 gives 120.
TEST(ProgressSink, GaugeRoundsHalvesToEvenAndStaysAtZeroWithoutCount)
{
    EXPECT_EQ(ProgressSink::GaugePosition(1, 8), 12); // 12.5
    EXPECT_EQ(ProgressSink::GaugePosition(3, 8), 38); // 37.5
    EXPECT_EQ(ProgressSink::GaugePosition(1, 3), 33);
    EXPECT_EQ(ProgressSink::GaugePosition(2, 3), 67);
    EXPECT_EQ(ProgressSink::GaugePosition(5, 0), 0);
    EXPECT_EQ(ProgressSink::GaugePosition(12, 10), 120);
}

// This form of Run writes to a file the caller has already opened, so the destination in the
// options plays no part. The run closes the file itself, and the bytes can be read back right
// after it.
TEST(ExportRun, WritesToAnOpenDescriptor)
{
    Export e(NameQty({{"A", 1}, {"B", 2}}));
    e.Mark("NAME", "5");
    e.Mark("QTY");
    OutputFile file;
    ASSERT_TRUE(file.Create((e.dir / "attached").string()));
    ExportRun run(e.grid, e.table, e.messages, e.sink);
    EXPECT_EQ(run.Run(e.options, file).status, ExportStatus::Finished);
    EXPECT_FALSE(file.IsOpen());
    EXPECT_EQ(test::ReadFileBytes(e.dir / "attached"), "A;1\r\nB;2");
}

} // namespace
} // namespace tabwell::exporting
