// Drives the real main window by objectName, offscreen; every message box is answered through the seam.

#include "app/ui/DirectoryListBox.h"
#include "app/ui/FileListBox.h"
#include "app/ui/FilterComboBox.h"
#include "app/ui/ListClicks.h"
#include "app/ui/StartedWindows.h"
#include "app/ui/TFFileSelect.h"
#include "app/ui/TFInfo.h"
#include "app/ui/TMainForm.h"
#include "export/ExportRun.h"
#include "export/ui/FieldListGrid.h"
#include "export/ui/TFStatus.h"
#include "filter/ExportRange.h"
#include "filter/ui/TFFilterDlg.h"
#include "platform/Messages.h"
#include "platform/ui/QtMessageService.h"
#include "support/LongParadoxChain.h"
#include "support/TestPaths.h"

#include <QAction>
#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QDir>
#include <QFile>
#include <QGroupBox>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QMenuBar>
#include <QProcess>
#include <QProgressBar>
#include <QPushButton>
#include <QRadioButton>
#include <QSignalSpy>
#include <QTabWidget>
#include <QTemporaryDir>
#include <QTest>
#include <QTextEdit>
#include <QTimer>
#include <QWindow>

#include <cerrno>
#include <cstring>
#include <memory>

using namespace tabwell;
using platform::QtMessageService;
using platform::ShownMessage;

namespace {

QString Fixture(const QString& relative)
{
    return QString(TABWELL_FIXTURES_DIR) + "/" + relative;
}

// A file that cannot be opened gives the same empty array as an empty one, so a test that must
// tell the two apart also checks that the file exists.
QByteArray ReadAll(const QString& path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return {};
    return file.readAll();
}

} // namespace

// QTest runs init before and cleanup after every test function and every data row, so each one
// starts with a fresh folder and fresh windows. The tests work the controls as a user would:
// choose a table, mark grid rows, set the destination, press the export button. They then compare
// the recorded messages, the state of the form and the bytes written. The windows and the folder
// come from StartedWindows. The message store is a single shared instance and outlives the
// windows, which is why it is emptied around each test.
class MainFormTest : public QObject, protected test::StartedWindows
{
    Q_OBJECT

private:
    // The lookup matches both the objectName and the type, so a control of the right name but
    // another class gives null as well. The warning puts the name into the log for callers whose
    // own check does not print it.
    template <typename T>
    T* Find(const char* name) const
    {
        T* widget = m_form->findChild<T*>(name);
        if (!widget)
            qWarning("no control %s", name);
        return widget;
    }

    // Chooses a table with a click on its entry in the source file list.
    void Choose(const QString& fileName)
    {
        // A failed check returns from this helper only; the calling test goes on with the failure
        // already recorded.
        QVERIFY2(test::ClickEntry(m_form->FileList, fileName), qPrintable(fileName));
        QCOMPARE(m_form->FileList->SelectedName(), fileName);
    }

    // The window active and the focus in `widget`, as Tab puts it there.
    void FocusByTab(QWidget* widget)
    {
        // Qt gives a widget the keyboard focus only while its window is active, so the activation
        // has to be waited for. Without it setFocus would only be remembered and focusWidget()
        // would not yet report the widget.
        m_form->activateWindow();
        QVERIFY(QTest::qWaitForWindowActive(m_form));
        widget->setFocus(Qt::TabFocusReason);
        QCOMPARE(QApplication::focusWidget(), widget);
    }

    // Select Range confirmed with a From text on the table's first index.
    void SelectRange(const QString& from)
    {
        // The runner takes the place of the modal loop: it fills in the dialog, confirms it
        // through the handler of its OK button and hands the result back. It has to be in place
        // before the button is clicked.
        filter::TFFilterDlg::SetModalRunner([from](filter::TFFilterDlg& dlg) {
            dlg.Von1->setText(from);
            dlg.OKBtnClick();
            return dlg.result();
        });
        // click() runs the whole handler before it returns, so the runner has done its work here
        // and can be removed on the next line. Left in place, it would also answer dialogs opened
        // by later tests.
        m_form->BtnRangeSel->click();
        filter::TFFilterDlg::SetModalRunner({});
        Messages();
    }

    exporting::FieldGrid& Grid() const { return m_form->FieldList->Grid(); }

    // Marks the grid rows of the given field names with Enter, as a user does.
    void MarkRows(const QStringList& names)
    {
        // Row 0 of the grid is the title row, so the fields start at row 1. Rows past the last
        // field have an empty name and match nothing. A requested name that the table lacks is
        // passed over without a message.
        for (int r = 1; r < Grid().RowCount(); ++r) {
            if (!names.contains(QString::fromStdString(Grid().Cell(exporting::GridColumn::Fieldname, r))))
                continue;
            // The key press acts on the current cell, so the cell must be set first. The arguments
            // are column, then row, with the row counted as in the grid, title row included.
            m_form->FieldList->SetCurrentCell(0, r);
            QTest::keyClick(m_form->FieldList, Qt::Key_Return);
        }
    }

    // Taking the messages also empties the store, so a second call returns only what was shown in
    // between. Tests call it without using the result to drop messages they have no interest in.
    QList<ShownMessage> Messages() { return QtMessageService::Instance().TakeShown(); }

private slots:
    // Set once for the whole run, because no test changes the answer. It lets a message box return
    // at once instead of waiting for a user.
    void initTestCase() { QtMessageService::Instance().SetAnswerInAdvance(true); }

