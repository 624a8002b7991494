/*
 * Drives the export-set chooser, TFFileSelect, with key and mouse events over a temporary folder
 * that holds two .EXP files, a text file and one subfolder. The folder is filled once and shared
 * by the tests, while each test makes its own chooser, so only files on disk carry over. A test
 * that needs the list points DirList at the folder, calls PrepareSave or PrepareOpen and then
 * shows the chooser. What comes out is read from Edit1, SetPath, the visibility and the dialog
 * result.
 */
#include "app/ui/TFFileSelect.h"

#include "app/ui/DirectoryListBox.h"
#include "app/ui/FileListBox.h"
#include "app/ui/ListClicks.h"

#include <QApplication>
#include <QDir>
#include <QFile>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTest>

using tabwell::app::TFFileSelect;
using tabwell::test::ClickEntry;

class TFFileSelectTest : public QObject
{
    Q_OBJECT

private:
    // Shared by the tests, so one that adds a file has to take it away again.
    QTemporaryDir m_dir;

    // Leaves an empty file; an existing one of that name is truncated.
    void Touch(const QString& name)
    {
        QFile file(m_dir.filePath(name));
        QVERIFY(file.open(QIODevice::WriteOnly));
    }
    // Shows the chooser without blocking, as exec would, so the buttons can be pressed.
    void Show(TFFileSelect& chooser)
    {
        // 0 equals QDialog::Rejected, so a later Accepted can only come from what the test
        // presses.
        chooser.setResult(0);
        chooser.open();
        QVERIFY(chooser.isVisible());
    }
    // Returns -1 when the list lacks the name. The match is exact, letter case included.
    int Row(TFFileSelect& chooser, const QString& name)
    {
        for (int i = 0; i < chooser.FileList->count(); ++i) {
            if (chooser.FileList->item(i)->text() == name)
                return i;
        }
        return -1;
    }
    // Shown and active, with the focus in `list` as Tab puts it there.
    void ShowWithFocusIn(TFFileSelect& chooser, QWidget* list)
    {
        // Focus comes last, since QApplication::focusWidget() names a widget only while its window
        // is active.
        Show(chooser);
        chooser.activateWindow();
        QVERIFY(QTest::qWaitForWindowActive(&chooser));
        list->setFocus(Qt::TabFocusReason);
        QCOMPARE(QApplication::focusWidget(), list);
    }

private slots:
    void initTestCase()
    {
        QVERIFY(m_dir.isValid());
        Touch("NONAME.EXP");
        Touch("CUST.EXP");
        // Gives the *.EXP mask something to leave out.
        Touch("notes.txt");
        QVERIFY(QDir(m_dir.path()).mkdir("sub"));
    }

    void SaveAndOpenSetCaptionColourAndName()
    {
        TFFileSelect chooser;
        chooser.DirList->SetDirectory(m_dir.path());

        chooser.PrepareSave("CUST.EXP");
        QCOMPARE(chooser.windowTitle(), QString("Save Export-Set"));
        QCOMPARE(chooser.Edit1->text(), QString("CUST.EXP"));
        // A copy taken now, because PrepareOpen sets the list's colours anew.
        const QPalette save = chooser.FileList->palette();
        QCOMPARE(save.color(QPalette::Text), save.color(QPalette::Button));

        chooser.PrepareOpen();
        QCOMPARE(chooser.windowTitle(), QString("Open Export-Set"));
        QCOMPARE(chooser.Edit1->text(), QString("*.EXP"));
        QCOMPARE(chooser.FileList->palette().color(QPalette::Text), QColor(Qt::black));
        QCOMPARE(chooser.Label1->text(), chooser.DirList->Directory());
    }

    void ListIsReadAgainAndFollowsTheSelection()
    {
        TFFileSelect chooser;
        chooser.DirList->SetDirectory(m_dir.path());
        // Written after SetDirectory, so it is listed only if the list is read again. The count
        // below is then 3: CUST.EXP, NONAME.EXP and later.exp.
        Touch("later.exp"); // saved meanwhile, and in small letters
        chooser.PrepareOpen();
        Show(chooser);
        QCOMPARE(chooser.FileList->count(), 3);
        QCOMPARE(Row(chooser, "notes.txt"), -1);
        QVERIFY(Row(chooser, "later.exp") >= 0);

        QVERIFY(ClickEntry(chooser.FileList, "CUST.EXP"));
        QCOMPARE(chooser.Edit1->text(), QString("CUST.EXP"));
        QCOMPARE(QString::fromStdString(chooser.SetPath()), m_dir.path() + "/CUST.EXP");
        chooser.close();
        // The keyboard test expects Down to go straight from CUST.EXP to NONAME.EXP.
        QFile::remove(m_dir.filePath("later.exp"));
    }

    void KeysWithNothingSelectedChooseTheFirstSet_data()
    {
        QTest::addColumn<int>("key");
        QTest::newRow("Down") << int(Qt::Key_Down);
        QTest::newRow("Space") << int(Qt::Key_Space);
        QTest::newRow("Return") << int(Qt::Key_Return);
    }

