// The main window's keys that belong to the whole window: the buttons' accelerators from either page, and
// Ctrl+Tab and Ctrl+Shift+Tab to turn the pages from any control.

#include "app/ui/DirectoryListBox.h"
#include "app/ui/FileListBox.h"
#include "app/ui/ListClicks.h"
#include "app/ui/StartedWindows.h"
#include "app/ui/TFFileSelect.h"
#include "app/ui/TFInfo.h"
#include "app/ui/TMainForm.h"
#include "export/ui/FieldListGrid.h"
#include "export/ui/TFStatus.h"
#include "filter/ui/TFFilterDlg.h"
#include "platform/ui/QtMessageService.h"

#include <QApplication>
#include <QComboBox>
#include <QDir>
#include <QFile>
#include <QLineEdit>
#include <QPushButton>
#include <QTabWidget>
#include <QTemporaryDir>
#include <QTest>

#include <memory>

using namespace tabwell;
using exporting::GridColumn;
using platform::QtMessageService;

// Sends keys to the main window's controls and checks that the window acts on them, whichever page
// is in front. Accelerator types Alt and a letter into the control that has the focus, so each
// test first puts the focus somewhere with ClickInto or setFocus. The effects are read from the
// current page, the export file, a count of opened range dialogs and the text of the focused
// field, which must not gain a letter. Since all this depends on keyboard focus, init waits until
// the window is active.
class MainFormKeysTest : public QObject, protected test::StartedWindows
{
    Q_OBJECT

private:
    exporting::FieldGrid& Grid() const { return m_form->FieldList->Grid(); }

    void ClickInto(QWidget* widget) { QTest::mouseClick(widget, Qt::LeftButton, {}, QPoint(5, 5)); }

    // Alt and a letter, typed where the focus is.
    void Accelerator(char letter)
    {
        QWidget* focus = QApplication::focusWidget();
        QVERIFY(focus);
        // The letter must be a lowercase one from a to z: 'r' is 17 after 'a' and so gives Key_A +
        // 17, which is Key_R.
        QTest::keyClick(focus, static_cast<Qt::Key>(Qt::Key_A + (letter - 'a')), Qt::AltModifier);
    }

private slots:
    void initTestCase() { QtMessageService::Instance().SetAnswerInAdvance(true); }

    void init()
    {
        // keyed.db comes with an index and types.db without one; the range button needs the first
        // and must refuse the second.
        MakeFolder({"tables"}, {"paradox/keyed.db", "paradox/keyed.X02", "paradox/keyed.XG0",
                                "paradox/types.db", "paradox/types.mb"});
        MakeWindows(*m_dir, SourceDir());
        m_form->show();
        // Focus and shortcuts work only in the active window, so being visible is not enough here.
        QVERIFY(QTest::qWaitForWindowActive(m_form));
        QtMessageService::Instance().TakeShown();
    }

    void cleanup()
    {
        // The runners set by the tests hold references to local counters. They are removed here so
        // that none outlives its test, even one that stopped at a failed check.
        filter::TFFilterDlg::SetModalRunner({});
        CloseWindows();
        QtMessageService::Instance().TakeShown();
    }