    void init()
    {
        // The tables are copied together with their companion files. The index names offered for
        // keyed.db and db4blk.dbf depend on these, and types.mb, keyed.XG0 and db4blk.dbt also
        // serve as forbidden destinations. A further table here would change the expected file
        // list.
        MakeFolder({"tables", "out"},
                   {"paradox/keyed.db", "paradox/keyed.X02", "paradox/keyed.XG0", "paradox/types.db",
                    "paradox/types.mb", "dbase/db4blk.dbf", "dbase/db4blk.dbt", "dbase/db4blk.mdx",
                    "dbase/db3memo.dbf", "dbase/db3memo.dbt"});
        // Upper-case names are listed too, and a file that is no table of either kind is not.
        QVERIFY(QFile::copy(Fixture("dbase/db3memo.dbf"), SourceDir() + "/UPPER.DBF"));
        QFile notes(SourceDir() + "/notes.txt");
        QVERIFY(notes.open(QIODevice::WriteOnly));
        notes.close();
        // A file with a table's name that is no table.
        QFile broken(SourceDir() + "/broken.db");
        QVERIFY(broken.open(QIODevice::WriteOnly));
        // The name sorts before all the others, so this is the entry the first Down or Space
        // reaches in the "tables" rows of everyWayOfChoosingATableOpensItOnce. A new file sorting
        // ahead of it would shift those rows.
        broken.write("this is not a Paradox table");
        broken.close();
        // It stays empty, so that a change into it leaves the file list with no entries.
        QDir(SourceDir()).mkdir("sub");

        // The folder has to be complete by now, since the file list is filled from it and the
        // tests do not ask for a fresh reading.
        MakeWindows(*m_dir, SourceDir());
        m_form->show();
        // Drops whatever start-up may have shown, so that the message counts in the tests begin at
        // zero.
        Messages();
    }

    void cleanup()
    {
        // The windows go first, so that a message raised while they close is dropped as well and
        // does not count against the next test.
        CloseWindows();
        Messages();
    }

    void controlsExistWithTheirCaptions()
    {
        QCOMPARE(m_form->windowTitle(), QString("Tabwell NONAME.EXP"));
        auto* notebook = Find<QTabWidget>("TabbedNotebook1");
        QVERIFY(notebook);
        QCOMPARE(notebook->count(), 2);
        QCOMPARE(notebook->tabText(0), QString("Source"));
        QCOMPARE(notebook->tabText(1), QString("Export"));

        for (const char* name :
             {"EditDescription", "EditDestination", "EditVon1", "EditVon2", "EditBis1", "EditBis2"})
            QVERIFY2(Find<QLineEdit>(name), name);
        for (const char* name : {"LDBName", "LTable", "LRangeActive"})
            QVERIFY2(Find<QLabel>(name), name);
        for (const char* name : {"DirList", "ExportDirList"})
            QVERIFY2(Find<app::DirectoryListBox>(name), name);
        for (const char* name : {"FileList", "ExportFileList"})
            QVERIFY2(Find<app::FileListBox>(name), name);
        QVERIFY(Find<app::FilterComboBox>("ExportFileFilter"));
        QVERIFY(Find<exporting::FieldListGrid>("FieldList"));
        QVERIFY(Find<QComboBox>("SeparatorCombo"));
        QVERIFY(Find<QComboBox>("IndexCombo"));

        const QList<QPair<const char*, const char*>> buttons = {
            {"RadioColumns", "Culumns"},         {"RadioLines", "Lines"},
            {"CheckFieldnames", "Fieldnames"},   {"BtnRangeSel", "Select &Range"},
            {"BtnRangeCancel", "&Cancel Range"}, {"BtnStartExport", "&Start Export"}};
        for (const auto& [name, caption] : buttons) {
            // The common base class lets one loop cover radio buttons, the check box and push
            // buttons. The text is compared with its "&", which marks the shortcut letter.
            auto* button = Find<QAbstractButton>(name);
            QVERIFY2(button, name);
            QCOMPARE(button->text(), QString(caption));
        }
        QCOMPARE(m_form->CheckFieldnames->toolTip(), QString("at first Line"));
        QCOMPARE(Find<QGroupBox>("GroupFormat")->title(), QString("Format"));
        QCOMPARE(Find<QGroupBox>("GroupRange")->title(), QString("Range"));

        const QList<QAction*> menus = m_form->menuBar()->actions();
        QCOMPARE(menus.size(), 2);
        QCOMPARE(menus[0]->text(), QString("&File"));
        QCOMPARE(menus[1]->text(), QString("&Help"));
        // Captions are compared whole, trailing blanks included: that of New1 is the four
        // characters of "&New" and 19 spaces, 23 in all.
        const QList<QPair<const char*, QString>> items = {{"New1", "&New" + QString(19, ' ')},
                                                          {"Open1", "&Open"},
                                                          {"Save1", "&Save"},
                                                          {"Beenden1", "&Exit"},
                                                          {"Info1", "&Info"}};
        for (const auto& [name, caption] : items) {
            auto* action = m_form->findChild<QAction*>(name);
            QVERIFY2(action, name);
            QCOMPARE(action->text(), caption);
        }

        const QStringList separators = {";", ",", "<TAB>"};
        for (int i = 0; i < separators.size(); ++i)
            QCOMPARE(m_form->SeparatorCombo->itemText(i), separators[i]);
        // Gathering the texts first lets a single comparison check number, order and wording
        // together.
        QStringList filters;
        for (int i = 0; i < m_form->ExportFileFilter->count(); ++i)
            filters << m_form->ExportFileFilter->itemText(i);
        QCOMPARE(filters, QStringList({"Textfiles (*.TXT)", "Datafiles (*.DAT)", "All Files (*.*)"}));
    }

