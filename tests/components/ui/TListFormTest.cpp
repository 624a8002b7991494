// The list form opened with a click on a search bar's list button, over Paradox tables copied to a temporary
// folder: double click and OK move the source table, Cancel, the window's close and Esc leave it, a detail
// table's list holds the master's records only, and a reopened list shows the columns as they were left.

#include "components/ui/TListForm.h"

#include "components/ui/QVDBGRID.h"
#include "components/ui/TDBSearchBar.h"
#include "components/ui/TSrchButton.h"
#include "data/ui/QVTTable.h"
#include "data/ui/TDataSource.h"
#include "platform/IniFile.h"
#include "platform/ui/QtMessageService.h"

#include <QFile>
#include <QHeaderView>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTest>

#include <functional>
#include <memory>

using namespace tabwell;
using namespace tabwell::components::ui;
using data::ui::QVTTable;
using data::ui::TDataSource;

namespace {

// Plays a user at the modal list form. Each test opens a SourceForm on a copied table and passes
// Run a function that works the list; Run clicks the bar's list button and returns once the list
// is done. The list moves through its own table, so the checks compare its position with that of
// the source table before and after it closes. The copied tables and the directory for the list's
// ini file are set up once by initTestCase and shared by all tests, while the forms are built anew
// in each.
QString Fixture(const QString& relative)
{
    return QStringLiteral(TABWELL_FIXTURES_DIR "/") + relative;
}

// A form holding a table, its data source and a search bar on it.
struct SourceForm
{
    // The widget must stay the first member: members are initialised in the order of their
    // declaration, and the three below take its pointer.
    std::unique_ptr<QWidget> widget = std::make_unique<QWidget>();
    QVTTable* table = new QVTTable(widget.get());
    TDataSource* source = new TDataSource(widget.get(), table);
    TDBSearchBar* bar = new TDBSearchBar(widget.get());

    // An empty index name opens the table in its primary order.
    SourceForm(const QString& path, const std::string& index)
    {
        widget->setGeometry(100, 80, 600, 400);
        table->SetTableName(path.toStdString());
        table->SetIndexName(index);
        table->Open();
        bar->SetDataSource(source);
    }
};

} // namespace

class TListFormTest : public QObject
{
    Q_OBJECT

    QTemporaryDir m_dir;
    // Path of the ini file that keeps the list's columns, asked for once the directory has been
    // set.
    std::string m_ini;

    QString Table(const QString& name) const { return m_dir.filePath(name); }

    // Runs the list over `form`'s table; `drive` works the shown form like a user.
    void Run(SourceForm& form, const std::function<void(TListForm&)>& drive)
    {
        // Tells whether the list was really shown. Without it, a click that opened nothing would
        // skip every check in drive and the test would pass.
        bool ran = false;
        TListForm::SetModalRunner([&](TListForm& list) {
            list.show();
            if (!QTest::qWaitForWindowExposed(&list))
                return 0;
            ran = true;
            drive(list);
            return list.result();
        });
        form.widget->show();
        QVERIFY(QTest::qWaitForWindowExposed(form.widget.get()));
        // A click on a disabled button has no effect, so this check names the cause before the
        // missing list does.
        QVERIFY(form.bar->Button(components::TSearchBtn::nbList)->isEnabled());
        QTest::mouseClick(form.bar->Button(components::TSearchBtn::nbList), Qt::LeftButton);
        // The runner refers to ran and drive, which end with this call, so it is removed before
        // Run returns.
        TListForm::SetModalRunner({});
        QVERIFY(ran);
    }

    // Rows count from 0. The point is in viewport coordinates, so the clicks have to go to the
    // grid's viewport and not to the grid itself.
    static QPoint RowCentre(TListForm& list, int row)
    {
        QVDBGRID* grid = list.QVDBListGRID;
        return grid->visualRect(grid->model()->index(row, 0)).center();
    }

private slots:
    void initTestCase()
    {
        platform::QtMessageService::Instance().SetAnswerInAdvance(true);
        // The index files are copied along with the table because the tests open it by its index
        // "Name".
        for (const QString name : {"keyed.db", "keyed.X02", "keyed.XG0"}) {
            QVERIFY(QFile::copy(Fixture("paradox/" + name), Table(name)));
            // QFile::copy takes over the permissions of the source, so a read-only fixture would
            // give a read-only copy.
            QFile::setPermissions(Table(name), QFile::ReadOwner | QFile::WriteOwner);
        }
        TDBSearchBar::SetListIniDirectory(m_dir.path());
        m_ini = TDBSearchBar::ListIniFileName().toStdString();
    }

    // Three ways to accept a record are run on one form, each from where the last one left the
    // table: row 5 by double click, row 1 by OK, row 2 by Enter.
    void doubleClickAndOkMoveTheSourceTable()
    {
        SourceForm form(Table("keyed.db"), "Name");
        form.table->MoveBy(2);
        Run(form, [&](TListForm& list) {
            QCOMPARE(list.windowTitle(), QString("Liste - keyed"));
            QCOMPARE(list.DBSearchBar2->VisibleButtons(),
                     components::TButtonSet{components::TSearchBtn::nbSearch});
            // The list opens 10 pixels to the right of and below the form that called it.
            QCOMPARE(list.geometry().topLeft(), form.widget->pos() + QPoint(10, 10));
            QCOMPARE(list.QVTList->RecNo(), int64_t{2}); // standing on the source's record
            QCOMPARE(list.QVDBListGRID->currentIndex().row(), 2);
            // A double click arrives as a click followed by the double-click event.
            QTest::mouseClick(list.QVDBListGRID->viewport(), Qt::LeftButton, {}, RowCentre(list, 5));
            QTest::mouseDClick(list.QVDBListGRID->viewport(), Qt::LeftButton, {}, RowCentre(list, 5));
            QVERIFY(!list.isVisible());
        });
        QCOMPARE(form.table->RecNo(), int64_t{5});

        Run(form, [&](TListForm& list) {
            QTest::mouseClick(list.QVDBListGRID->viewport(), Qt::LeftButton, {}, RowCentre(list, 1));
            QTest::mouseClick(list.OKBtn, Qt::LeftButton);
            QVERIFY(!list.isVisible());
        });
        QCOMPARE(form.table->RecNo(), int64_t{1});

        // Enter in the grid presses the default button, OK.
        Run(form, [&](TListForm& list) {
            // The click selects row 1 and gives a known start. Down then moves to row 2, which
            // Enter accepts.
            QTest::mouseClick(list.QVDBListGRID->viewport(), Qt::LeftButton, {}, RowCentre(list, 1));
            QTest::keyClick(list.QVDBListGRID, Qt::Key_Down);
            QTest::keyClick(list.QVDBListGRID, Qt::Key_Return);
            QVERIFY(!list.isVisible());
        });
        QCOMPARE(form.table->RecNo(), int64_t{2});
    }

