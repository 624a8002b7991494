// List printing through its windows: the print dialog as a user answers it, the progress dialog's Cancel, the
// preview, and the PDF file a print leaves.

#include "components/ListPrint.h"
#include "components/ui/ListPrintPainter.h"
#include "components/ui/ListPrintWindows.h"
#include "components/ui/PdfText.h"
#include "components/ui/PrintList.h"
#include "components/ui/QVDBGRID.h"
#include "components/ui/TPrintStatDlg.h"
#include "components/ui/TQVPrintDialog.h"
#include "data/DataSource.h"
#include "data/Table.h"
#include "platform/ui/QtMessageService.h"
#include "support/MemoryTable.h"

#include <QApplication>
#include <QDialogButtonBox>
#include <QFile>
#include <QFileDialog>
#include <QFileInfo>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QMessageBox>
#include <QPrintDialog>
#include <QPrinter>
#include <QPrintPreviewDialog>
#include <QPrintPreviewWidget>
#include <QProcess>
#include <QProgressBar>
#include <QPushButton>
#include <QRadioButton>
#include <QRegularExpression>
#include <QStandardPaths>
#include <QTableView>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>
#include <QVBoxLayout>

#include <functional>
#include <memory>

using namespace tabwell;
using components::ui::TQVPrintDialog;
using platform::QtMessageService;
using platform::ShownMessage;

namespace {

// Runs `step` on the next modal dialog of type T once it is up (a modal exec blocks the test otherwise).
template <typename T>
void WhenModal(std::function<void(T*)> step, int tries = 200)
{
    // Looks every 10 ms and arms itself again until a modal dialog of type T is on top; a dialog
    // of another type just means another round. With 200 tries that is about two seconds, after
    // which it gives up without a word. The step runs once, so a test that expects two dialogs
    // arms two steps.
    QTimer::singleShot(10, [step, tries] {
        if (auto* dialog = qobject_cast<T*>(QApplication::activeModalWidget())) {
            step(dialog);
            return;
        }
        if (tries > 0)
            WhenModal<T>(step, tries - 1);
    });
}

void Click(QWidget* widget)
{
    QTest::mouseClick(widget, Qt::LeftButton, {}, widget->rect().center());
}

// A radio button is clicked on its indicator: only the indicator and the text take clicks.
void ClickRadio(QRadioButton* radio)
{
    QTest::mouseClick(radio, Qt::LeftButton, {}, QPoint(6, radio->height() / 2));
}

// Works through mouse and key events, so the edit emits textEdited as it does for a user, which
// setText would not. The old text is removed by a Backspace of its own: with an empty `text`
// keyClicks types nothing, and the edit must still end up empty, as the first row of
// okChecksThePageEdits needs.
void TypeInto(QLineEdit* edit, const QString& text)
{
    edit->setFocus();
    QTest::mouseDClick(edit, Qt::LeftButton, {}, edit->rect().center());
    edit->selectAll();
    QTest::keyClick(edit, Qt::Key_Backspace);
    QTest::keyClicks(edit, text);
}

// Answers the PDF file dialog with a path, typed into its file name field and confirmed with Enter.
void AnswerPdfFile(const QString& path, bool confirmReplace = false)
{
    // Only arms the answer and returns. It has to be called before the click that opens the
    // chooser, because that click does not come back until the chooser is closed.
    WhenModal<QFileDialog>([path, confirmReplace](QFileDialog* chooser) {
        // fileNameEdit and buttonBox are the object names inside Qt's own widget file dialog. A
        // native dialog of the platform has no such children, and the checks on the pointers would
        // fail.
        auto* name = chooser->findChild<QLineEdit*>("fileNameEdit");
        QVERIFY(name);
        // The path completer's pop-up would take the Enter key.
        name->setCompleter(nullptr);
        // The folder is chosen as a click in the side bar would, the name is typed.
        chooser->setDirectory(QFileInfo(path).absolutePath());
        TypeInto(name, QFileInfo(path).fileName());
        auto* buttons = chooser->findChild<QDialogButtonBox*>("buttonBox");
        QVERIFY(buttons);
        QVERIFY(buttons->button(QDialogButtonBox::Save)->isEnabled());
        // Folder and typed name must join to exactly the wanted path, with no suffix added or
        // changed; otherwise the later checks would look at the wrong file.
        QCOMPARE(chooser->selectedFiles(), QStringList{path});
        // The question about replacing comes up inside accept and blocks there, so its answer is
        // armed first. Without confirmReplace nothing answers it, so a path that already exists
        // needs the flag.
        if (confirmReplace)
            WhenModal<QMessageBox>([](QMessageBox* box) { Click(box->button(QMessageBox::Yes)); });
        // Qt's own dialog, confirmed as its Save button does (under the offscreen platform a click on that
        // button does not always arrive once another dialog of the test has been shown).
        QMetaObject::invokeMethod(chooser, "accept", Qt::QueuedConnection);
    });
}

// Record i holds "Kunde i" and i * 10, so MakeTable(300) ends with "Kunde 300" and 3000. RecNo
// counts from 0, so a table standing at RecNo 4 shows NR 50. The display labels differ from the
// field names, which lets a test see that the headings come from the labels. The caller owns the
// table.
std::unique_ptr<data::Table> MakeTable(int n)
{
    auto source = std::make_unique<test::MemoryTableSource>();
    source->AddField("NAME", data::FieldKind::String, 20).AddField("NR", data::FieldKind::Integer);
    for (int i = 1; i <= n; ++i)
        source->AddRecord({test::Text("Kunde " + std::to_string(i)), test::Int(i * 10)});
    auto table = std::make_unique<data::Table>();
    test::OpenMemoryTable(*table, std::move(source));
    table->Fields(0).SetDisplayWidth(20);
    table->Fields(0).SetDisplayLabel("Kundenname");
    table->Fields(1).SetDisplayLabel("Nummer");
    table->Fields(1).SetAlignment(data::Alignment::Right);
    return table;
}

using tabwell::test::PdfText;

// Leaves a picture of page 1 at 100 dpi in the build folder for a person to look at; no check
// depends on it, and without either tool nothing is written. pdftoppm adds the extension itself,
// so it gets the name without its last four characters, "list-print-page1" for
// "list-print-page1.png", while gs takes the full name.
void SavePagePicture(const QString& pdf, const QString& name)
{
    const QString png = QString(TABWELL_BUILD_DIR) + "/" + name;
    if (!QStandardPaths::findExecutable("pdftoppm").isEmpty())
        QProcess::execute("pdftoppm",
                          {"-png", "-r", "100", "-f", "1", "-l", "1", "-singlefile", pdf, png.chopped(4)});
    else if (!QStandardPaths::findExecutable("gs").isEmpty())
        QProcess::execute("gs", {"-q", "-dNOPAUSE", "-dBATCH", "-sDEVICE=png16m", "-r100", "-dFirstPage=1",
                                 "-dLastPage=1", "-sOutputFile=" + png, pdf});
}

} // namespace