    void startUpWithoutSettingsFile()
    {
        QVERIFY(m_form->RadioColumns->isChecked());
        QVERIFY(!m_form->RadioLines->isChecked());
        QCOMPARE(m_form->SeparatorCombo->currentText(), QString(";"));
        QVERIFY(m_form->EditDestination->text().isEmpty());
        QVERIFY(!m_form->BtnStartExport->isEnabled());
        QVERIFY(!m_form->BtnRangeSel->isEnabled());
        QVERIFY(!m_form->IndexCombo->isEnabled());
        QVERIFY(!m_form->RangeActive());
        QVERIFY(!m_form->TExport.Active());
        // As long as no table is chosen, the two labels describe the folder: the full path in one,
        // the last part of it in upper case in the other, so "tables" shows as "TABLES".
        QCOMPARE(m_form->LTable->text(), QDir(SourceDir()).absolutePath());
        QCOMPARE(m_form->LDBName->text(), QString("TABLES"));
        QCOMPARE(m_form->ExportFileList->Mask(), QString("*.TXT"));
        // With no settings file to name a folder, the destination list starts in the current
        // directory of the process.
        QCOMPARE(m_form->ExportDirList->Directory(), QDir::currentPath());
        for (QLineEdit* edit : {m_form->EditVon1, m_form->EditVon2, m_form->EditBis1, m_form->EditBis2})
            QVERIFY(!edit->isEnabled());

        // The grid: titles, widths, 20 rows counting the title row.
        const QStringList titles = {"Export", "Fieldname", "Type", "Size", "From", "To"};
        // The titles are read from the model's horizontal header, because the model does not count
        // the title row among its rows.
        for (int c = 0; c < titles.size(); ++c)
            QCOMPARE(m_form->FieldList->model()->headerData(c, Qt::Horizontal).toString(), titles[c]);
        const int widths[] = {40, 135, 57, 64, 64, 64};
        for (int c = 0; c < 6; ++c)
            QCOMPARE(m_form->FieldList->columnWidth(c), widths[c]);
        QCOMPARE(Grid().RowCount(), 20);
        // Model row r is therefore grid row r + 1, and the 20 grid rows appear as 19 in the view.
        QCOMPARE(m_form->FieldList->model()->rowCount(), 19);
    }

    void fileListShowsBothTableKindsWithoutRegardToCase()
    {
        QStringList names;
        for (int i = 0; i < m_form->FileList->count(); ++i)
            names << m_form->FileList->item(i)->text();
        // Sorted before the comparison, so the test checks which files are listed without fixing
        // their order.
        names.sort(Qt::CaseInsensitive);
        QCOMPARE(names, QStringList(
                            {"broken.db", "db3memo.dbf", "db4blk.dbf", "keyed.db", "types.db", "UPPER.DBF"}));
        // -1 means that no entry is selected: filling the list does not open a table by itself.
        QCOMPARE(m_form->FileList->ItemIndex(), -1);
    }

    void choosingATableFillsTheGridAndTheIndexChooser()
    {
        Choose("keyed.db");
        QCOMPARE(m_form->LTable->text(), SourceDir() + "/keyed.db");
        QCOMPARE(m_form->LDBName->text(), QString("KEYED.DB"));
        // Cell takes the column first, then the row, so (1, 1) is the name of the first field and
        // (2, 1) its type.
        QCOMPARE(Grid().Cell(1, 1), std::string("Nr"));
        QCOMPARE(Grid().Cell(2, 1), std::string("I"));
        QCOMPARE(Grid().Cell(1, 2), std::string("Name"));
        QCOMPARE(Grid().Cell(2, 2), std::string("A"));
        QCOMPARE(Grid().Cell(3, 2), std::string("30"));
        // The table has two fields, so the first row after them must be empty.
        QVERIFY(Grid().Cell(1, 3).empty());
        // The model index takes row, then column, the other way round from Cell. Its row 1 is grid
        // row 2, hence "Name".
        QCOMPARE(m_form->FieldList->model()->data(m_form->FieldList->model()->index(1, 1)).toString(),
                 QString("Name"));
        // The index "Name" carries a field's name and is not offered; the primary index has no name.
        QCOMPARE(m_form->IndexCombo->count(), 1);
        QCOMPARE(m_form->IndexCombo->currentText(), QString("byname"));
        QVERIFY(m_form->IndexCombo->isEnabled());
        // Showing the first index is not enough: it must also be the one set on the table, because
        // it decides the order in which records are exported.
        QCOMPARE(m_form->TExport.IndexName(), std::string("byname"));
        QVERIFY(m_form->TExport.Active());
        QVERIFY(m_form->BtnStartExport->isEnabled());
        QVERIFY(m_form->BtnRangeSel->isEnabled());

        // A dBASE table: the indexes named like a field (NAME, ID) are left out, the others keep their order.
        Choose("db4blk.dbf");
        QStringList offered;
        for (int i = 0; i < m_form->IndexCombo->count(); ++i)
            offered << m_form->IndexCombo->itemText(i);
        QCOMPARE(offered, QStringList({"NAMECITY", "CITYDESC", "NAME3", "ONLYBONN"}));
        QCOMPARE(m_form->IndexCombo->currentText(), QString("NAMECITY"));

        // A table with more fields than 19 body rows would grow; one with 17 keeps 20 rows, the rest empty.
        Choose("types.db");
        QCOMPARE(Grid().RowCount(), 20);
        QCOMPARE(Grid().Cell(1, 17), std::string("Roh"));
        QVERIFY(Grid().Cell(1, 18).empty());
        // Without an index on offer there is nothing to select a range by, so the chooser and the
        // range button are off while the export itself stays possible.
        QCOMPARE(m_form->IndexCombo->count(), 0);
        QVERIFY(!m_form->IndexCombo->isEnabled());
        QVERIFY(m_form->BtnStartExport->isEnabled());
        QVERIFY(!m_form->BtnRangeSel->isEnabled());
        QVERIFY(Messages().isEmpty());
    }

