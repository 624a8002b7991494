#pragma once

#include "components/ListColumns.h"
#include "components/PrintSurface.h"
#include "platform/Convert.h"

#include <cstdint>
#include <functional>
#include <string>

namespace tabwell::data {
class Table;
}

namespace tabwell::components {

// The page range the print dialog accepts.
constexpr int kMinPage = 1;
constexpr int kMaxPage = 30000;

// Margins in lines (top, bottom) and in estimated character widths (left). Grids print with 2, 2 and 8.
struct ListPrintMargins
{
    int top = 2;
    int bottom = 2;
    int left = 8;
};

// What the print dialog hands over when it is closed with OK.
struct ListPrintSettings
{
    bool fromTableStart = false;
    int firstPage = 1;
    int lastPage = 1;
    std::string pageHeader;
    // The printer's document title: the dialog's caption.
    std::string documentTitle;
};

// The progress dialog of a print run. Per record: ProcessMessages, StepProgress, then Cancelled is asked.
class ListPrintProgress
{
public:
    virtual ~ListPrintProgress() = default;
    virtual void Show() = 0;
    virtual void ProcessMessages() = 0;
    // count records printed so far; gauge 0 to 100 (0 while the table has no records).
    virtual void StepProgress(int32_t count, int gauge) = 0;
    virtual bool Cancelled() const = 0;
    virtual void Hide() {}
};

// The windows and the printer of one print run.
class ListPrintHost
{
public:
    virtual ~ListPrintHost() = default;
    // Shows the print dialog modally with the settings as defaults; false unless it was closed with OK.
    virtual bool Choose(ListPrintSettings& settings) = 0;
    virtual PrintSurface& Surface() = 0;
    virtual ListPrintProgress& Progress() = 0;
    // The time printed in every page's footer.
    virtual platform::DateTime Now() const;
};

enum class ListPrintOutcome
{
    NoTable, // no table, or a closed one: nothing happened
    Refused, // the print dialog was not closed with OK
    Busy,    // another print is running
    Printed,
    Cancelled,
};

// The values of one run, all in printer pixels.
struct ListPrintMetrics
{
    int h = 0;
    int charWidth = 0;
    int linesPerPage = 0;
};

ListPrintMetrics ComputeListPrintMetrics(int fontHeight, int pageHeight, const ListPrintMargins& margins);
// n / 2 rounded to the nearest integer, halves to even.
int HalfRoundedToEven(int64_t n);
// Width copies of ch in front of text up to width characters; text unchanged when that would pass 255
// characters or adds nothing.
std::string PadLeft(const std::string& text, int width, char ch);
// 100 * count / total rounded (halves to even); 0 while total is 0.
int ListPrintGauge(int32_t count, int32_t total);
// A print runs (from its dialog to its clean-up); a grid starts no second one meanwhile.
bool ListPrintRunning();
// The table the running print walks; nullptr when none runs.
const data::Table* ListPrintTable();
// Stops the running print after the record being printed, as its Cancel button does (a window that goes
// away while its table is printed).
void CancelListPrint();

// Prints the records of the table as a list of the given columns. The table leaves on the record it stood
// on, with its bound controls following it again, and the document is ended, whatever the end: finished,
// cancelled or failed (a failure goes on to the caller after that). Pages before the first page of the
// range are laid out, so their numbering and records stay as they are, but not sent to the printer.
ListPrintOutcome PrintList(data::Table* table, const ListColumns& columns, ListPrintHost& host,
                           const ListPrintMargins& margins, const PrintFont& font,
                           ListPrintSettings defaults = {});

} // namespace tabwell::components
