/*
 * Runs the list print against a printer, a progress window and a dialog that only record what they
 * are asked to do. Print puts the wanted settings into the fake host, which hands them back as the
 * dialog's answer, and PrintList then draws on the host's surface and reports each record to its
 * progress. The tests read the recorded calls, mostly as texts at a given y, so they depend on the
 * page size, font height and character widths set here. After printed, cancelled, failed and
 * refused runs they also check that the table is back on its record or that its controls are
 * enabled again. One print at a time can run, and the last test compares a direct print with one
 * recorded and replayed.
 */
#include "components/ListPrint.h"

#include "components/RecordedDocument.h"
#include "data/Table.h"
#include "platform/Error.h"
#include "support/MemoryTable.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace tabwell::components {
namespace {

// A printer of the worked page (H 33, 2400 x 3300 pixels) that writes down every drawing call. Texts are
// 10 pixels a character, "5" 15, so a right-justified column shows whether it is measured by its "5"s.
class RecordingPrinter : public PrintSurface
{
public:
    // One string per call in the order made, such as "text 176 66 Kunden", so a test can compare a
    // whole page including its sequence.
    std::vector<std::string> calls;
    int fontHeight = -33; // as a font height is often given: negative
    int pageWidth = 2400;
    int pageHeight = 3300;
    int page = 0;
    bool printing = false;
    PrintFont font;

    void BeginDoc(const std::string& title) override
    {
        calls.push_back("begin " + title);
        // Starting a document also starts its first page. A print of n pages therefore makes n - 1
        // NewPage calls.
        page = 1;
        printing = true;
    }
    void NewPage() override
    {
        calls.push_back("page");
        ++page;
    }
    void EndDoc() override
    {
        calls.push_back("end");
        printing = false;
    }
    void AbortDoc() override
    {
        // Recorded under another word than EndDoc, so that tests can tell a cancelled document
        // from a finished one.
        calls.push_back("abort");
        printing = false;
    }
    bool Printing() const override { return printing; }
    int PageNumber() const override { return page; }
    int PageWidth() const override { return pageWidth; }
    int PageHeight() const override { return pageHeight; }
    int VerticalResolution() const override { return 300; }
    // Kept as a value and not written to the calls, so the expected lists hold no font entry.
    void SetFont(const PrintFont& f) override { font = f; }
    int FontHeight() const override { return fontHeight; }
    void SetBold(bool bold) override { calls.push_back(bold ? "bold" : "plain"); }
    int TextWidth(const std::string& text) override
    {
        int width = 0;
        for (char c : text)
            width += c == '5' ? 15 : 10;
        return width;
    }
    void TextOut(int x, int y, const std::string& text) override
    {
        calls.push_back("text " + std::to_string(x) + " " + std::to_string(y) + " " + text);
    }
    void DrawLine(int x1, int y1, int x2, int y2) override
    {
        calls.push_back("line " + std::to_string(x1) + " " + std::to_string(y1) + " " + std::to_string(x2) +
                        " " + std::to_string(y2));
    }

    // The calls that are text at a given y.
    std::vector<std::string> TextsAt(int y) const
    {
        std::vector<std::string> out;
        // The spaces on both sides keep 198 from matching inside a longer number such as 1980.
        const std::string mark = " " + std::to_string(y) + " ";
        for (const std::string& c : calls)
            if (c.rfind("text ", 0) == 0 && c.find(mark) != std::string::npos)
                out.push_back(c);
        return out;
    }
    // Counts calls by how they start: "page" finds the NewPage calls, "begin" finds BeginDoc
    // whatever its title.
    int Count(const std::string& prefix) const
    {
        return static_cast<int>(std::count_if(calls.begin(), calls.end(),
                                              [&](const std::string& c) { return c.rfind(prefix, 0) == 0; }));
    }
};

class FakeProgress : public ListPrintProgress
{
public:
    std::vector<int> gauges;
    int32_t lastCount = 0;
    // With 0 the button is never pressed.
    int cancelAt = 0; // the count after which Cancel is pressed
    bool shown = false;
    bool hidden = false;
    // Runs whenever the print lets messages through, which is where a test can act in the middle
    // of a running print.
    std::function<void()> onRecord;