    void aTableThatCannotBeOpenedIsPassedOverSilently()
    {
        // A good table comes first so that the buttons are on before the broken one is chosen.
        // From the start-up state they would be off anyway, and the check on them below would have
        // nothing to show.
        Choose("keyed.db");
        QVERIFY(m_form->BtnStartExport->isEnabled());
        Choose("broken.db");
        QVERIFY(Messages().isEmpty());
        // The label follows the selected entry even though the table behind it did not open.
        QCOMPARE(m_form->LDBName->text(), QString("BROKEN.DB"));
        QVERIFY(Grid().Cell(1, 1).empty());
        QVERIFY(!m_form->IndexCombo->isEnabled());
        QCOMPARE(m_form->IndexCombo->count(), 0);
        QVERIFY(!m_form->TExport.Active());
        // The buttons keep the state the last good table gave them; the export then fails on its own.
        QVERIFY(m_form->BtnStartExport->isEnabled());
        m_form->EditDestination->setText(OutDir() + "/closed.txt");
        m_form->BtnStartExport->click();
        const QList<ShownMessage> shown = Messages();
        QCOMPARE(shown.size(), 1);
        QCOMPARE(shown[0].text, QString(exporting::kExportErrors));
        // The destination is created before the run finds that it has no open table, so an empty
        // file is left behind.
        QVERIFY(QFile::exists(OutDir() + "/closed.txt"));
        QCOMPARE(QFileInfo(OutDir() + "/closed.txt").size(), 0);
        QVERIFY(m_form->isEnabled());
    }

    void aDirectoryChangeClearsTheGridButKeepsTheIndexNames()
    {
        Choose("keyed.db");
        m_form->DirList->SetDirectory(SourceDir() + "/sub");
        QVERIFY(Grid().Cell(1, 1).empty());
        QVERIFY(!m_form->BtnStartExport->isEnabled());
        QVERIFY(!m_form->BtnRangeSel->isEnabled());
        QVERIFY(!m_form->TExport.Active());
        // Only the text of the chooser survives the change of folder. The table is closed and both
        // buttons are off, so the name cannot be used until another table is chosen.
        QCOMPARE(m_form->IndexCombo->currentText(), QString("byname"));
        QCOMPARE(m_form->LDBName->text(), QString("SUB"));
        QCOMPARE(m_form->FileList->count(), 0);
    }

    void theLinesLayoutDisablesTheColumnsControlsAndKeepsTheirValues()
    {
        // Both values differ from those at start-up, where the separator is ";". A change of
        // layout that put the defaults back would therefore be noticed.
        m_form->CheckFieldnames->setChecked(true);
        m_form->SeparatorCombo->setEditText(",");
        m_form->RadioLines->click();
        QVERIFY(!m_form->SeparatorCombo->isEnabled());
        QVERIFY(!m_form->CheckFieldnames->isEnabled());
        m_form->RadioColumns->click();
        QVERIFY(m_form->SeparatorCombo->isEnabled());
        QVERIFY(m_form->CheckFieldnames->isEnabled());
        QVERIFY(m_form->CheckFieldnames->isChecked());
        QCOMPARE(m_form->SeparatorCombo->currentText(), QString(","));
    }

    void destinationFollowsTheDestinationLists()
    {
        // This text is there to be replaced: changing the destination folder overwrites what was
        // typed with the path of the folder.
        m_form->EditDestination->setText("typed.txt");
        QFile out(OutDir() + "/result.TXT");
        QVERIFY(out.open(QIODevice::WriteOnly));
        out.close();
        // The file must exist before this call, which reads the folder. Its name fits the mask
        // "*.TXT" set at start-up, so it is the one entry counted below.
        m_form->ExportDirList->SetDirectory(OutDir());
        QCOMPARE(m_form->EditDestination->text(), OutDir());
        QCOMPARE(m_form->ExportFileList->count(), 1);
        // The destination list is on the second page, and an entry can be clicked only while its
        // page is in front.
        m_form->TabbedNotebook1->setCurrentIndex(1);
        QVERIFY(test::ClickEntry(m_form->ExportFileList, "result.TXT"));
        QCOMPARE(m_form->EditDestination->text(), OutDir() + "/result.TXT");
    }

    void everyWayOfChoosingATableOpensItOnce_data()
    {
        QTest::addColumn<QString>("folder");
        QTest::addColumn<QString>("how");
        QTest::addColumn<QString>("chosen");
        // "how" is a list of steps separated by commas, and "changes" is the number of Changed
        // signals that all of them together must give.
        QTest::addColumn<int>("changes");
        // A table alone in its folder: there is no other entry to move to and back from.
        QTest::newRow("alone, click") << "single"
                                      << "click keyed.db"
                                      << "keyed.db" << 1;
        QTest::newRow("alone, Space") << "single"
                                      << "Space"
                                      << "keyed.db" << 1;
        QTest::newRow("alone, Return") << "single"
                                       << "Return"
                                       << "keyed.db" << 1;
        QTest::newRow("alone, Down") << "single"
                                     << "Down"
                                     << "keyed.db" << 1;
        // A click or Enter on the selected entry chooses it again.
        QTest::newRow("alone, click twice") << "single"
                                            << "click keyed.db,click keyed.db"
                                            << "keyed.db" << 2;
        // With nothing selected the first Down chooses the first entry, the next one the second.
        QTest::newRow("first Down") << "tables"
                                    << "Down"
                                    << "broken.db" << 1;
        QTest::newRow("second Down") << "tables"
                                     << "Down,Down"
                                     << "db3memo.dbf" << 2;
        // The click makes db4blk.dbf the current entry, and Down goes on from there to keyed.db,
        // the next in the list. That makes two choices and two signals.
        QTest::newRow("click, then Down") << "tables"
                                          << "click db4blk.dbf,Down"
                                          << "keyed.db" << 2;
        // With nothing selected, Space chooses the first entry. Return then chooses the same entry
        // again, which counts as a second change.
        QTest::newRow("Space, then Return") << "tables"
                                            << "Space,Return"
                                            << "broken.db" << 2;
    }

