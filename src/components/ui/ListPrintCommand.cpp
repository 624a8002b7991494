/*
 * Prints a table's list to a PDF file without asking the user anything. RunListPrintCommand opens
 * the table, prepares printer and settings, and lets PrintList draw through a host that already
 * holds the answers. The pages go to a temporary file that only the final Commit puts in place, so
 * the error returns leave an existing PDF as it was. The failures handled here end in one line on
 * stderr and a nonzero result.
 */
#include "components/ui/ListPrintCommand.h"

#include "components/ListPrint.h"
#include "components/ui/ListPrintPainter.h"
#include "components/ui/ListPrintWindows.h"
#include "data/Table.h"
#include "platform/Error.h"

#include <QApplication>
#include <QFileInfo>
#include <QPrinter>

#include <cstdio>

namespace tabwell::components::ui {

namespace {

// Shows nothing and never reports a cancel, so the print cannot be stopped through it.
class QuietProgress : public ListPrintProgress
{
public:
    void Show() override {}
    void ProcessMessages() override {}
    void StepProgress(int32_t, int) override {}
    bool Cancelled() const override { return false; }
};

// Gives PrintList the prepared settings where a choice is asked for. The painter inside keeps a
// reference to the printer, so the printer must outlive the host.
class CommandHost : public ListPrintHost
{
public:
    CommandHost(QPrinter& printer, ListPrintSettings settings)
        : m_painter(printer), m_settings(std::move(settings))
    {
    }
    bool Choose(ListPrintSettings& settings) override
    {
        settings = m_settings;
        return true;
    }
    PrintSurface& Surface() override { return m_painter; }
    ListPrintProgress& Progress() override { return m_progress; }
    ListPrintPainter& Painter() { return m_painter; }

private:
    ListPrintPainter m_painter;
    ListPrintSettings m_settings;
    QuietProgress m_progress;
};

void Fail(const std::string& message)
{
    std::fprintf(stderr, "tabwell: %s\n", message.c_str());
}

} // namespace

int RunListPrintCommand(const ListPrintCommand& command)
{
    const std::string tablePath = command.table.toStdString();
    const std::string pdfPath = command.pdf.toStdString();
    if (tablePath.empty() || pdfPath.empty()) {
        Fail("--print-list needs a table and --pdf FILE");
        // 2 stands for missing arguments, 1 for a run that failed.
        return 2;
    }
    try {
        data::Table table;
        // This handler deals with an Abort while the table is opened or its index set; other
        // exceptions pass on to the outer handlers.
        try {
            table.SetTableName(tablePath);
            table.Open();
            if (!command.index.isEmpty())
                table.SetIndexName(command.index.toStdString());
        } catch (const Abort&) {
            Fail(tablePath + ": cannot be opened");
            return 1;
        }

        QPrinter printer(QPrinter::HighResolution);
        printer.setOutputFormat(QPrinter::PdfFormat);
        printer.setOutputFileName(command.pdf);

        ListPrintSettings settings;
        settings.fromTableStart = true;
        settings.firstPage = kMinPage;
        // Without allPages both ends of the range are kMinPage, which makes a single page.
        settings.lastPage = command.allPages ? kMaxPage : kMinPage;
        // completeBaseName drops the last extension only: "a.b.tab" becomes "a.b".
        const QString title =
            command.title.isEmpty() ? QFileInfo(command.table).completeBaseName() : command.title;
        settings.pageHeader = title.toStdString();
        settings.documentTitle = "Listendruck - " + settings.pageHeader;

        CommandHost host(printer, settings);
        FieldColumns columns = FieldColumns::VisibleFields(table);
        const ListPrintOutcome outcome = PrintList(&table, columns, host, ListPrintMargins{},
                                                   PrintFontOf(QApplication::font("QTableView")));
        // Both are checked: the outcome PrintList reports, and that the painter really closed the
        // document.
        if (outcome != ListPrintOutcome::Printed || !host.Painter().Ended()) {
            Fail(pdfPath + ": nothing was printed");
            return 1;
        }
        // Must run before the host goes out of scope, as its painter owns the pending file.
        host.Painter().Commit();
        return 0;
    } catch (const IoError& e) {
        // Handled by itself because the error carries its own path, which may be the PDF's rather
        // than the table's.
        const std::string message = e.what();
        // The path is put in front only when the message does not contain it yet.
        Fail(message.find(e.Path()) != std::string::npos ? message : e.Path() + ": " + message);
    } catch (const std::exception& e) {
        const std::string message = e.what();
        Fail(message.find(tablePath) != std::string::npos ? message : tablePath + ": " + message);
    } catch (const Abort&) {
        Fail(tablePath + ": cannot be opened");
    }
    return 1;
}

} // namespace tabwell::components::ui