    void cancelCloseAndEscLeaveTheSourceTable()
    {
        SourceForm form(Table("keyed.db"), "");
        form.table->MoveBy(7);
        // The record's own number is kept for comparison with the source table after every step.
        const int64_t record = form.table->RecordNumber();
        Run(form, [&](TListForm& list) {
            QTest::mouseClick(list.QVDBListGRID->viewport(), Qt::LeftButton, {}, RowCentre(list, 3));
            QCOMPARE(list.QVTList->RecNo(), int64_t{3}); // only the list moved
            QCOMPARE(form.table->RecordNumber(), record);
            // Esc in the grid does not close the list; it takes the Cancel button to do so.
            QTest::keyClick(list.QVDBListGRID, Qt::Key_Escape);
            QVERIFY(list.isVisible());
            QTest::mouseClick(list.CancelBtn, Qt::LeftButton);
            QVERIFY(!list.isVisible());
        });
        QCOMPARE(form.table->RecordNumber(), record);
        Run(form, [&](TListForm& list) {
            QTest::mouseClick(list.QVDBListGRID->viewport(), Qt::LeftButton, {}, RowCentre(list, 4));
            list.close(); // the system menu's close
        });
        QCOMPARE(form.table->RecordNumber(), record);
    }

    void aDetailTablesListHoldsTheMastersRecordsOnly()
    {
        // The master gets a file of its own. Only the .db is copied, so it is opened in the
        // primary order and not by "Name".
        QVERIFY(QFile::copy(Table("keyed.db"), Table("master.db")));
        SourceForm master(Table("master.db"), "");
        master.table->MoveBy(9);
        SourceForm detail(Table("keyed.db"), "Name");
        // Both tables hold the same data, so the name of the master's tenth record exists in the
        // detail and the link finds at least that one.
        detail.table->SetMasterFields("Name");
        detail.table->SetMasterSource(master.source);
        const int32_t expected = detail.table->RecordCount();
        // At least one row is needed because row 0 of the list is read below.
        QVERIFY(expected >= 1 && expected < 200);
        Run(detail, [&](TListForm& list) {
            QCOMPARE(list.QVDBListGRID->model()->rowCount(), expected);
            QCOMPARE(list.QVDBListGRID->model()->data(list.QVDBListGRID->model()->index(0, 1)).toString(),
                     QString::fromStdString(master.table->FieldByName("Name").AsString()));
            QTest::mouseClick(list.CancelBtn, Qt::LeftButton);
        });
    }

    void theReopenedListShowsTheColumnsAsTheyWereLeft()
    {
        SourceForm form(Table("keyed.db"), "");
        // Lives outside the handlers because the second list is compared with the width the first
        // one reached.
        int widened = 0;
        Run(form, [&](TListForm& list) {
            QHeaderView* header = list.QVDBListGRID->horizontalHeader();
            // The last pixel of the first column, where the header takes a press as the start of a
            // resize. A column at 0 that is 90 wide gives 89.
            const int border = header->sectionViewportPosition(0) + header->sectionSize(0) - 1;
            const int y = header->height() / 2;
            QTest::mousePress(header->viewport(), Qt::LeftButton, {}, QPoint(border, y));
            QTest::mouseMove(header->viewport(), QPoint(border + 60, y));
            QTest::mouseRelease(header->viewport(), Qt::LeftButton, {}, QPoint(border + 60, y));
            // Read before the list closes, and from the list's own field. The width counts in
            // characters, not in pixels.
            widened = list.QVTList->FieldByName("Nr").DisplayWidth();
            // The columns are kept even if the list is left with Cancel.
            QTest::mouseClick(list.CancelBtn, Qt::LeftButton);
        });
        // A drag that missed the border would leave nothing to prove in the comparisons below.
        QVERIFY(widened > 11);
        platform::IniFile ini(m_ini);
        // The entry holds the field name and its width in characters: a width of 20 would read
        // "Nr;20".
        QCOMPARE(QString::fromStdString(ini.ReadString("SlcList-keyed:Fields", "0", "")),
                 QString("Nr;%1").arg(widened));
        Run(form, [&](TListForm& list) {
            QCOMPARE(list.QVTList->FieldByName("Nr").DisplayWidth(), widened);
            // The stored width in characters has to come back as pixels too, so the header is
            // checked as well as the field.
            QCOMPARE(list.QVDBListGRID->horizontalHeader()->sectionSize(0),
                     list.QVDBListGRID->ColumnPixels(widened));
            QTest::mouseClick(list.CancelBtn, Qt::LeftButton);
        });
    }
};

QTEST_MAIN(TListFormTest)
#include "TListFormTest.moc"