// The print calls block until their dialogs are answered. A test therefore arms its steps first,
// then calls PrintGridList or PreviewGridList, and checks after the return. Steps that open a
// further dialog arm the answer to it before they click. The steps write into locals captured by
// reference, which works because they run while the blocking call is still on the test's stack.
class ListPrintDialogsTest : public QObject
{
    Q_OBJECT

private:
    // One folder for the whole run: files of earlier tests are still there later, so each test
    // that writes uses its own file name.
    QTemporaryDir m_dir;
    // Owns the grid, which is its child. Resetting the form deletes the grid too, and m_grid must
    // not be used again until init has set it anew.
    std::unique_ptr<QWidget> m_form;
    QTableView* m_grid = nullptr;

    QString Pdf(const QString& name) const { return m_dir.filePath(name); }

private slots:
    void initTestCase()
    {
        // okChecksThePageEdits reads its messages from TakeShown without closing any message box,
        // and that rests on this setting.
        QtMessageService::Instance().SetAnswerInAdvance(true);
        QVERIFY(m_dir.isValid());
    }

    void init()
    {
        // Drops what an earlier test left in the list of shown messages.
        QtMessageService::Instance().TakeShown();
        m_form = std::make_unique<QWidget>();
        // The title is tested further on: it ends up in the caption "Listendruck - Kunden" and is
        // the page header the dialog proposes.
        m_form->setWindowTitle("Kunden");
        m_grid = new QTableView(m_form.get());
        auto* layout = new QVBoxLayout(m_form.get());
        layout->addWidget(m_grid);
        m_form->resize(400, 300);
        m_form->show();
        // ListPrinter returns one printer that the tests share. A file name or a landscape page
        // chosen in one test would otherwise carry over into the next and change its number of
        // lines per page.
        components::ui::ListPrinter().setOutputFileName(QString());
        components::ui::ListPrinter().setPageOrientation(QPageLayout::Portrait);
    }