    void everyWayOfChoosingATableOpensItOnce()
    {
        QFETCH(QString, folder);
        QFETCH(QString, how);
        QFETCH(QString, chosen);
        QFETCH(int, changes);
        const QString single = m_dir->filePath("single");
        QVERIFY(QDir().mkpath(single));
        // QFile::copy does not overwrite an existing file, so this relies on init giving every
        // data row a new folder. The table is copied without its index files and still has to
        // open.
        QVERIFY(QFile::copy(Fixture("paradox/keyed.db"), single + "/keyed.db"));
        m_form->DirList->SetDirectory(folder == "single" ? single : SourceDir());
        QCOMPARE(m_form->FileList->ItemIndex(), -1);

        // The spy is created after the change of folder, so it counts only the signals that the
        // steps cause.
        QSignalSpy spy(m_form->FileList, &app::FileListBox::Changed);
        bool focused = false;
        for (const QString& step : how.split(',')) {
            if (step.startsWith("click ")) {
                // mid(6) cuts off "click " with its blank, so "click keyed.db" gives "keyed.db".
                QVERIFY(test::ClickEntry(m_form->FileList, step.mid(6)));
                continue;
            }
            // Keys need the focus, but clicks do not. The focus is set once, just before the first
            // key, so later keys carry on from the entry reached so far.
            if (!focused) {
                FocusByTab(m_form->FileList);
                focused = true;
            }
            // A step that is neither a click nor one of the two named keys is sent as Down.
            const Qt::Key key = step == "Space"    ? Qt::Key_Space
                                : step == "Return" ? Qt::Key_Return
                                                   : Qt::Key_Down;
            QTest::keyClick(m_form->FileList, key);
        }
        QCOMPARE(spy.count(), changes);
        QCOMPARE(m_form->FileList->SelectedName(), chosen);
        QCOMPARE(m_form->LDBName->text(), chosen.toUpper());
        // broken.db can be selected and named in the label like the others, but it never becomes
        // an open table.
        const bool table = chosen != "broken.db";
        QCOMPARE(m_form->TExport.Active(), table);
        if (table)
            QVERIFY(!Grid().Cell(exporting::GridColumn::Fieldname, 1).empty());
        QVERIFY(Messages().isEmpty());
    }

    void closingTheWindowDuringARunIsRefusedUntilTheRunIsOver()
    {
        // Enough records for the parallel writers, in a folder of their own.
        const test::LongChain chain = test::MakeLongChain(600);
        const QString folder = m_dir->filePath("long");
        QVERIFY(QDir().mkpath(folder));
        test::WriteFileBytes((folder + "/LONG.DB").toStdString(), chain.bytes);
        m_form->DirList->SetDirectory(folder);
        Choose("LONG.DB");
        QVERIFY(m_form->TExport.Active());
        const int records = m_form->TExport.RecordCount();
        // The run must be long enough for what is tested: more than 3 * 4096 = 12288 records. If
        // the generated table ever got smaller, this check would fail here instead of letting a
        // short run pass.
        QVERIFY(records > 3 * 4096);
        MarkRows({"Nr", "Name"});
        const QString destination = OutDir() + "/long.txt";
        m_form->EditDestination->setText(destination);

        // The window system asks the window to close at every turn of the event loop the run allows.
        int attempts = 0;
        bool refusedWhileRunning = true;
        QTimer closer;
        // An interval of zero makes the timer fire each time the event loop gets a turn, so every
        // turn granted by the run brings an attempt to close.
        closer.setInterval(0);
        connect(&closer, &QTimer::timeout, this, [&] {
            ++attempts;
            // Closing the QWindow sends the close event by the route a window system uses. The
            // handle exists because init has shown the form.
            m_form->windowHandle()->close();
            // Once false, the flag stays false, so a single attempt that hid the window or closed
            // the table fails the test, even if later ones are refused.
            refusedWhileRunning = refusedWhileRunning && m_form->isVisible() && m_form->TExport.Active();
        });
        closer.start();
        // The click returns only when the run is over, so the attempts all fall inside this call
        // and the timer can be stopped right after it.
        m_form->BtnStartExport->click();
        closer.stop();

        // Without a single attempt the flag would still hold its initial true and prove nothing.
        QVERIFY(attempts > 0);
        QVERIFY(refusedWhileRunning);
        QVERIFY(Messages().isEmpty());
        QVERIFY(m_form->isVisible());
        QVERIFY(m_form->isEnabled());
        QVERIFY(m_form->TExport.Active());
        // Nothing of the close happened: the settings are written only when the window does close.
        QVERIFY(!QFile::exists(m_dir->filePath("config/Tabwell.INI")));
        const QList<QByteArray> lines = ReadAll(destination).split('\n');
        // No line break follows the last record, so the split leaves no empty piece at the end:
        // two records written as "1;a\r\n2;b" give two pieces.
        QCOMPARE(lines.size(), records);
        QVERIFY(lines.first().startsWith("1;"));
        // Together with the count, the first and last number show that records written in parallel
        // still begin and end in table order.
        QVERIFY(lines.last().startsWith(QByteArray::number(records) + ";"));

        // Once the run is over the window closes as always.
        m_form->windowHandle()->close();
        QVERIFY(!m_form->isVisible());
        QVERIFY(!m_form->TExport.Active());
        QVERIFY(QFile::exists(m_dir->filePath("config/Tabwell.INI")));
    }