    void anAcceleratorOfTheHiddenPageStartsItsButtonAndNeverTypes()
    {
        const QString out = m_dir->filePath("out.txt");
        m_form->EditDestination->setText(out);
        QCOMPARE(m_form->TabbedNotebook1->currentIndex(), 0);
        ClickInto(m_form->EditDescription);
        // The text serves as a marker: an accelerator that also typed its letter would change
        // "ab".
        QTest::keyClicks(m_form->EditDescription, "ab");

        // No table: Start Export is disabled, so Alt+S does nothing at all.
        QVERIFY(!m_form->BtnStartExport->isEnabled());
        Accelerator('s');
        QCOMPARE(m_form->EditDescription->text(), QString("ab"));
        QVERIFY(!QFile::exists(out));

        // With a table, Alt+S on the Source page runs the export, also from inside an open grid editor.
        QVERIFY(test::ClickEntry(m_form->FileList, "types.db"));
        QVERIFY(m_form->BtnStartExport->isEnabled());
        m_form->FieldList->setFocus();
        m_form->FieldList->SetCurrentCell(0, 1);
        // Return in column 0 marks the row for export. Data rows start at 1.
        QTest::keyClick(m_form->FieldList, Qt::Key_Return);
        m_form->FieldList->SetCurrentCell(static_cast<int>(GridColumn::From), 1);
        QTest::keyClick(m_form->FieldList, Qt::Key_A);
        // The typed letter has opened an editor in the From cell, so the next Alt+S starts from a
        // control inside the grid.
        QVERIFY(m_form->FieldList->IsEditing());
        Accelerator('s');
        // The export runs within the key press, so the file is there as soon as the call returns.
        QVERIFY(QFile::exists(out));
        // The window comes back with the focus where it was.
        QVERIFY(QTest::qWaitForWindowActive(m_form));
        QVERIFY(m_form->FieldList->isAncestorOf(QApplication::focusWidget()) ||
                QApplication::focusWidget() == m_form->FieldList);
        QCOMPARE(QtMessageService::Instance().TakeShown().size(), 0);
        auto* editor = m_form->FieldList->viewport()->findChild<QLineEdit*>();
        // The editor may have closed or stayed open. If it is open it must still hold only the A,
        // which shows that the s was not typed into it.
        QVERIFY(!editor || editor->text() == "A");
        QCOMPARE(m_form->TabbedNotebook1->currentIndex(), 0);

        // Alt+R opens the range dialog from the Source page once the table has an index to range on.
        int shown = 0;
        // Counts the dialogs instead of waiting in a modal loop, and returns the result the dialog
        // already has without a choice being made.
        filter::TFFilterDlg::SetModalRunner([&shown](filter::TFFilterDlg& dlg) {
            ++shown;
            return static_cast<int>(dlg.result());
        });
        ClickInto(m_form->EditDescription);
        Accelerator('r');
        QCOMPARE(shown, 0); // types.db has no index to choose
        QVERIFY(test::ClickEntry(m_form->FileList, "keyed.db"));
        QVERIFY(m_form->BtnRangeSel->isEnabled());
        ClickInto(m_form->EditDescription);
        Accelerator('r');
        QCOMPARE(shown, 1);
        // Alt+S once and Alt+R twice were typed from this field, and it still holds only the
        // marker.
        QCOMPARE(m_form->EditDescription->text(), QString("ab"));
    }

    void theAcceleratorsStillWorkOnTheirOwnPage()
    {
        QVERIFY(test::ClickEntry(m_form->FileList, "keyed.db"));
        QTest::mouseClick(m_form->TabbedNotebook1->tabBar(), Qt::LeftButton, {},
                          m_form->TabbedNotebook1->tabBar()->tabRect(1).center());
        QCOMPARE(m_form->TabbedNotebook1->currentIndex(), 1);
        int shown = 0;
        filter::TFFilterDlg::SetModalRunner([&shown](filter::TFFilterDlg& dlg) {
            ++shown;
            return static_cast<int>(dlg.result());
        });
        // The separator box is editable, so a letter typed by mistake would show in its current
        // text.
        ClickInto(m_form->SeparatorCombo->lineEdit());
        const QString separator = m_form->SeparatorCombo->currentText();
        Accelerator('r');
        QCOMPARE(shown, 1);
        QCOMPARE(m_form->SeparatorCombo->currentText(), separator);
    }

    void ctrlTabTurnsThePagesFromAnyControl_data()
    {
        QTest::addColumn<QString>("control");
        // These are object names, looked up with findChild; the test runs once for each of them.
        for (const char* name : {"EditDescription", "EditDestination", "FieldList", "DirList", "FileList"})
            QTest::newRow(name) << name;
    }

    void ctrlTabTurnsThePagesFromAnyControl()
    {
        QFETCH(QString, control);
        auto* widget = m_form->findChild<QWidget*>(control);
        QVERIFY(widget);
        widget->setFocus(Qt::TabFocusReason);
        QVERIFY(widget->hasFocus());
        QTest::keyClick(widget, Qt::Key_Tab, Qt::ControlModifier);
        QCOMPARE(m_form->TabbedNotebook1->currentIndex(), 1);
        // From a control of the Export page back again.
        QWidget* there = QApplication::focusWidget();
        // Turning the page must leave the focus on some control, or the next key would have no
        // receiver.
        QVERIFY(there);
        // Qt usually reports Shift+Tab as Key_Backtab. The last step below sends Key_Tab with
        // Shift instead, so both forms are covered.
        QTest::keyClick(there, Qt::Key_Backtab, Qt::ControlModifier | Qt::ShiftModifier);
        QCOMPARE(m_form->TabbedNotebook1->currentIndex(), 0);
        m_form->ExportDirList->setFocus(Qt::TabFocusReason);
        // Here the key goes to the notebook itself and not to a control on one of its pages.
        QTest::keyClick(m_form->TabbedNotebook1, Qt::Key_Tab, Qt::ControlModifier);
        QCOMPARE(m_form->TabbedNotebook1->currentIndex(), 1);
        QTest::keyClick(m_form->ExportDirList, Qt::Key_Tab, Qt::ControlModifier | Qt::ShiftModifier);
        QCOMPARE(m_form->TabbedNotebook1->currentIndex(), 0);
    }
};

QTEST_MAIN(MainFormKeysTest)
#include "MainFormKeysTest.moc"