    void cleanup() { m_form.reset(); }

    void dialogOpensWithOnePageFromTheCurrentRecord()
    {
        QPrinter printer(QPrinter::HighResolution);
        TQVPrintDialog dialog(printer, QtMessageService::Instance());
        QCOMPARE(dialog.windowTitle(), QString("Listendruck"));
        QCOMPARE(dialog.size(), QSize(378, 326));
        QVERIFY(dialog.RadioSeiten->isChecked());
        QVERIFY(!dialog.RadioAlles->isChecked());
        QVERIFY(dialog.RadioDruckAbCurrent->isChecked());
        // Qt makes radio buttons exclude each other among the children of one parent, so where a
        // button sits decides which others it switches off.
        QCOMPARE(dialog.RadioAlles->parentWidget(), &dialog);
        QCOMPARE(dialog.EditVon->parentWidget(), dialog.GroupBoxBereich);
        // Three characters let a user type pages up to 999, and "-1" from the rows of
        // okChecksThePageEdits still fits.
        QCOMPARE(dialog.EditVon->maxLength(), 3);
        QCOMPARE(dialog.EditPageHeader->maxLength(), 200);
        QCOMPARE(dialog.RadioDruckAb->title(), QString("Druck ab"));
        QCOMPARE(dialog.GroupBoxBereich->title(), QString("Druckbereich"));
        QCOMPARE(dialog.Label2->text(), QString("Seitenüberschrift"));
        // This machine has no printer: the list goes to a PDF file.
        QVERIFY(dialog.PrintsToFile());
        QVERIFY(dialog.LDrucker->text().startsWith("PDF-Datei: "));
        QVERIFY(dialog.LDrucker->font().bold());
    }

    void radioButtonsSetTheRangeStartAndOrientation()
    {
        QPrinter printer(QPrinter::HighResolution);
        TQVPrintDialog dialog(printer, QtMessageService::Instance());
        // 2 and 7 differ from each other, so the checks below can tell the two values apart when
        // they come back into the edits.
        dialog.SetFirstPage(2);
        dialog.SetLastPage(7);
        dialog.show();
        QVERIFY(QTest::qWaitForWindowExposed(&dialog));

        ClickRadio(dialog.RadioAlles);
        QVERIFY(dialog.RadioAlles->isChecked() && !dialog.RadioSeiten->isChecked());
        // Choosing everything empties and disables the edits, yet FirstPage and LastPage keep 2
        // and 7. That is where the edits get their text back when the page range is chosen again.
        QVERIFY(dialog.EditVon->text().isEmpty() && !dialog.EditVon->isEnabled());
        QVERIFY(dialog.EditBis->text().isEmpty() && !dialog.EditBis->isEnabled());
        // The disabled edit takes the colour of the dialog's face as its background, and gets the
        // normal base colour back once the range is chosen.
        QCOMPARE(dialog.EditVon->palette().color(QPalette::Base),
                 dialog.palette().color(QPalette::Active, QPalette::Button));
        QCOMPARE(dialog.FirstPage, 2);
        QCOMPARE(dialog.LastPage, 7);

        ClickRadio(dialog.RadioSeiten);
        QCOMPARE(dialog.EditVon->text(), QString("2"));
        QCOMPARE(dialog.EditBis->text(), QString("7"));
        QVERIFY(dialog.EditVon->isEnabled());
        QCOMPARE(dialog.EditVon->palette().color(QPalette::Base),
                 dialog.palette().color(QPalette::Active, QPalette::Base));
        QCOMPARE(QApplication::focusWidget(), dialog.EditVon);

        ClickRadio(dialog.RadioOrientationLandscape);
        QVERIFY(dialog.Landscape);
        // The orientation goes straight to the printer that was passed in, before OK is pressed,
        // so a caller's printer can be changed by a dialog that is cancelled later.
        QCOMPARE(printer.pageLayout().orientation(), QPageLayout::Landscape);
        ClickRadio(dialog.RadioOrientationPortrait);
        QCOMPARE(printer.pageLayout().orientation(), QPageLayout::Portrait);

        ClickRadio(dialog.RadioDruckAbStart);
        QVERIFY(dialog.FromTableStart);
    }

