/*
 * Prints a table's records as a paged list with a header, column titles and a footer. PrintList
 * asks the host for the settings, puts a PageRangeSurface in front of the printer, computes the
 * metrics from the font, and walks the table while ListLayout places each record on the current
 * line. The layout works through the pages from the first one on; the surface decides which of
 * them reach the printer. File-wide variables mark the one run in progress, so other code can ask
 * about it or cancel it. The clean-up after the walk also runs when the walk throws.
 */
#include "components/ListPrint.h"

#include "data/Table.h"

#include <chrono>
#include <cmath>
#include <ctime>
#include <exception>
#include <optional>

namespace tabwell::components {

namespace {

// RunningMark sets and resets these three together. They have no lock, so printing, asking and
// cancelling belong on one thread.
int g_running = 0;
const data::Table* g_table = nullptr;
bool g_cancelRequested = false;

// Marks a run for as long as it lives. PrintList creates it after the Busy check, so there is one
// at a time, and its destructor clears the mark on a normal return as well as on an exception.
class RunningMark
{
public:
    explicit RunningMark(const data::Table* table)
    {
        ++g_running;
        g_table = table;
        // A cancel request belongs to one run; a leftover one would stop the next print after its
        // first record.
        g_cancelRequested = false;
    }
    ~RunningMark()
    {
        --g_running;
        g_table = nullptr;
        g_cancelRequested = false;
    }
    RunningMark(const RunningMark&) = delete;
    RunningMark& operator=(const RunningMark&) = delete;
};

// Keeps the page numbers of the whole list but sends only the pages from the first page of the range on:
// the document is started when that page begins, so a range that begins on page 5 gives a document of the
// pages 5, 6, ... numbered so, and a range past the end of the table prints nothing at all.
class PageRangeSurface : public PrintSurface
{
public:
    PageRangeSurface(PrintSurface& printer, int firstPage) : m_printer(printer), m_firstPage(firstPage) {}

    void BeginDoc(const std::string& title) override
    {
        m_title = title;
        m_page = 1;
        m_open = true;
        if (m_firstPage <= 1)
            Start();
    }
    void NewPage() override
    {
        // The order matters: with first page 3, the first call only counts to 2, the second counts
        // to 3 and starts the document, whose first page is then page 3. The printer gets its own
        // NewPage from the third call on; asking it after Start would put an empty page in front.
        if (m_started)
            m_printer.NewPage();
        ++m_page;
        if (!m_started && m_page == m_firstPage)
            Start();
    }
    void EndDoc() override
    {
        m_open = false;
        // The document may never have started, when the list ended before the first page of the
        // range, and the printer may have stopped by itself; in both cases there is nothing to
        // end.
        if (m_started && m_printer.Printing())
            m_printer.EndDoc();
    }
    void AbortDoc() override
    {
        m_open = false;
        if (m_started && m_printer.Printing())
            m_printer.AbortDoc();
    }
    // Tells whether the list is open, not whether the printer has a document, so it is true on
    // skipped pages too.
    bool Printing() const override { return m_open; }
    int PageNumber() const override { return m_page; }
    int PageWidth() const override { return m_printer.PageWidth(); }
    int PageHeight() const override { return m_printer.PageHeight(); }
    int VerticalResolution() const override { return m_printer.VerticalResolution(); }
    // Font and measuring calls pass through on skipped pages as well, since the layout needs real
    // sizes there to break the pages at the same records.
    void SetFont(const PrintFont& font) override { m_printer.SetFont(font); }
    int FontHeight() const override { return m_printer.FontHeight(); }
    void SetBold(bool bold) override { m_printer.SetBold(bold); }
    int TextWidth(const std::string& text) override { return m_printer.TextWidth(text); }
    void TextOut(int x, int y, const std::string& text) override
    {
        if (Sent())
            m_printer.TextOut(x, y, text);
    }
    void DrawLine(int x1, int y1, int x2, int y2) override
    {
        if (Sent())
            m_printer.DrawLine(x1, y1, x2, y2);
    }

private:
    bool Sent() const { return m_started; }
    void Start()
    {
        // Set before BeginDoc, so that if that call throws, EndDoc still asks the printer whether
        // a document is open.
        m_started = true;
        m_printer.BeginDoc(m_title);
    }

    PrintSurface& m_printer;
    int m_firstPage;
    std::string m_title;
    int m_page = 0;
    bool m_open = false;
    bool m_started = false;
};

// Turns line numbers and column widths into printer positions. It keeps references to the surface,
// columns, margins and metrics, which must outlive it; PrintList moves the public line on after
// each record.
class ListLayout
{
public:
    ListLayout(PrintSurface& surface, const ListColumns& columns, const ListPrintMargins& margins,
               const ListPrintMetrics& metrics, std::string pageHeader)
        : m_surface(surface), m_columns(columns), m_margins(margins), m_metrics(metrics),
          m_pageHeader(std::move(pageHeader))
    {
    }