    void aFullDiskIsNamedInTheErrorBox()
    {
        // This Linux device can be opened for writing, but every write fails with ENOSPC, which
        // gives a full disk without filling one.
        if (!QFile::exists("/dev/full"))
            QSKIP("no /dev/full");
        Choose("keyed.db");
        MarkRows({"Nr", "Name"});
        m_form->EditDestination->setText("/dev/full");
        m_form->BtnStartExport->click();
        const QList<ShownMessage> shown = Messages();
        QCOMPARE(shown.size(), 1);
        QCOMPARE(shown[0].kind, ShownMessage::Kind::Error);
        // The box joins the general text, a line break, the message naming the path, and the
        // reason from the system. strerror returns its text in the encoding of the locale, hence
        // fromLocal8Bit.
        QCOMPARE(shown[0].text, QString(exporting::kExportErrors) + "\n" +
                                    QString::fromStdString(platform::messages::CannotWriteTo("/dev/full")) +
                                    ": " + QString::fromLocal8Bit(std::strerror(ENOSPC)));
        QVERIFY(m_form->isEnabled());
    }

    void aTableThatFailsToOpenTakesTheRangeWithIt_data()
    {
        QTest::addColumn<QString>("failing");
        QTest::newRow("damaged") << "broken.db";
        QTest::newRow("gone since the list was read") << "types.db";
    }

    void aTableThatFailsToOpenTakesTheRangeWithIt()
    {
        QFETCH(QString, failing);
        Choose("keyed.db");
        SelectRange("Satz 150");
        // The range has to be in force first, otherwise the empty fields checked after the failed
        // opening would show nothing.
        QVERIFY(m_form->RangeActive());
        QCOMPARE(m_form->LRangeActive->text(), QString("Range active"));
        QCOMPARE(m_form->EditVon1->text(), QString("Satz 150"));
        // The file goes after the list was read, so its entry is still there to click and the
        // failure comes only when the table is opened.
        if (failing == "types.db")
            QVERIFY(QFile::remove(SourceDir() + "/types.db"));

        Choose(failing);
        QVERIFY(!m_form->TExport.Active());
        QVERIFY(!m_form->RangeActive());
        QVERIFY(m_form->LRangeActive->text().isEmpty());
        for (QLineEdit* edit : {m_form->EditVon1, m_form->EditVon2, m_form->EditBis1, m_form->EditBis2})
            QVERIFY(edit->text().isEmpty());
        QVERIFY(Messages().isEmpty());
    }

    void startExportWritesTheFileAndEnablesTheWindowAgain()
    {
        Choose("keyed.db");
        MarkRows({"Nr", "Name"});
        m_form->CheckFieldnames->setChecked(true);
        const QString destination = OutDir() + "/keyed.txt";
        m_form->EditDestination->setText(destination);
        m_form->BtnStartExport->click();

        QVERIFY(Messages().isEmpty());
        QVERIFY(m_form->isEnabled());
        QVERIFY(!m_status->isVisible());
        const QByteArray bytes = ReadAll(destination);
        const QList<QByteArray> lines = bytes.split('\n');
        // One line of field names and 200 records.
        QCOMPARE(lines.size(), 201);
        // The lines end in CR LF and are split at the LF, so each piece except the last keeps its
        // CR.
        QCOMPARE(lines[0], QByteArray("Nr;Name\r"));
        QVERIFY(!bytes.endsWith("\r\n"));
        // The order is that of the chosen index "byname": names descending.
        QCOMPARE(lines[1], QByteArray("990;Satz 990\r"));
        // The status window is closed but keeps its last values: 200 of 200 records, so the gauge
        // stands at 100.
        QCOMPARE(m_status->LInfo1->text(), QString("200"));
        QCOMPARE(m_status->LInfo2->text(), QString("200"));
        QCOMPARE(m_status->Gauge1->value(), 100);

        // The command line gives the same bytes for the same choices.
        const QString cli = QCoreApplication::applicationDirPath() + "/../src/tabwell-export";
        // A skip here leaves out only the comparison with the command line; the checks on the
        // window's own export have already run.
        if (!QFile::exists(cli))
            QSKIP("tabwell-export is not built beside the tests");
        const QString cliOut = OutDir() + "/cli.txt";
        QProcess process;
        // No option asks for the field names, yet the expected bytes begin with "Nr;Name", so the
        // command line must write that line unasked.
        process.start(cli, {SourceDir() + "/keyed.db", "--fields", "Nr,Name", "--separator", ";", "--index",
                            "byname", "-o", cliOut});
        QVERIFY(process.waitForFinished(30000));
        QCOMPARE(process.exitCode(), 0);
        QCOMPARE(ReadAll(cliOut), bytes);
    }

    void aDestinationThatCannotBeCreatedSaysSo()
    {
        Choose("keyed.db");
        MarkRows({"Name"});
        // Neither "missing" nor "folder" exists, and the export must report this and not create
        // them.
        const QString destination = OutDir() + "/missing/folder/out.txt";
        m_form->EditDestination->setText(destination);
        m_form->BtnStartExport->click();
        const QList<ShownMessage> shown = Messages();
        QCOMPARE(shown.size(), 1);
        QCOMPARE(shown[0].kind, ShownMessage::Kind::Error);
        QCOMPARE(shown[0].text, QString(exporting::kCanNotOpen) + destination);
        QVERIFY(m_form->isEnabled());
        QVERIFY(!m_status->isVisible());
    }

