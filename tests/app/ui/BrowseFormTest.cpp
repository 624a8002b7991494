// The browse window, opened from the main window's File menu over a Paradox and a dBASE table: its own copy
// of the table on the same file and index, a grid that never moves the export's table, the layout kept per
// table, and the window going with the main window.

#include "app/ui/FileListBox.h"
#include "app/ui/ListClicks.h"
#include "app/ui/StartedWindows.h"
#include "app/ui/TBrowseForm.h"
#include "app/ui/TFFileSelect.h"
#include "app/ui/TFInfo.h"
#include "app/ui/TMainForm.h"
#include "components/ui/QVDBGRID.h"
#include "components/ui/TDBSearchBar.h"
#include "components/ui/TListForm.h"
#include "components/ui/TSrchButton.h"
#include "data/DataSource.h"
#include "data/ui/QVTTable.h"
#include "data/ui/TDataSource.h"
#include "export/ui/TFStatus.h"
#include "platform/IniFile.h"
#include "platform/ui/QtMessageService.h"

#include <QAction>
#include <QComboBox>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QHeaderView>
#include <QMenu>
#include <QPointer>
#include <QTemporaryDir>
#include <QTest>

#include <memory>

using namespace tabwell;
using platform::QtMessageService;

// Drives the browse window with real mouse clicks and key presses in freshly started windows.
// Before each test init copies a Paradox and a dBASE table into a temporary folder and starts the
// windows, and cleanup closes them again. A test picks a table with Choose, opens a browse window
// with ClickBrowse and fetches it with LastBrowse. It then compares the browse window's table with
// TExport, the main window's own: both use the same index, but moving one must leave the other
// where it stands.
class BrowseFormTest : public QObject, protected test::StartedWindows
{
    Q_OBJECT

    void Choose(const QString& fileName)
    {
        // A failing QVERIFY2 leaves only this helper, not the test that called it. The failure is
        // recorded, but the test runs on to its own next check.
        QVERIFY2(test::ClickEntry(m_form->FileList, fileName), qPrintable(fileName));
    }

    // File, then Browse..., with the mouse; answers whether the item was enabled.
    bool ClickBrowse()
    {
        // popup returns at once, where exec would hold the test until the menu closes and leave
        // nobody to do the click.
        m_form->File1->popup(m_form->mapToGlobal(QPoint(10, 10)));
        if (!QTest::qWaitForWindowExposed(m_form->File1))
            return false;
        // The state is taken before the click, so the answer describes the item as the user found
        // it. The click is sent either way, which lets a test show that a disabled item opens no
        // window.
        const bool enabled = m_form->Browse1->isEnabled();
        QTest::mouseClick(m_form->File1, Qt::LeftButton, {},
                          m_form->File1->actionGeometry(m_form->Browse1).center());
        // A click on a disabled item need not close the menu, so it is closed here in every case.
        // The events still waiting are then handled before the caller looks for a new window.
        m_form->File1->close();
        QCoreApplication::processEvents();
        return enabled;
    }

    app::TBrowseForm* LastBrowse() const
    {
        // New children are appended to their parent's list, so the last window found is the one
        // opened latest. Null means that no browse window is open.
        const auto all = m_form->findChildren<app::TBrowseForm*>();
        return all.isEmpty() ? nullptr : all.last();
    }

private slots:
    // A box that waited for a user would block the run.
    void initTestCase() { QtMessageService::Instance().SetAnswerInAdvance(true); }

    void init()
    {
        // The index and memo files must lie beside their tables: the tests compare the Paradox
        // table's index name and read a dBASE memo column.
        MakeFolder({"tables"}, {"paradox/keyed.db", "paradox/keyed.X02", "paradox/keyed.XG0",
                                "dbase/db4blk.dbf", "dbase/db4blk.dbt", "dbase/db4blk.mdx"});
        StartWindows(*m_dir, SourceDir());
        QtMessageService::Instance().TakeShown();
    }

    void cleanup()
    {
        // The windows close before the messages are taken, so that one shown while closing is
        // dropped here and not counted by the next test.
        CloseWindows();
        QtMessageService::Instance().TakeShown();
    }

    void browseIsEnabledOnlyWithATableOpen()
    {
        QVERIFY(!ClickBrowse());
        QVERIFY(!LastBrowse());
    }