    int line = 0;

    void PrintPageHeader()
    {
        int x = LeftEdge();
        line = m_margins.top;
        m_surface.SetBold(true);
        m_surface.TextOut(x, line * m_metrics.h, m_pageHeader);
        m_surface.SetBold(false);
        m_surface.TextOut(x, (line + 1) * m_metrics.h, " ");
        line += 2;
        for (int i = 0; i < m_columns.Count(); ++i)
            PrintCell(x, m_columns.Title(i), i);
        line += 1;
        x = LeftEdge();
        const int y = HalfRoundedToEven(static_cast<int64_t>(2 * line + 1) * m_metrics.h);
        m_surface.DrawLine(x, y, m_surface.PageWidth(), y);
        line += 1;
    }

    void PrintRecord()
    {
        int x = LeftEdge();
        for (int i = 0; i < m_columns.Count(); ++i)
            PrintCell(x, m_columns.Text(i), i);
    }

    void PrintPageFooter(const platform::DateTime& now, const platform::FormatSettings& format)
    {
        const int x = LeftEdge();
        const int footerLine = m_metrics.linesPerPage + 2;
        const int ruleY = HalfRoundedToEven(static_cast<int64_t>(2 * footerLine - 1) * m_metrics.h);
        m_surface.DrawLine(x, ruleY, m_surface.PageWidth(), ruleY);
        const int y = footerLine * m_metrics.h;
        m_surface.TextOut(x, y, "Printed at " + platform::DateTimeToText(now, format));
        const std::string page = "Page  " + std::to_string(m_surface.PageNumber());
        m_surface.TextOut(m_surface.PageWidth() - (m_surface.TextWidth(page) + 6), y, page);
    }

private:
    int LeftEdge() const { return m_margins.left * m_metrics.charWidth; }

    // Column `column` starts where the previous one ends, by its display width in estimated characters;
    // a right-justified text ends where as many "5"s as the column is wide would end.
    void PrintCell(int& x, const std::string& text, int column)
    {
        // x is the caller's running position, so the cells of a row must be printed from column 0
        // on without gaps.
        if (column > 0)
            x += m_columns.DisplayWidth(column - 1) * m_metrics.charWidth;
        int tx = x;
        // The text's own width is taken off the width of the "5"s, so a text wider than its column
        // begins left of the column's start.
        if (m_columns.ColumnAlignment(column) == data::Alignment::Right)
            tx += m_surface.TextWidth(PadLeft(std::string(), m_columns.DisplayWidth(column), '5')) -
                  m_surface.TextWidth(text);
        m_surface.TextOut(tx, line * m_metrics.h, text);
    }