    void Show() override { shown = true; }
    void ProcessMessages() override
    {
        if (onRecord)
            onRecord();
    }
    void StepProgress(int32_t count, int gauge) override
    {
        lastCount = count;
        gauges.push_back(gauge);
    }
    bool Cancelled() const override { return cancelAt > 0 && lastCount >= cancelAt; }
    void Hide() override { hidden = true; }
};

class FakeHost : public ListPrintHost
{
public:
    RecordingPrinter printer;
    FakeProgress progress;
    // False stands for a dialog that was dismissed; PrintList then gives Refused.
    bool ok = true;
    ListPrintSettings answer;
    // When false, the offered settings go back unchanged, so the print runs on its own defaults.
    bool useAnswer = false;
    ListPrintSettings offered;
    bool controlsDisabledInDialog = false;
    data::Table* table = nullptr;
    std::function<void()> inDialog;

    bool Choose(ListPrintSettings& settings) override
    {
        // Copied before the answer overwrites it, so a test can look at what the dialog was first
        // shown.
        offered = settings;
        if (table)
            controlsDisabledInDialog = table->ControlsDisabled();
        if (inDialog)
            inDialog();
        if (useAnswer)
            settings = answer;
        return ok;
    }
    PrintSurface& Surface() override { return printer; }
    ListPrintProgress& Progress() override { return progress; }
    // A fixed clock keeps the footer the same on each run. The second value is milliseconds since
    // midnight: 39,909,000 for 11:05:09.
    platform::DateTime Now() const override
    {
        return {platform::DayNumber(2026, 12, 24), 11 * 3600000 + 5 * 60000 + 9000};
    }
};

// A table of n records: NAME (left, 10 characters wide) "Name <i>" and NR (right-justified, 6 wide) i.
std::unique_ptr<data::Table> MakeTable(int n, data::Alignment second = data::Alignment::Right)
{
    // The source is moved into the table below, so all fields and records have to be added before
    // that.
    auto source = std::make_unique<test::MemoryTableSource>();
    source->AddField("NAME", data::FieldKind::String, 20).AddField("NR", data::FieldKind::Integer);
    for (int i = 1; i <= n; ++i)
        source->AddRecord({test::Text("Name " + std::to_string(i)), test::Int(i)});
    auto table = std::make_unique<data::Table>();
    test::OpenMemoryTable(*table, std::move(source));
    // A display width of 10, not the field's 20 characters, is what puts the second column at 176
    // + 10 x 22 = 396.
    table->Fields(0).SetDisplayWidth(10);
    table->Fields(0).SetDisplayLabel("Name");
    table->Fields(1).SetDisplayWidth(6);
    table->Fields(1).SetAlignment(second);
    return table;
}

ListPrintSettings Range(int first, int last, bool fromStart = true)
{
    ListPrintSettings s;
    s.fromTableStart = fromStart;
    s.firstPage = first;
    s.lastPage = last;
    s.pageHeader = "Kunden";
    s.documentTitle = "Listendruck - Kunden";
    return s;
}

// Joins a test's settings, table and host for one call. The host gets the table too, so that its
// dialog can note whether the controls are disabled at that moment.
ListPrintOutcome Print(data::Table& table, FakeHost& host, ListPrintSettings settings)
{
    host.answer = std::move(settings);
    host.useAnswer = true;
    host.table = &table;
    FieldColumns columns = FieldColumns::VisibleFields(table);
    return PrintList(&table, columns, host, ListPrintMargins{}, PrintFont{"Arial", 8});
}

TEST(ListPrint, WorkedPageCallByCall)
{
    // More records than fit on a page, so the print has to stop because of the page range and not
    // because the table ends.
    auto table = MakeTable(200);
    FakeHost host;
    ASSERT_EQ(Print(*table, host, Range(1, 1)), ListPrintOutcome::Printed);

    // H 33: CharWidth 22, LinesPerPage 94, left edge 176; the second column starts 10 x 22 further on, and
    // its texts end where "555555" (90 pixels) would end: at 396 + 90 = 486.
    std::vector<std::string> expected = {
        "begin Listendruck - Kunden",
        "bold",
        "text 176 66 Kunden",
        "plain",
        "text 176 99  ",
        "text 176 132 Name",
        "text 466 132 NR",
        "line 176 182 2400 182",
    };
    for (int record = 1; record <= 89; ++record) {
        const int y = (5 + record) * 33;
        const std::string nr = std::to_string(record);
        int nrWidth = 0;
        // Record 55 is 30 pixels wide and starts at 456, while 44 is 20 wide and starts at 466;
        // both end at 486.
        for (char c : nr)
            nrWidth += c == '5' ? 15 : 10;
        expected.push_back("text 176 " + std::to_string(y) + " Name " + nr);
        expected.push_back("text " + std::to_string(486 - nrWidth) + " " + std::to_string(y) + " " + nr);
    }
    expected.push_back("line 176 3152 2400 3152");
    expected.push_back("text 176 3168 Printed at 24.12.2026 11:05:09");
    expected.push_back("text 2324 3168 Page  1"); // 2400 - (70 + 6)
    expected.push_back("end");
    // The complete list is compared, so an extra call or a changed order fails as well as a wrong
    // position.
    EXPECT_EQ(host.printer.calls, expected);
    EXPECT_EQ(host.printer.font.family, "Arial");
    EXPECT_EQ(host.progress.lastCount, 89);
    EXPECT_EQ(host.progress.gauges.back(), 44); // 89 of 200 is 44.5 %: halves go to the even neighbour
    EXPECT_TRUE(host.progress.shown && host.progress.hidden);
}

TEST(ListPrint, DialogGetsTheDefaultsWhileTheControlsAreDisabled)
{
    auto table = MakeTable(3);
    // The table is moved off its first record so that printing from the current record can be told
    // from printing from the start.
    table->Next();
    FakeHost host;
    host.table = table.get();
    FieldColumns columns = FieldColumns::VisibleFields(*table);
    ListPrintSettings defaults;
    defaults.pageHeader = "Kunden";
    // The fake dialog changes nothing here, so what is offered is also what is printed: page 1
    // only, from the current record.
    PrintList(table.get(), columns, host, {}, {}, defaults);
    EXPECT_FALSE(host.offered.fromTableStart);
    EXPECT_EQ(host.offered.firstPage, 1);
    EXPECT_EQ(host.offered.lastPage, 1);
    EXPECT_TRUE(host.controlsDisabledInDialog);
    EXPECT_FALSE(table->ControlsDisabled());
    // From the current record (the second) to the end, then back on it.
    EXPECT_EQ(host.printer.TextsAt(198), (std::vector<std::string>{"text 176 198 Name 2", "text 476 198 2"}));
    EXPECT_EQ(host.printer.TextsAt(231).size(), 2u);
    EXPECT_EQ(host.printer.TextsAt(264).size(), 0u);
    EXPECT_EQ(table->FieldByName("NR").AsInteger(), 2);
}

struct RangeCase
{
    const char* name;
    int records;
    int first;
    int last;
    std::vector<std::string> footers; // the page numbers printed, in order
    // How often a document is begun, and so also how often it is ended: 0 when the range is never
    // reached.
    int begins;
    int newPages;
};

class ListPrintRanges : public ::testing::TestWithParam<RangeCase>
{
};

TEST_P(ListPrintRanges, PrintsThePagesOfTheRange)
{
    const RangeCase& c = GetParam();
    auto table = MakeTable(c.records);
    FakeHost host;
    Print(*table, host, Range(c.first, c.last));
    std::vector<std::string> footers;
    // Two texts stand on the footer line, the date and the page number; only the second is kept,
    // from the word "Page" on.
    for (const std::string& call : host.printer.TextsAt(3168))
        if (call.find("Page  ") != std::string::npos)
            footers.push_back(call.substr(call.find("Page  ")));
    EXPECT_EQ(footers, c.footers);
    EXPECT_EQ(host.printer.Count("begin"), c.begins);
    EXPECT_EQ(host.printer.Count("page"), c.newPages);
    EXPECT_EQ(host.printer.Count("end"), c.begins);
    EXPECT_FALSE(host.printer.printing);
}

// With 89 records a page, 100 records make two pages and exactly 89 make one, with no empty page
// after it. Pages 2 to 3 need one NewPage, as BeginDoc supplies page 2. 50 records end on page 1,
// so a range from page 2 never begins a document.
INSTANTIATE_TEST_SUITE_P(
    Cases, ListPrintRanges,
    ::testing::Values(RangeCase{"DefaultOnePage", 200, 1, 1, {"Page  1"}, 1, 0},
                      RangeCase{"AllEndsWithTheTable", 100, 1, 30000, {"Page  1", "Page  2"}, 1, 1},
                      RangeCase{"ExactlyFullPage", 89, 1, 30000, {"Page  1"}, 1, 0},
                      RangeCase{"FirstPageHonoured", 300, 2, 3, {"Page  2", "Page  3"}, 1, 1},
                      RangeCase{"RangeAfterTheEnd", 50, 2, 5, {}, 0, 0}),
    [](const ::testing::TestParamInfo<RangeCase>& p) { return std::string(p.param.name); });

TEST(ListPrint, PagesBeforeTheRangeKeepTheirRecords)
{
    auto table = MakeTable(300);
    FakeHost host;
    Print(*table, host, Range(2, 2));
    // Page 2 starts with record 90 and holds 89 records, as it would in a print from page 1.
    EXPECT_EQ(host.printer.TextsAt(198).front(), "text 176 198 Name 90");
    EXPECT_EQ(host.printer.TextsAt(3102).front(), "text 176 3102 Name 178");
    // The document starts with page 2: nothing is drawn before it starts.
    const auto begin =
        std::find(host.printer.calls.begin(), host.printer.calls.end(), "begin Listendruck - Kunden");
    const auto firstText = std::find_if(host.printer.calls.begin(), host.printer.calls.end(),
                                        [](const std::string& c) { return c.rfind("text ", 0) == 0; });
    // Both are positions in the same vector, so the smaller one is the earlier call.
    EXPECT_LT(begin, firstText);
    // Page 2 is the first page of this document, so BeginDoc alone opens it. Its printed number is
    // the list's, not the printer's own count, which is 1 here.
    EXPECT_EQ(host.printer.Count("page"), 0);
}

TEST(ListPrint, CentredPrintsLikeLeft)
{
    auto table = MakeTable(1, data::Alignment::Center);
    FakeHost host;
    Print(*table, host, Range(1, 1));
    // The text starts at the column's left edge, 396; a right-justified "1" would start at 476.
    EXPECT_EQ(host.printer.TextsAt(198), (std::vector<std::string>{"text 176 198 Name 1", "text 396 198 1"}));
}

TEST(ListPrint, EmptyTableGivesOneRowOfEmptyTexts)
{
    auto table = MakeTable(0);
    FakeHost host;
    EXPECT_EQ(Print(*table, host, Range(1, 30000)), ListPrintOutcome::Printed);
    // The right-justified empty text ends where the column's "5"s would: at 396 + 90.
    EXPECT_EQ(host.printer.TextsAt(198), (std::vector<std::string>{"text 176 198 ", "text 486 198 "}));
    EXPECT_EQ(host.printer.TextsAt(3168).size(), 2u);
    // The one empty row is still reported as a step, and with a total of 0 records its gauge is 0.
    EXPECT_EQ(host.progress.gauges, std::vector<int>{0});
}

TEST(ListPrint, CancelAbortsAndLeavesTheTableOnItsRecord)
{
    auto table = MakeTable(500);
    // Nine steps lead to record 10, where the table has to stand again although the print starts
    // from the top.
    for (int i = 0; i < 9; ++i)
        table->Next();
    FakeHost host;
    host.progress.cancelAt = 5;
    EXPECT_EQ(Print(*table, host, Range(1, 30000)), ListPrintOutcome::Cancelled);
    EXPECT_EQ(host.progress.lastCount, 5);
    // Cancelling aborts the document and never ends it, unlike a failure while reading, which does
    // end it.
    EXPECT_EQ(host.printer.calls.back(), "abort");
    EXPECT_EQ(host.printer.Count("end"), 0);
    EXPECT_EQ(table->FieldByName("NR").AsInteger(), 10);
    EXPECT_FALSE(table->ControlsDisabled());
    EXPECT_TRUE(host.progress.hidden);
}

TEST(ListPrint, CancelFromElsewhereStopsTheRunningPrintOnly)
{
    auto table = MakeTable(500);
    FakeHost host;
    host.progress.onRecord = [&] {
        EXPECT_EQ(ListPrintTable(), table.get());
        if (host.progress.lastCount == 3)
            CancelListPrint();
    };
    EXPECT_EQ(Print(*table, host, Range(1, 30000)), ListPrintOutcome::Cancelled);
    // The request comes while the count is 3, yet the count still reaches 4: the print stops after
    // the next record has been reported, not inside the call.
    EXPECT_EQ(host.progress.lastCount, 4);
    EXPECT_EQ(host.printer.calls.back(), "abort");
    EXPECT_EQ(ListPrintTable(), nullptr);

    // A request while nothing prints is forgotten: the next print runs to its end.
    CancelListPrint();
    FakeHost next;
    EXPECT_EQ(Print(*table, next, Range(1, 1)), ListPrintOutcome::Printed);
}

TEST(ListPrint, FailureEndsTheDocumentAndRestoresTheTable)
{
    auto source = std::make_unique<test::MemoryTableSource>();
    source->AddField("NAME", data::FieldKind::String, 20);
    for (int i = 0; i < 10; ++i)
        source->AddRecord({test::Text("n")});
    source->FailRecord(6, "Datensatz beschädigt");
    data::Table table;
    test::OpenMemoryTable(table, std::move(source));
    table.Next();
    FakeHost host;
    // The read error reaches the caller, but only after the document has been ended and the table
    // put back.
    EXPECT_THROW(Print(table, host, Range(1, 30000)), EngineError);
    EXPECT_EQ(host.printer.calls.back(), "end");
    EXPECT_FALSE(table.ControlsDisabled());
    // RecNo counts from 0, so after one Next it is 1.
    EXPECT_EQ(table.RecNo(), 1);
}

TEST(ListPrint, RefusedDialogPrintsNothing)
{
    auto table = MakeTable(5);
    table->Next();
    FakeHost host;
    host.ok = false;
    EXPECT_EQ(Print(*table, host, Range(1, 1)), ListPrintOutcome::Refused);
    EXPECT_TRUE(host.printer.calls.empty());
    // The progress window appears only after the dialog has been accepted.
    EXPECT_FALSE(host.progress.shown);
    EXPECT_FALSE(table->ControlsDisabled());
    EXPECT_EQ(table->RecNo(), 1);
}

TEST(ListPrint, ClosedTableAndSecondPrintDoNothing)
{
    FakeHost host;
    data::Table closed;
    FieldColumns none({});
    EXPECT_EQ(PrintList(&closed, none, host, {}, {}), ListPrintOutcome::NoTable);
    EXPECT_EQ(PrintList(nullptr, none, host, {}, {}), ListPrintOutcome::NoTable);

    auto table = MakeTable(5);
    // A second table, to show that the limit of one print holds across tables and not just for the
    // one being printed.
    auto other = MakeTable(5);
    // Starts on a value the check below does not accept, so the test fails if the hook never runs.
    ListPrintOutcome nested = ListPrintOutcome::Printed;
    host.progress.onRecord = [&] {
        EXPECT_TRUE(ListPrintRunning());
        FakeHost second;
        FieldColumns columns = FieldColumns::VisibleFields(*other);
        nested = PrintList(other.get(), columns, second, {}, {});
    };
    Print(*table, host, Range(1, 1));
    EXPECT_EQ(nested, ListPrintOutcome::Busy);
    EXPECT_FALSE(ListPrintRunning());
}

TEST(ListPrint, Arithmetic)
{
    // The sign of the font height is dropped. These are the figures of the worked page: 33 x 0.68
    // is 22.44, which gives a character width of 22.
    const ListPrintMetrics m = ComputeListPrintMetrics(-33, 3300, {});
    EXPECT_EQ(m.h, 33);
    EXPECT_EQ(m.charWidth, 22);
    EXPECT_EQ(m.linesPerPage, 94);
    EXPECT_EQ(ComputeListPrintMetrics(25, 2000, {}).charWidth, 17); // 25 x 0.68 is 17 exactly
    // A height of 0 is raised to 1.
    EXPECT_EQ(ComputeListPrintMetrics(0, 100, {}).h, 1);

    // An exact half goes to the even neighbour, so 181.5 goes up and 180.5 goes down. 363 is 11 x
    // 33 and 6303 is 191 x 33, which give the rules at 182 and 3152 on the worked page.
    EXPECT_EQ(HalfRoundedToEven(363), 182); // 181.5
    EXPECT_EQ(HalfRoundedToEven(361), 180); // 180.5
    EXPECT_EQ(HalfRoundedToEven(6303), 3152);
    EXPECT_EQ(HalfRoundedToEven(364), 182);

    EXPECT_EQ(PadLeft("", 6, '5'), "555555");
    EXPECT_EQ(PadLeft("ab", 4, '5'), "55ab");
    EXPECT_EQ(PadLeft("abc", 3, '5'), "abc");
    // A width of 255 is the largest that pads; 256 adds nothing to an empty text.
    EXPECT_EQ(PadLeft("", 256, '5'), "");
    EXPECT_EQ(PadLeft("", 255, '5').size(), 255u);

    // The gauge is the count as a percentage of the total, rounded with halves to even. A total of
    // 0 gives 0 and is not divided by.
    EXPECT_EQ(ListPrintGauge(1, 0), 0);
    EXPECT_EQ(ListPrintGauge(1, 8), 12); // 12.5
    EXPECT_EQ(ListPrintGauge(3, 8), 38); // 37.5
    EXPECT_EQ(ListPrintGauge(2, 3), 67);
    EXPECT_EQ(ListPrintGauge(5, 5), 100);
}

TEST(ListPrint, RecordedDocumentReplaysWhatItWasGiven)
{
    auto table = MakeTable(100);
    FakeHost host;
    RecordingPrinter direct;
    {
        // A host of its own keeps this print's calls apart from those of the recording below.
        FakeHost h2;
        Print(*table, h2, Range(1, 30000));
        direct.calls = h2.printer.calls;
    }
    // The same list laid out into a recording (measured through the printer), then drawn on it.
    struct RecordingHost : FakeHost
    {
        // The recording measures through the base class's printer, which exists by now because a
        // base is constructed before the members of the derived class.
        RecordedDocument doc{printer};
        PrintSurface& Surface() override { return doc; }
    } recordingHost;
    Print(*table, recordingHost, Range(1, 30000));
    EXPECT_TRUE(recordingHost.doc.Complete());
    // 89 records on the first page and 11 on the second.
    EXPECT_EQ(recordingHost.doc.PageCount(), 2);
    RecordingPrinter target;
    recordingHost.doc.Replay(target);
    // Replaying has to give the same calls in the same order as printing directly, including
    // begin, page and end.
    EXPECT_EQ(target.calls, direct.calls);
}

} // namespace
} // namespace tabwell::components