    void printerButtonRunsTheSetUpAndShowsThePrinterAfter()
    {
        QPrinter printer(QPrinter::HighResolution);
        TQVPrintDialog dialog(printer, QtMessageService::Instance());
        dialog.show();
        QVERIFY(QTest::qWaitForWindowExposed(&dialog));
        bool setUpShown = false;
        // Armed before the click on BtnDrucker, which returns only when the set-up has been
        // closed. By then setUpShown is set, or the set-up never came up as a QPrintDialog.
        WhenModal<QPrintDialog>([&](QPrintDialog* setUp) {
            setUpShown = true;
            // The user turns the page in the set-up; the dialog follows whatever the set-up left.
            setUp->printer()->setPageOrientation(QPageLayout::Landscape);
            setUp->reject();
        });
        Click(dialog.BtnDrucker);
        QVERIFY(setUpShown);
        QVERIFY(dialog.Landscape);
        QVERIFY(dialog.RadioOrientationLandscape->isChecked());
        QVERIFY(dialog.LDrucker->text().startsWith("PDF-Datei: "));
    }

    void okChecksThePageEdits_data()
    {
        QTest::addColumn<QString>("von");
        QTest::addColumn<QString>("bis");
        QTest::addColumn<QStringList>("errors");
        QTest::addColumn<QString>("applicationError");
        // An empty edit counts as 0, which lies outside 1 to 30000, so both pages are reported.
        // The order of the pages is not, because 0 is not greater than 0.
        QTest::newRow("empty edits read as 0") << ""
                                               << ""
                                               << QStringList{"Ungültiger Wert für Erste Seite (1 - 30000).",
                                                              "Ungültiger Wert für Letzte Seite (1 - 30000)."}
                                               << "";
        // Both pages are within the range and only their order is wrong: 5 is greater than 3,
        // which gives one message.
        QTest::newRow("first after last")
            << "5"
            << "3" << QStringList{"Erste Seite ist größer als letzte Seite."} << "";
        // 0 is greater than -1 and both are below 1, so all three checks report. One failed check
        // does not stop the next, and the order message comes first.
        QTest::newRow("all three") << "0"
                                   << "-1"
                                   << QStringList{"Erste Seite ist größer als letzte Seite.",
                                                  "Ungültiger Wert für Erste Seite (1 - 30000).",
                                                  "Ungültiger Wert für Letzte Seite (1 - 30000)."}
                                   << "";
        // Text that is no number ends the check at the conversion: a single application error and
        // none of the range messages. The next row shows the same for the last page, although the
        // first page, 1, is valid there.
        QTest::newRow("not a number") << "x1"
                                      << "3" << QStringList{} << "'x1' ist kein gültiger Integerwert.";
        QTest::newRow("last not a number") << "1"
                                           << "z" << QStringList{} << "'z' ist kein gültiger Integerwert.";
    }

    void okChecksThePageEdits()
    {
        QFETCH(QString, von);
        QFETCH(QString, bis);
        QFETCH(QStringList, errors);
        QFETCH(QString, applicationError);
        QPrinter printer(QPrinter::HighResolution);
        TQVPrintDialog dialog(printer, QtMessageService::Instance());
        dialog.show();
        QVERIFY(QTest::qWaitForWindowExposed(&dialog));
        TypeInto(dialog.EditVon, von);
        TypeInto(dialog.EditBis, bis);
        // Empties the list just before OK, so that only messages caused by that click are
        // compared.
        QtMessageService::Instance().TakeShown();
        Click(dialog.BtnOK);
        QStringList shown;
        QString appError;
        // Sorted by kind: the range and order errors keep the sequence in which they were shown,
        // while a failed conversion arrives as an application error.
        for (const ShownMessage& m : QtMessageService::Instance().TakeShown()) {
            if (m.kind == ShownMessage::Kind::Error)
                shown << m.text;
            else if (m.kind == ShownMessage::Kind::ApplicationError)
                appError = m.text;
        }
        QCOMPARE(shown, errors);
        QCOMPARE(appError, applicationError);
        // After an error the dialog stays open for another try. Rejected is also the result of a
        // dialog that has not been closed yet, so the visible window is what shows that it was not
        // simply dismissed.
        QVERIFY(dialog.isVisible());
        QCOMPARE(dialog.result(), int(QDialog::Rejected));
        // The value an empty edit was read as is written back into it, so the user sees the 0 that
        // the message is about.
        if (von.isEmpty())
            QCOMPARE(dialog.EditVon->text(), QString("0"));
    }

