/*
 * Prints a grid's list or previews it, both through the one shared printer. A host object passed
 * to PrintList answers its questions: which settings, which surface to draw on, which progress
 * window. Printing draws on the host's own painter and commits it at the end. Previewing draws
 * into a RecordedDocument, which is replayed whenever the preview asks for pages and laid out
 * again only if the page size has changed. The settings chosen in the dialog are kept for that
 * second layout, so the user is asked once.
 */
#include "components/ui/ListPrintWindows.h"

#include "components/RecordedDocument.h"
#include "components/ui/ListPrintPainter.h"
#include "components/ui/TPrintStatDlg.h"
#include "components/ui/TQVPrintDialog.h"
#include "data/Table.h"
#include "platform/ui/GuardedSlot.h"
#include "platform/ui/QtMessageService.h"

#include <QLineEdit>
#include <QPointer>
#include <QPrinter>
#include <QPrintPreviewDialog>
#include <QWidget>

#include <memory>
#include <optional>

namespace tabwell::components::ui {

namespace {

// The caption of the form a grid sits on; empty for a grid that is a window of its own.
QString FormCaption(QWidget* grid)
{
    if (grid == nullptr)
        return {};
    QWidget* form = grid->window();
    return form != grid ? form->windowTitle() : QString();
}

// Asks through the print dialog. With no surface given, the list is drawn on the host's own
// painter; otherwise on the caller's surface, which must outlive the host.
class DialogHost : public ListPrintHost
{
public:
    DialogHost(QWidget* grid, QPrinter& printer, PrintSurface* surface)
        : m_grid(grid), m_printer(printer), m_painter(printer), m_surface(surface ? surface : &m_painter)
    {
    }