    void KeysWithNothingSelectedChooseTheFirstSet()
    {
        QFETCH(int, key);
        TFFileSelect chooser;
        chooser.DirList->SetDirectory(m_dir.path());
        chooser.PrepareOpen();
        ShowWithFocusIn(chooser, chooser.FileList);
        QCOMPARE(chooser.Edit1->text(), QString("*.EXP"));

        // With the mask still in the edit, even Return only selects row 0 and leaves the chooser
        // open.
        QTest::keyClick(chooser.FileList, Qt::Key(key));
        QCOMPARE(chooser.FileList->ItemIndex(), 0);
        QCOMPARE(chooser.Edit1->text(), QString("CUST.EXP"));
        QVERIFY(chooser.isVisible());
        // The next Down moves on to the second set; Return then takes it as OK does.
        QTest::keyClick(chooser.FileList, Qt::Key_Down);
        QCOMPARE(chooser.Edit1->text(), QString("NONAME.EXP"));
        // Back to CUST.EXP before Return, as NONAME.EXP is a name OK refuses (see OkRule).
        QTest::keyClick(chooser.FileList, Qt::Key_Up);
        QCOMPARE(chooser.Edit1->text(), QString("CUST.EXP"));
        QTest::keyClick(chooser.FileList, Qt::Key_Return);
        QVERIFY(!chooser.isVisible());
        QCOMPARE(chooser.result(), int(QDialog::Accepted));
        QCOMPARE(QString::fromStdString(chooser.SetPath()), m_dir.path() + "/CUST.EXP");
    }

    void AFolderChangeByKeyboardKeepsTheFocusAndTheChooserOpen()
    {
        TFFileSelect chooser;
        chooser.DirList->SetDirectory(m_dir.path());
        chooser.PrepareOpen();
        Show(chooser);
        // A name that OK would take is in the edit when Enter changes the folder.
        QVERIFY(ClickEntry(chooser.FileList, "CUST.EXP"));
        ShowWithFocusIn(chooser, chooser.DirList);
        // The last entry is the last subfolder of the current directory.
        QTest::keyClick(chooser.DirList, Qt::Key_End);
        // Enter must act on the list alone: if it also pressed OK, CUST.EXP would be accepted and
        // the chooser closed.
        QTest::keyClick(chooser.DirList, Qt::Key_Return);
        QCOMPARE(chooser.DirList->Directory(), m_dir.path() + "/sub");
        QCOMPARE(chooser.Label1->text(), m_dir.path() + "/sub");
        QVERIFY(chooser.isVisible());
        QCOMPARE(QApplication::focusWidget(), chooser.DirList);
        // And up again, by the entry of the folder above.
        const int up = chooser.DirList->currentRow() - 1;
        // The row was read after the folder change, so it belongs to the list of "sub", where the
        // entry one higher is the parent folder.
        QTest::keyClick(chooser.DirList, Qt::Key_Up);
        QCOMPARE(chooser.DirList->currentRow(), up);
        QTest::keyClick(chooser.DirList, Qt::Key_Return);
        QCOMPARE(chooser.DirList->Directory(), m_dir.path());
        QCOMPARE(QApplication::focusWidget(), chooser.DirList);
        // Changing the folder puts the mask back in place of the CUST.EXP clicked earlier.
        QCOMPARE(chooser.Edit1->text(), QString("*.EXP"));
        QVERIFY(chooser.isVisible());
        chooser.close();
    }

    void TypedNamesBecomeCapitals()
    {
        TFFileSelect chooser;
        chooser.Edit1->clear();
        QTest::keyClicks(chooser.Edit1, "new.exp");
        QCOMPARE(chooser.Edit1->text(), QString("NEW.EXP"));
    }

    // OK refuses wildcards, an empty name and NONAME.EXP; a name passes with or without its
    // extension.
    void OkRule_data()
    {
        QTest::addColumn<QString>("name");
        QTest::addColumn<bool>("accepted");
        QTest::newRow("mask") << "*.EXP" << false;
        QTest::newRow("wildcard inside") << "A*B" << false;
        QTest::newRow("empty") << "" << false;
        QTest::newRow("no name") << "NONAME.EXP" << false;
        QTest::newRow("a name") << "SET.EXP" << true;
        QTest::newRow("without extension") << "SET" << true;
    }

    void OkRule()
    {
        QFETCH(QString, name);
        QFETCH(bool, accepted);
        TFFileSelect chooser;
        chooser.DirList->SetDirectory(m_dir.path());
        chooser.PrepareSave("X");
        Show(chooser);
        chooser.Edit1->setText(name);
        QTest::mouseClick(chooser.BitBtn1, Qt::LeftButton);
        // A refused name such as "A*B" leaves the chooser open with its result still 0; "SET"
        // closes it as Accepted.
        QCOMPARE(chooser.isVisible(), !accepted);
        QCOMPARE(chooser.result() == QDialog::Accepted, accepted);
        chooser.close();
    }

    // NONAME.EXP, which the OK button refuses, is taken when double-clicked in the list.
    void DoubleClickAcceptsWithoutTheRule()
    {
        TFFileSelect chooser;
        chooser.DirList->SetDirectory(m_dir.path());
        chooser.PrepareOpen();
        Show(chooser);
        QVERIFY(ClickEntry(chooser.FileList, "NONAME.EXP", true));
        QVERIFY(!chooser.isVisible());
        QCOMPARE(chooser.result(), int(QDialog::Accepted));
        QCOMPARE(chooser.Edit1->text(), QString("NONAME.EXP"));
    }

    void CancelCloses()
    {
        TFFileSelect chooser;
        Show(chooser);
        QTest::mouseClick(chooser.BitBtn2, Qt::LeftButton);
        // This check carries the test: Rejected is 0, the value Show has already set.
        QVERIFY(!chooser.isVisible());
        QCOMPARE(chooser.result(), int(QDialog::Rejected));
    }
};

// The Q_OBJECT class is defined in a .cpp, so the moc output has to be included after it.
QTEST_MAIN(TFFileSelectTest)
#include "TFFileSelectTest.moc"