    PrintSurface& m_surface;
    const ListColumns& m_columns;
    const ListPrintMargins& m_margins;
    const ListPrintMetrics& m_metrics;
    std::string m_pageHeader;
};

// Runs every step even when one fails and passes the first failure on.
template <typename F>
void Attempt(std::exception_ptr& failure, F&& step)
{
    try {
        step();
    } catch (...) {
        if (!failure)
            failure = std::current_exception();
    }
}

} // namespace

platform::DateTime ListPrintHost::Now() const
{
    const auto now = std::chrono::system_clock::now();
    const std::time_t t = std::chrono::system_clock::to_time_t(now);
    std::tm local{};
    localtime_r(&t, &local);
    const auto ms =
        std::chrono::duration_cast<std::chrono::milliseconds>(now.time_since_epoch()).count() % 1000;
    // The C library counts years from 1900 and months from 0. The time is held as milliseconds of
    // the day: 13:05:07.250 gives 47107250.
    platform::DateTime value;
    value.day = platform::DayNumber(local.tm_year + 1900, local.tm_mon + 1, local.tm_mday);
    value.ms = ((local.tm_hour * 60 + local.tm_min) * 60 + local.tm_sec) * 1000 + static_cast<int32_t>(ms);
    return value;
}

ListPrintMetrics ComputeListPrintMetrics(int fontHeight, int pageHeight, const ListPrintMargins& margins)
{
    ListPrintMetrics m;
    // A font of no height would put every line on the top edge and divide by zero below.
    m.h = std::max(1, std::abs(fontHeight));
    // H x 0.68 in integers, so no binary fraction of 0.68 moves a truncation.
    m.charWidth = m.h * 68 / 100;
    m.linesPerPage =
        static_cast<int>(std::trunc(static_cast<double>(pageHeight) / m.h - margins.top - margins.bottom)) -
        2;
    return m;
}

int HalfRoundedToEven(int64_t n)
{
    int64_t q = n / 2;
    const int64_t r = n % 2;
    // 5 gives 2, since 2 is already even; 7 gives 4 instead of 3; -3 gives -2 instead of -1.
    if (r != 0) {
        // An odd n lies halfway: take the even neighbour.
        const int64_t other = r > 0 ? q + 1 : q - 1;
        if (q % 2 != 0)
            q = other;
    }
    return static_cast<int>(q);
}

std::string PadLeft(const std::string& text, int width, char ch)
{
    const int length = static_cast<int>(text.size());
    // The second test returns a text that already fills the width as it is. "ab" with width 5 gets
    // three characters in front.
    if (length + width > 255 || width - length < 1)
        return text;
    return std::string(static_cast<size_t>(width - length), ch) + text;
}

int ListPrintGauge(int32_t count, int32_t total)
{
    if (total <= 0)
        return 0;
    // Widened to 64 bits, since the product passes 32 bits from about 21 million records on.
    const int64_t scaled = static_cast<int64_t>(count) * 100;
    int64_t q = scaled / total;
    const int64_t twice = 2 * (scaled % total);
    // Doubling the remainder compares it with one half without fractions: 1 of 200 is 0.5 and
    // gives 0, 3 of 200 is 1.5 and gives 2.
    if (twice > total || (twice == total && q % 2 != 0))
        ++q;
    return static_cast<int>(q);
}

bool ListPrintRunning()
{
    return g_running > 0;
}

const data::Table* ListPrintTable()
{
    return g_table;
}

void CancelListPrint()
{
    // Without a running print the request is dropped, not kept for a later one.
    if (g_running > 0)
        g_cancelRequested = true;
}

ListPrintOutcome PrintList(data::Table* table, const ListColumns& columns, ListPrintHost& host,
                           const ListPrintMargins& margins, const PrintFont& font, ListPrintSettings defaults)
{
    if (table == nullptr || !table->Active())
        return ListPrintOutcome::NoTable;
    if (ListPrintRunning())
        return ListPrintOutcome::Busy;
    // Declared before the other run variables, so it is destroyed after them and the print counts
    // as running until the clean-up is over.
    RunningMark running(table);

    data::Bookmark bookmark = table->GetBookmark();
    table->DisableControls();
    std::exception_ptr failure;
    ListPrintOutcome outcome = ListPrintOutcome::Refused;
    ListPrintSettings settings = std::move(defaults);
    PrintSurface& printer = host.Surface();
    // Made only after the dialog, because the first page of the range is not known before.
    std::optional<PageRangeSurface> surface;
    bool progressShown = false;

    try {
        if (host.Choose(settings)) {
            surface.emplace(printer, settings.firstPage);
            surface->BeginDoc(settings.documentTitle);
            surface->SetFont(font);
            const ListPrintMetrics metrics =
                ComputeListPrintMetrics(surface->FontHeight(), surface->PageHeight(), margins);
            ListPrintProgress& progress = host.Progress();
            progress.Show();
            progressShown = true;
            ListLayout layout(*surface, columns, margins, metrics, settings.pageHeader);
            layout.PrintPageHeader();
            int32_t count = 0;
            bool done = false;
            // Otherwise the list begins at the record the table stands on, and page 1 is the page
            // of that record.
            if (settings.fromTableStart)
                table->First();
            outcome = ListPrintOutcome::Printed;
            while (!done) {
                ++count;
                // The record is printed before the end is tested, so an empty table still gives
                // one page with header and footer, and FieldColumns supplies empty texts for its
                // row.
                layout.PrintRecord();
                table->Next();
                if (table->Eof())
                    done = true;
                layout.line += 1;
                if (layout.line > metrics.linesPerPage || done) {
                    layout.PrintPageFooter(host.Now(), table->Format());
                    // The page number counts skipped pages too, so a last page of 7 means page 7
                    // of the list. The new page is begun only if a record is left, which keeps an
                    // empty page from the end.
                    if (surface->PageNumber() == settings.lastPage || done) {
                        done = true;
                    } else {
                        surface->NewPage();
                        layout.PrintPageHeader();
                    }
                }
                progress.ProcessMessages();
                progress.StepProgress(count, ListPrintGauge(count, table->RecordCount()));
                // Asked after ProcessMessages, where a click on Cancel can arrive. A cancel during
                // the last record still aborts the document.
                if (progress.Cancelled() || g_cancelRequested) {
                    surface->AbortDoc();
                    outcome = ListPrintOutcome::Cancelled;
                    break;
                }
            }
        }
    } catch (...) {
        failure = std::current_exception();
    }

    // The record is restored before the controls are enabled, so they do not follow the table to
    // where the print stopped.
    Attempt(failure, [&] {
        if (table->Active() && bookmark.IsValid())
            table->GotoBookmark(bookmark);
    });
    table->FreeBookmark(bookmark);
    Attempt(failure, [&] { table->EnableControls(); });
    if (progressShown)
        Attempt(failure, [&] { host.Progress().Hide(); });
    Attempt(failure, [&] {
        // AbortDoc has already closed the surface after a cancel, so this ends only a finished
        // document or one cut short by a failure.
        if (surface && surface->Printing())
            surface->EndDoc();
    });
    if (failure)
        std::rethrow_exception(failure);
    return outcome;
}

} // namespace tabwell::components