    void aDestinationThatIsAFileOfTheTableIsRefusedAndTheTableKept_data()
    {
        QTest::addColumn<QString>("table");
        QTest::addColumn<QString>("destination");
        QTest::addColumn<bool>("tableItself");
        QTest::newRow("the table") << "keyed.db"
                                   << "keyed.db" << true;
        QTest::newRow("its blob file") << "types.db"
                                       << "types.mb" << false;
        QTest::newRow("its index file") << "keyed.db"
                                        << "keyed.XG0" << false;
        QTest::newRow("a memo file") << "db4blk.dbf"
                                     << "db4blk.dbt" << false;
    }

    void aDestinationThatIsAFileOfTheTableIsRefusedAndTheTableKept()
    {
        QFETCH(QString, table);
        QFETCH(QString, destination);
        QFETCH(bool, tableItself);
        Choose(table);
        QVERIFY(m_form->TExport.Active());
        // The name is taken from the grid, so the same step marks a field in each of the tables in
        // the data rows.
        MarkRows({QString::fromStdString(Grid().Cell(exporting::GridColumn::Fieldname, 1))});
        const QString path = SourceDir() + "/" + destination;
        // Kept for the comparison after the refusal: the file must not have been emptied or
        // changed before the check on the destination took effect.
        const QByteArray before = ReadAll(path);
        m_form->TabbedNotebook1->setCurrentIndex(1);
        // With the old text selected, the typed path replaces it instead of being inserted into
        // it. The Export page was brought to the front first so that the keys and the click reach
        // visible controls.
        m_form->EditDestination->selectAll();
        QTest::keyClicks(m_form->EditDestination, path);
        QCOMPARE(m_form->EditDestination->text(), path);
        QTest::mouseClick(m_form->BtnStartExport, Qt::LeftButton);

        const QList<ShownMessage> shown = Messages();
        QCOMPARE(shown.size(), 1);
        QCOMPARE(shown[0].kind, ShownMessage::Kind::Error);
        const std::string expected = exporting::DestinationRefusedMessage(
            path.toStdString(), path.toStdString(),
            tableItself ? exporting::KeptFile::Table : exporting::KeptFile::TableFile);
        QCOMPARE(shown[0].text, QString::fromStdString(expected));
        QCOMPARE(ReadAll(path), before);
        QVERIFY(m_form->isEnabled());
        QVERIFY(!m_status->isVisible());
        // The table is still open and readable, and a run to another file goes through.
        m_form->TExport.First();
        QVERIFY(!m_form->TExport.Eof());
        m_form->EditDestination->setText(OutDir() + "/fine.txt");
        QTest::mouseClick(m_form->BtnStartExport, Qt::LeftButton);
        QVERIFY(Messages().isEmpty());
        QVERIFY(!ReadAll(OutDir() + "/fine.txt").isEmpty());
    }

    void cancelStopsTheRunAtTheNextRecord()
    {
        Choose("keyed.db");
        MarkRows({"Nr", "Name"});
        m_form->CheckFieldnames->setChecked(true);
        const QString destination = OutDir() + "/canceled.txt";
        m_form->EditDestination->setText(destination);
        // The click waits in the event queue; the run lets the loop run at its first record.
        bool disabledDuringRun = false;
        // The timer is set before the run because the click below does not return until the run
        // has ended. Its lambda fires in the first turn of the event loop that the run grants.
        QTimer::singleShot(0, m_status, [&] {
            // Recorded now and checked after the run, since by then the form is enabled and the
            // status window hidden again.
            disabledDuringRun = !m_form->isEnabled() && m_status->isVisible();
            m_status->BtnCancel->click();
        });
        m_form->BtnStartExport->click();

        QVERIFY(disabledDuringRun);
        const QList<ShownMessage> shown = Messages();
        QCOMPARE(shown.size(), 1);
        QCOMPARE(shown[0].kind, ShownMessage::Kind::Information);
        QCOMPARE(shown[0].text, QString("Export canceled. Destination File is not complete."));
        QVERIFY(m_status->Canceled());
        // The run stops before the first record is written. No line break follows the field names,
        // because a break is written ahead of the next line and not after the current one.
        QCOMPARE(ReadAll(destination), QByteArray("Nr;Name"));
        QVERIFY(m_form->isEnabled());
        QVERIFY(!m_status->isVisible());
    }

    void aRecordTestErrorShowsBothBoxes()
    {
        Choose("keyed.db");
        MarkRows({"Name"});
        // An integer row with a From text that is no number.
        Grid().SetCell(exporting::GridColumn::From, 1, "abc");
        m_form->EditDestination->setText(OutDir() + "/bad.txt");
        m_form->BtnStartExport->click();
        const QList<ShownMessage> shown = Messages();
        // The first box names the field that could not be tested, the second reports that the
        // export had errors.
        QCOMPARE(shown.size(), 2);
        QVERIFY2(shown[0].text.startsWith("Field Nr: "), qPrintable(shown[0].text));
        QCOMPARE(shown[1].text, QString(exporting::kExportErrors));
        QVERIFY(m_form->isEnabled());
    }

    void aRangeOnTheTableComesOffWithCancelRangeAndAfterARun()
    {
        Choose("keyed.db");
        MarkRows({"Nr"});
        m_form->EditDestination->setText(OutDir() + "/range.txt");
        // The index "byname" runs downwards, so the range starts at "Satz 150" and ends at "Satz
        // 100"; the larger name has to come first.
        const filter::ExportRange range{true, "Satz 150", "", "Satz 100", ""};

        // The range is put on the table directly, past the dialog, so the form's own fields hold
        // none. The button must still take it off the table.
        filter::ApplyExportRange(m_form->TExport, range);
        QVERIFY(m_form->TExport.RangeActive());
        m_form->BtnRangeCancel->click();
        QVERIFY(!m_form->TExport.RangeActive());
        QVERIFY(m_form->EditVon1->text().isEmpty());
        QVERIFY(!m_form->RangeActive());

        // The closing steps of a run take whatever range the table carries off again.
        filter::ApplyExportRange(m_form->TExport, range);
        m_form->BtnStartExport->click();
        QVERIFY(Messages().isEmpty());
        QVERIFY(!ReadAll(OutDir() + "/range.txt").isEmpty());
        QVERIFY(m_form->TExport.Active());
        QVERIFY(!m_form->TExport.RangeActive());
    }