    void browsesAParadoxTableWithoutMovingTheExportTable()
    {
        Choose("keyed.db");
        QVERIFY(m_form->TExport.Active());
        const std::string index = m_form->TExport.IndexName();
        QVERIFY(ClickBrowse());
        app::TBrowseForm* browse = LastBrowse();
        QVERIFY(browse);
        QVERIFY(QTest::qWaitForWindowExposed(browse));
        QCOMPARE(browse->windowTitle(), QString("Browse - keyed"));
        QVERIFY(browse->QVTBrowse != &m_form->TExport);
        QCOMPARE(browse->QVTBrowse->IndexName(), index);
        QVERIFY(browse->QVTBrowse->KeepControls());
        components::ui::QVDBGRID* grid = browse->QVDBBrowseGRID;
        // Model columns count from 0, so section 1 is the second field.
        QCOMPARE(grid->model()->rowCount(), 200);
        QCOMPARE(grid->model()->headerData(1, Qt::Horizontal).toString(), QString("Name"));

        // The grid's rows are the table's records in its order.
        m_form->TExport.First();
        // First and Next put the export's table on its second record, which must be the grid's row
        // 1, since model rows count from 0.
        m_form->TExport.Next();
        const QString second = QString::fromStdString(m_form->TExport.FieldByName("Name").AsString());
        QCOMPARE(grid->model()->data(grid->model()->index(1, 1)).toString(), second);

        const int64_t exportAt = m_form->TExport.RecNo();
        QTest::mouseClick(grid->viewport(), Qt::LeftButton, {},
                          grid->visualRect(grid->model()->index(4, 0)).center());
        QTest::keyClick(grid, Qt::Key_End, Qt::ControlModifier);
        // Record numbers count from 0 as well: the last of 200 records is 199.
        QCOMPARE(browse->QVTBrowse->RecNo(), int64_t{199});
        QCOMPARE(m_form->TExport.RecNo(), exportAt);

        // It never changes the table.
        QTest::keyClick(grid, Qt::Key_Delete, Qt::ControlModifier);
        // A confirmation box would also appear among the shown messages, so the empty list proves
        // that Ctrl+Delete did not even ask.
        QCOMPARE(browse->QVTBrowse->RecordCount(), 200);
        QCOMPARE(QtMessageService::Instance().TakeShown().size(), 0);

        // The main window opens another table: the browse window keeps its own.
        Choose("db4blk.dbf");
        QCOMPARE(grid->model()->rowCount(), 200);
        QVERIFY(browse->QVTBrowse->Active());

        // Closing the main window closes it, and its grid keeps its layout for the table.
        QPointer<app::TBrowseForm> watched = browse;
        // Deferred deletions wait for control to return to the event loop, which does not happen
        // inside a test function. They are therefore sent by hand, and the QPointer turns null
        // once the window is really destroyed.
        m_form->close();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        QVERIFY(watched.isNull());
        // The layout file is named after the running executable, so here it carries the test
        // program's name.
        const QString ini = m_dir->filePath("data") + "/" +
                            QFileInfo(QCoreApplication::applicationFilePath()).fileName() + ".INI";
        platform::IniFile file(ini.toStdString());
        // The section name contains the table's name, which keeps the layouts of different tables
        // apart.
        QCOMPARE(QString::fromStdString(file.ReadString("Browse-keyed:Fields", "1", "")), QString("Name;30"));
    }

    void browsesADbaseTableAndTwoWindowsCanBeOpen()
    {
        Choose("db4blk.dbf");
        QVERIFY(ClickBrowse());
        QVERIFY(ClickBrowse());
        QCOMPARE(m_form->findChildren<app::TBrowseForm*>().size(), 2);
        app::TBrowseForm* browse = LastBrowse();
        QCOMPARE(browse->windowTitle(), QString("Browse - db4blk"));
        components::ui::QVDBGRID* grid = browse->QVDBBrowseGRID;
        // db4blk.dbf has two records of six fields. The memo in column 4 shows a fixed placeholder
        // instead of its text.
        QCOMPARE(grid->model()->rowCount(), 2);
        QCOMPARE(grid->model()->columnCount(), 6);
        QCOMPARE(grid->model()->data(grid->model()->index(0, 4)).toString(), QString("(Memo)"));
        QVERIFY(browse->MenuPreview->actions().size() == 1 && browse->MenuPreview->actions()[0]->isEnabled());
        QVERIFY(browse->MenuPrint->actions().size() == 1 && browse->MenuPrint->actions()[0]->isEnabled());

        // Its search bar shows all four buttons on the browse table and works on the read-only copy.
        components::ui::TDBSearchBar* bar = browse->BrowseSearchBar;
        QCOMPARE(bar->VisibleButtons(), components::TButtonSet::All());
        QVERIFY(!bar->RequireModify());
        QCOMPARE(bar->MenuPreview(), browse->MenuPreview);
        QCOMPARE(bar->MenuPrint(), browse->MenuPrint);
        QVERIFY(bar->DataSource() == static_cast<data::DataSource*>(browse->SBrowse));

        // The list picked from there moves the browse table, never the export's.
        QVERIFY(QTest::qWaitForWindowExposed(browse));
        const int64_t exportAt = m_form->TExport.RecNo();
        // The runner stands in for the list's modal loop, which would otherwise wait for a user.
        // It shows the list, picks row 1 by double click and hands back the list's result, or 0 if
        // the list never appeared.
        components::ui::TListForm::SetModalRunner([](components::ui::TListForm& list) {
            list.show();
            if (!QTest::qWaitForWindowExposed(&list))
                return 0;
            auto* listGrid = list.QVDBListGRID;
            const QPoint at = listGrid->visualRect(listGrid->model()->index(1, 0)).center();
            QTest::mouseClick(listGrid->viewport(), Qt::LeftButton, {}, at);
            QTest::mouseDClick(listGrid->viewport(), Qt::LeftButton, {}, at);
            return list.result();
        });
        QTest::mouseClick(bar->Button(components::TSearchBtn::nbList), Qt::LeftButton);
        // The runner is removed before the checks, because a failing QCOMPARE returns from the
        // test at once and would leave it installed.
        components::ui::TListForm::SetModalRunner({});
        QCOMPARE(browse->QVTBrowse->RecNo(), int64_t{1});
        QCOMPARE(grid->currentIndex().row(), 1);
        QCOMPARE(m_form->TExport.RecNo(), exportAt);
    }
};

// The moc include below is needed because a class with Q_OBJECT is declared in a .cpp file.
QTEST_MAIN(BrowseFormTest)
#include "BrowseFormTest.moc"