    void listPrintedToPdfThroughTheDialog()
    {
        auto table = MakeTable(300);
        // Four steps from the first record lead to "Kunde 5" with NR 50. The list is printed from
        // the start of the table, so finding 50 again afterwards shows that the position was
        // restored.
        for (int i = 0; i < 4; ++i)
            table->Next();
        const QString pdf = Pdf("kunden.pdf");
        QString caption;
        QString proposed;
        WhenModal<TQVPrintDialog>([&](TQVPrintDialog* dialog) {
            caption = dialog->windowTitle();
            proposed = dialog->EditPageHeader->text();
            TypeInto(dialog->EditPageHeader, "Kundenliste Dezember");
            ClickRadio(dialog->RadioDruckAbStart);
            AnswerPdfFile(pdf);
            Click(dialog->BtnOK);
        });
        components::FieldColumns columns = components::FieldColumns::VisibleFields(*table);
        const auto outcome = components::ui::PrintGridList(m_grid, table.get(), columns, m_grid->font(), {});
        QCOMPARE(int(outcome), int(components::ListPrintOutcome::Printed));
        QCOMPARE(caption, QString("Listendruck - Kunden"));
        QCOMPARE(proposed, QString("Kunden"));
        QCOMPARE(table->FieldByName("NR").AsInteger(), int64_t(50));
        QVERIFY(!table->ControlsDisabled());
        QVERIFY(QFile::exists(pdf));

        // The records of page 1: lines TopMargin + 4 to LinesPerPage.
        QPrinter& printer = components::ui::ListPrinter();
        // The expected line count is worked out from the same printer and grid font as the print
        // itself, so the test holds for whatever font size and resolution the machine has.
        const int h = components::ui::ListPrintPainter::PixelHeight(
            components::ui::PrintFontOf(m_grid->font()).pointSize, printer.logicalDpiY());
        const auto metrics =
            components::ComputeListPrintMetrics(h, int(printer.pageRect(QPrinter::DevicePixel).height()), {});
        const int perPage = metrics.linesPerPage - 5;
        // Must stay below the 300 records of the table, or there would be no record perPage + 1
        // whose absence could prove that only page 1 was printed.
        QVERIFY(perPage > 10 && perPage < 300);

        const QString text = PdfText(pdf);
        if (text.isEmpty())
            QSKIP("neither pdftotext nor gs is installed");
        QVERIFY(text.contains("Kundenliste Dezember"));
        QVERIFY(text.contains("Kundenname"));
        QVERIFY(text.contains("Nummer"));
        // The blank after the number matters here and in the checks below: without it "Kunde 10"
        // would pass for "Kunde 1".
        QVERIFY(text.contains("Kunde 1 "));
        QVERIFY(text.contains(QString("Kunde %1 ").arg(perPage)));
        QVERIFY(text.contains(QString::number(perPage * 10)));
        QVERIFY(!text.contains(QString("Kunde %1 ").arg(perPage + 1)));
        QVERIFY(text.contains("Printed at "));
        QVERIFY(text.contains("Page  1") || text.contains("Page 1"));
        SavePagePicture(pdf, "list-print-page1.png");
    }