    bool Choose(ListPrintSettings& settings) override
    {
        TQVPrintDialog dialog(m_printer, platform::QtMessageService::Instance(), m_grid);
        // Comparing the surface with the own painter tells the two uses apart: true for direct
        // printing, false when the caller records the pages.
        dialog.SetAsksForFile(m_surface == &m_painter);
        dialog.SetFromTableStart(settings.fromTableStart);
        dialog.MinPage = kMinPage;
        dialog.MaxPage = kMaxPage;
        dialog.SetFirstPage(settings.firstPage);
        dialog.SetLastPage(settings.lastPage);
        const QString caption = FormCaption(m_grid);
        if (!caption.isEmpty()) {
            // The extended title is also read back below as the document title. A dialog titled
            // Print on a form captioned Customers gives "Print - Customers" for both.
            dialog.setWindowTitle(dialog.windowTitle() + " - " + caption);
            dialog.SetPageHeader(caption);
        }
        // Cancel leaves settings as the caller passed them; they are written only after OK.
        if (dialog.exec() != QDialog::Accepted)
            return false;
        settings.fromTableStart = dialog.FromTableStart;
        settings.firstPage = dialog.FirstPage;
        settings.lastPage = dialog.LastPage;
        settings.pageHeader = dialog.EditPageHeader->text().toStdString();
        settings.documentTitle = dialog.windowTitle().toStdString();
        return true;
    }
    PrintSurface& Surface() override { return *m_surface; }
    ListPrintProgress& Progress() override
    {
        // Made on first request and then reused, so a print that is cancelled in the dialog need
        // not build a progress window.
        if (!m_progress)
            m_progress = std::make_unique<TPrintStatDlg>(m_grid);
        return *m_progress;
    }
    ListPrintPainter& Painter() { return m_painter; }

private:
    QWidget* m_grid;
    QPrinter& m_printer;
    ListPrintPainter m_painter;
    // May point at m_painter inside this same object, so the host has to stay where it was built;
    // a copied pointer would still lead to the old painter.
    PrintSurface* m_surface;
    std::unique_ptr<TPrintStatDlg> m_progress;
};

// Lays the list out again with the settings already chosen (the preview's page set-up changed the page).
class SettledHost : public ListPrintHost
{
public:
    SettledHost(QWidget* grid, PrintSurface& surface, ListPrintSettings settings)
        : m_grid(grid), m_surface(surface), m_settings(std::move(settings))
    {
    }
    bool Choose(ListPrintSettings& settings) override
    {
        // Replaces whatever was offered with the stored choices and reports OK, so no dialog
        // appears while the preview is painting.
        settings = m_settings;
        return true;
    }
    PrintSurface& Surface() override { return m_surface; }
    ListPrintProgress& Progress() override
    {
        if (!m_progress)
            m_progress = std::make_unique<TPrintStatDlg>(m_grid);
        return *m_progress;
    }

private:
    QWidget* m_grid;
    PrintSurface& m_surface;
    ListPrintSettings m_settings;
    std::unique_ptr<TPrintStatDlg> m_progress;
};

// Keeps what the dialog was closed with, so a new layout uses the same choices.
class RememberingHost : public DialogHost
{
public:
    using DialogHost::DialogHost;
    bool Choose(ListPrintSettings& settings) override
    {
        // After Cancel, chosen keeps its default values; read it only once the print has
        // succeeded.
        if (!DialogHost::Choose(settings))
            return false;
        chosen = settings;
        return true;
    }
    ListPrintSettings chosen;
};

} // namespace

QPrinter& ListPrinter()
{
    // Lives as long as the program: the choices made in the dialogs carry over to the next print.
    static QPrinter* printer = new QPrinter(QPrinter::HighResolution);
    // Created at the first call and never deleted, so no destructor runs for it at exit, when the
    // application object may already be gone.
    return *printer;
}

PrintFont PrintFontOf(const QFont& font)
{
    // Only family and size are carried over. Qt reports a point size of -1 for a font set in
    // pixels, so 16 pixels become 16 * 72 / 96 = 12 points. If neither size is positive, the
    // default of PrintFont stays.
    PrintFont print;
    print.family = font.family().toStdString();
    if (font.pointSizeF() > 0)
        print.pointSize = font.pointSizeF();
    else if (font.pixelSize() > 0)
        print.pointSize = font.pixelSize() * 72.0 / 96.0;
    return print;
}

ListPrintOutcome PrintGridList(QWidget* grid, data::Table* table, const ListColumns& columns,
                               const QFont& font, const ListPrintMargins& margins)
{
    // A missing or closed table is reported before a running print, so NoTable wins when both
    // apply. Nothing has been shown to the user yet.
    if (table == nullptr || !table->Active() || ListPrintRunning())
        return table == nullptr || !table->Active() ? ListPrintOutcome::NoTable : ListPrintOutcome::Busy;
    DialogHost host(grid, ListPrinter(), nullptr);
    const ListPrintOutcome outcome = PrintList(table, columns, host, margins, PrintFontOf(font));
    // The painter is committed only for a finished list; for other outcomes Commit is not called.
    if (outcome == ListPrintOutcome::Printed)
        host.Painter().Commit();
    return outcome;
}

ListPrintOutcome PreviewGridList(QWidget* grid, data::Table* table, const ListColumns& columns,
                                 const QFont& font, const ListPrintMargins& margins)
{
    if (table == nullptr || !table->Active() || ListPrintRunning())
        return table == nullptr || !table->Active() ? ListPrintOutcome::NoTable : ListPrintOutcome::Busy;
    QPrinter& printer = ListPrinter();
    // The order of these locals matters: the document is built on measure and the host keeps a
    // bare pointer to the document, so each is destroyed before what it leans on.
    ListPrintPainter measure(printer);
    auto document = std::make_unique<RecordedDocument>(measure);
    RememberingHost host(grid, printer, document.get());
    const PrintFont printFont = PrintFontOf(font);
    const ListPrintOutcome outcome = PrintList(table, columns, host, margins, printFont);
    if (outcome != ListPrintOutcome::Printed)
        return outcome;

    // The page size the recorded pages belong to; the slot below compares each new target with it.
    int laidOutWidth = measure.PageWidth();
    int laidOutHeight = measure.PageHeight();
    QPrintPreviewDialog preview(&printer, grid);
    preview.setObjectName("PrintPreview");
    preview.setWindowTitle(QString::fromStdString(host.chosen.documentTitle));
    QPointer<QWidget> guardGrid(grid);
    // Runs each time the preview needs its pages. Capturing the locals by reference works because
    // exec below blocks until the preview closes, and preview, declared after the objects it uses,
    // is destroyed before them.
    QObject::connect(&preview, &QPrintPreviewDialog::paintRequested, &preview, [&](QPrinter* target) {
        platform::GuardedSlot([&] {
            ListPrintPainter painter(*target);
            // The page set-up of the preview changed the page: lay the list out once more for it.
            if (painter.PageWidth() != laidOutWidth || painter.PageHeight() != laidOutHeight) {
                // The grid may have been deleted or its table closed while the preview stood open;
                // then nothing is drawn.
                if (!guardGrid || !table->Active())
                    return;
                ListPrintPainter measureAgain(*target);
                auto again = std::make_unique<RecordedDocument>(measureAgain);
                SettledHost settled(grid, *again, host.chosen);
                if (PrintList(table, columns, settled, margins, printFont) != ListPrintOutcome::Printed)
                    return;
                // The old recording is replaced only once the new layout has succeeded. Storing
                // the new size as well lets the next request for the same page go straight to
                // Replay.
                document = std::move(again);
                laidOutWidth = painter.PageWidth();
                laidOutHeight = painter.PageHeight();
            }
            painter.SetFileHandling(false);
            document->Replay(painter);
        });
    });
    preview.exec();
    // Still Printed, whether or not the user went on to print from the preview: it tells that the
    // list was laid out and shown.
    return outcome;
}

} // namespace tabwell::components::ui