    void selectRangeConfirmedLimitsTheExportToTheRangeInIndexOrder()
    {
        Choose("keyed.db");
        MarkRows({"Name"});
        // The whole table in the order of "byname" first, as the reference for the ranged run.
        const QString all = OutDir() + "/all.txt";
        m_form->EditDestination->setText(all);
        m_form->BtnStartExport->click();
        const QList<QByteArray> allLines = ReadAll(all).split('\n');

        int dialogs = 0;
        filter::TFFilterDlg::SetModalRunner([&](filter::TFFilterDlg& dlg) {
            ++dialogs;
            // From is the larger name, because the records follow "byname" downwards.
            dlg.Von1->setText("Satz 150");
            dlg.Bis1->setText("Satz 100");
            dlg.OKBtnClick();
            return dlg.result();
        });
        m_form->BtnRangeSel->click();
        filter::TFFilterDlg::SetModalRunner({});
        Messages();

        // Makes sure that the button opened the dialog exactly once, so the values below did come
        // through it.
        QCOMPARE(dialogs, 1);
        QCOMPARE(m_form->EditVon1->text(), QString("Satz 150"));
        QCOMPARE(m_form->EditBis1->text(), QString("Satz 100"));
        QVERIFY(m_form->RangeActive());
        QCOMPARE(m_form->IndexCombo->currentText(), QString("byname"));
        // Only the export sees the range: the table shows every record again.
        QVERIFY(!m_form->TExport.RangeActive());
        QCOMPARE(m_form->TExport.RecordCount(), 200);

        const QString ranged = OutDir() + "/ranged.txt";
        m_form->EditDestination->setText(ranged);
        m_form->BtnStartExport->click();
        QVERIFY(Messages().isEmpty());
        // Only the field Name is exported, so a whole line is the name and its CR. indexOf
        // compares complete lines and gives -1 when there is none.
        const int first = allLines.indexOf(QByteArray("Satz 150\r"));
        const int last = allLines.indexOf(QByteArray("Satz 100\r"));
        QVERIFY(first >= 0 && last > first);
        // Both ends belong to the range, hence the + 1: with first 5 and last 8, four lines are
        // taken.
        QByteArray expected = allLines.mid(first, last - first + 1).join('\n');
        expected.chop(1); // the last line's CR belongs to the line break that follows it in the full file
        QCOMPARE(ReadAll(ranged), expected);
        QVERIFY(!m_form->TExport.RangeActive());
    }

    void selectRangeLeftWithCancelChangesNothing()
    {
        Choose("keyed.db");
        filter::TFFilterDlg::SetModalRunner([](filter::TFFilterDlg& dlg) {
            dlg.Von1->setText("Satz 150");
            // The text is entered but the dialog is left as rejected, so nothing of it may reach
            // the form. The cast gives the lambda the int that the runner returns.
            return static_cast<int>(QDialog::Rejected);
        });
        m_form->BtnRangeSel->click();
        filter::TFFilterDlg::SetModalRunner({});
        Messages();
        QVERIFY(m_form->EditVon1->text().isEmpty());
        QVERIFY(!m_form->RangeActive());
    }

    void theAboutBoxShowsItsTextAndClosesWithOk()
    {
        QCOMPARE(m_info->windowTitle(), QString("Info"));
        QCOMPARE(m_info->Memo1->toPlainText(),
                 QString("\nTabwell\n\n\nThe export utility for paradox and dbase tables."));
        QCOMPARE(m_info->Button1->text(), QString("&OK"));
        // Queued before the box opens, because trigger() returns only once the box is closed. The
        // key sent is Escape, which a QDialog normally takes as a rejection; the result below must
        // nevertheless be Accepted.
        QTimer::singleShot(0, m_info, [this] { QTest::keyClick(m_info, Qt::Key_Escape); });
        m_form->Info1->trigger();
        QCOMPARE(m_info->result(), int(QDialog::Accepted));
        QVERIFY(!m_info->isVisible());
    }

    void screenshots()
    {
        Choose("keyed.db");
        MarkRows({"Name"});
        const QString folder = QCoreApplication::applicationDirPath();
        QVERIFY(m_form->grab().save(folder + "/MainForm-Source.png"));
        m_form->TabbedNotebook1->setCurrentIndex(1);
        QVERIFY(m_form->grab().save(folder + "/MainForm-Export.png"));
        // No run takes place for the picture. The values are set by hand to agree with each other:
        // 120 of 200 records is 60 percent.
        m_status->LInfo1->setText("120");
        m_status->LInfo2->setText("200");
        m_status->Gauge1->setValue(60);
        // grab() renders a widget even when it is hidden, so the status and info windows need not
        // be opened.
        QVERIFY(m_status->grab().save(folder + "/FStatus.png"));
        QVERIFY(m_info->grab().save(folder + "/FInfo.png"));
    }
};

// Supplies main with the application object that the widgets need. The moc file included after it
// is required because the Q_OBJECT class is declared in this source file; through its meta-object
// QTest finds the private slots and runs them as tests.
QTEST_MAIN(MainFormTest)
#include "MainFormTest.moc"