    void cancelDuringAPrintKeepsTheOldFile()
    {
        // So many records that the print is still running when the Cancel click arrives.
        auto table = MakeTable(200000);
        table->Next();
        const QString pdf = Pdf("kept.pdf");
        {
            // The block ends before the print starts, so the old file is flushed and closed by
            // then.
            QFile old(pdf);
            QVERIFY(old.open(QIODevice::WriteOnly));
            old.write("old list");
        }
        WhenModal<TQVPrintDialog>([&](TQVPrintDialog* dialog) {
            ClickRadio(dialog->RadioAlles);
            ClickRadio(dialog->RadioDruckAbStart);
            // The file exists: the chooser asks before it is replaced, and the answer is yes.
            AnswerPdfFile(pdf, true);
            Click(dialog->BtnOK);
        });
        bool clicked = false;
        // Looks every 20 ms for the progress dialog and waits until Label2 has text, which
        // StepProgress puts there, so the click falls into a print that has begun and not into its
        // preparation. The lambda names itself by reference to arm the next look, so the variable
        // has to live as long as a timer may still fire. Timers fire only while events are
        // processed, so the click also shows that the print lets events through.
        std::function<void()> pressCancel = [&] {
            for (QWidget* w : QApplication::topLevelWidgets())
                if (auto* progress = qobject_cast<components::ui::TPrintStatDlg*>(w);
                    progress && progress->isVisible() && !progress->Label2->text().isEmpty()) {
                    Click(progress->BitBtn1);
                    clicked = true;
                    return;
                }
            QTimer::singleShot(20, pressCancel);
        };
        QTimer::singleShot(20, pressCancel);
        components::FieldColumns columns = components::FieldColumns::VisibleFields(*table);
        const auto outcome = components::ui::PrintGridList(m_grid, table.get(), columns, m_grid->font(), {});
        // Checked before the outcome, so that a print which ended before the click is not mistaken
        // for a failed cancel.
        QVERIFY(clicked);
        QCOMPARE(int(outcome), int(components::ListPrintOutcome::Cancelled));
        QCOMPARE(table->RecNo(), int64_t(1));
        QVERIFY(!table->ControlsDisabled());
        QFile kept(pdf);
        QVERIFY(kept.open(QIODevice::ReadOnly));
        // The user agreed to replace the file, but a cancelled print leaves the old content in
        // place.
        QCOMPARE(kept.readAll(), QByteArray("old list"));
        // ... and no temporary file beside it.
        QCOMPARE(QDir(m_dir.path()).entryList({".kept.pdf*"}, QDir::Files | QDir::Hidden), QStringList());
    }

    void previewShowsThePagesOfOneLayout()
    {
        auto table = MakeTable(300);
        table->Next();
        int pages = 0;
        WhenModal<TQVPrintDialog>([&](TQVPrintDialog* dialog) {
            ClickRadio(dialog->RadioAlles);
            ClickRadio(dialog->RadioDruckAbStart);
            // Armed inside the step for the print dialog, before its OK, because the preview opens
            // from that click.
            WhenModal<QPrintPreviewDialog>([&](QPrintPreviewDialog* preview) {
                auto* widget = preview->findChild<QPrintPreviewWidget*>();
                QVERIFY(widget);
                QTRY_VERIFY(widget->pageCount() > 0);
                // Has the pages laid out a second time. The count read afterwards must be that of
                // one layout, not of both added together.
                widget->updatePreview();
                pages = widget->pageCount();
                preview->reject();
            });
            Click(dialog->BtnOK);
        });
        components::FieldColumns columns = components::FieldColumns::VisibleFields(*table);
        const auto outcome =
            components::ui::PreviewGridList(m_grid, table.get(), columns, m_grid->font(), {});
        // Closing the preview with reject still counts as Printed; only the print dialog or the
        // progress dialog can cancel the list.
        QCOMPARE(int(outcome), int(components::ListPrintOutcome::Printed));
        QPrinter& printer = components::ui::ListPrinter();
        const int h = components::ui::ListPrintPainter::PixelHeight(
            components::ui::PrintFontOf(m_grid->font()).pointSize, printer.logicalDpiY());
        const auto metrics =
            components::ComputeListPrintMetrics(h, int(printer.pageRect(QPrinter::DevicePixel).height()), {});
        const int perPage = metrics.linesPerPage - 5;
        // Division rounded up, for the last page that is only partly filled. With 55 records to a
        // page it is (300 + 54) / 55 = 6, as five pages hold just 275.
        QCOMPARE(pages, (300 + perPage - 1) / perPage);
        // A preview asks for no file and writes none, and the table is back where it was.
        QVERIFY(QDir(m_dir.path()).entryList({"*preview*"}, QDir::Files | QDir::Hidden).isEmpty());
        QCOMPARE(table->RecNo(), int64_t(1));
    }

    void rightClickAndF6OnTheGridPrintItsColumns()
    {
        auto table = MakeTable(40);
        table->Fields(1).SetVisible(false);
        // Locals are destroyed in reverse order: the form with its grid first, then the source,
        // then the table. So none of them is left pointing at something already gone.
        data::DataSource source;
        source.SetDataSet(table.get());
        auto form = std::make_unique<QWidget>();
        form->setWindowTitle("Liste - KUNDEN");
        auto* grid = new components::ui::QVDBGRID(form.get());
        auto* layout = new QVBoxLayout(form.get());
        layout->addWidget(grid);
        grid->SetDataSource(&source);
        form->resize(500, 300);
        form->show();
        QVERIFY(QTest::qWaitForWindowExposed(form.get()));
        // The left click makes row 2 the current record, "Kunde 3" as rows count from 0. The right
        // click further down lands on row 5 and must not move the table, so the list starts at
        // "Kunde 3" and RecNo is still 2 afterwards.
        QTest::mouseClick(grid->viewport(), Qt::LeftButton, {},
                          grid->visualRect(grid->model()->index(2, 0)).center());
        QCOMPARE(table->RecNo(), int64_t(2));

        const QString pdf = Pdf("grid.pdf");
        QString caption;
        WhenModal<TQVPrintDialog>([&](TQVPrintDialog* dialog) {
            caption = dialog->windowTitle();
            AnswerPdfFile(pdf);
            Click(dialog->BtnOK);
        });
        QTest::mouseClick(grid->viewport(), Qt::RightButton, {},
                          grid->visualRect(grid->model()->index(5, 0)).center());
        QCOMPARE(caption, QString("Listendruck - Liste - KUNDEN"));
        QVERIFY(QFile::exists(pdf));
        QCOMPARE(table->RecNo(), int64_t(2));
        const QString text = PdfText(pdf);
        // An if and not a QSKIP, so that the F6 part below runs even where no tool can read the
        // PDF.
        if (!text.isEmpty()) {
            // From the current record, the visible column only.
            QVERIFY(text.contains("Liste - KUNDEN"));
            QVERIFY(text.contains("Kundenname"));
            QVERIFY(!text.contains("Nummer"));
            // The word boundary keeps "Kunde 30" from passing for "Kunde 3"; the next check needs
            // it even more, since "Kunde 20" to "Kunde 29" are in the list.
            QVERIFY(text.contains(QRegularExpression("Kunde 3\\b")));
            QVERIFY(!text.contains(QRegularExpression("Kunde 2\\b")));
        }

        // F6 opens the dialog as well; Abbruch prints nothing.
        bool asked = false;
        WhenModal<TQVPrintDialog>([&](TQVPrintDialog* dialog) {
            asked = true;
            Click(dialog->BtnCancel);
        });
        // Removes the file of the first print, so that a file found after F6 could only come from
        // the second.
        QFile::remove(pdf);
        QTest::keyClick(grid, Qt::Key_F6);
        QVERIFY(asked);
        QVERIFY(!QFile::exists(pdf));
        grid->SetDataSource(nullptr);
    }

    void progressDialogLooks()
    {
        components::ui::TPrintStatDlg progress;
        QCOMPARE(progress.windowTitle(), QString("Print"));
        QCOMPARE(progress.size(), QSize(308, 158));
        QCOMPARE(progress.BitBtn1->text(), QString("&Cancel"));
        QCOMPARE(progress.Gauge1->maximum(), 100);
        progress.Show();
        QVERIFY(QTest::qWaitForWindowExposed(&progress));
        QCOMPARE(progress.Label1->text(), QString("Record"));
        QVERIFY(!progress.Cancelled());
        progress.ProcessMessages();
        // The first number is the record shown in Label2, the second the percentage for the gauge,
        // whose maximum is 100.
        progress.StepProgress(12, 40);
        QCOMPARE(progress.Label2->text(), QString("12"));
        QCOMPARE(progress.Gauge1->value(), 40);
        Click(progress.BitBtn1);
        // The click closes nothing by itself as far as the caller is concerned: a print learns of
        // it by asking Cancelled.
        QVERIFY(progress.Cancelled());
    }
};

QTEST_MAIN(ListPrintDialogsTest)
#include "ListPrintDialogsTest.moc"
