// The Migration choice of the main window's format group, driven with real mouse and key events, offscreen.

#include "app/ui/FileListBox.h"
#include "app/ui/ListClicks.h"
#include "app/ui/StartedWindows.h"
#include "app/ui/TFFileSelect.h"
#include "app/ui/TFInfo.h"
#include "app/ui/TMainForm.h"
#include "export/ExportRun.h"
#include "export/ui/FieldListGrid.h"
#include "export/ui/TFStatus.h"
#include "platform/ui/QtMessageService.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDir>
#include <QFile>
#include <QLineEdit>
#include <QProcess>
#include <QPushButton>
#include <QRadioButton>
#include <QStyle>
#include <QStyleOptionButton>
#include <QTabBar>
#include <QTabWidget>
#include <QTemporaryDir>
#include <QTest>

#include <memory>

using namespace tabwell;
using platform::QtMessageService;
using platform::ShownMessage;

namespace {

// A file that cannot be opened reads as empty, so a missing export fails the content checks that
// follow instead of stopping the run.
QByteArray ReadAll(const QString& path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return {};
    return file.readAll();
}

void Click(QWidget* widget)
{
    QTest::mouseClick(widget, Qt::LeftButton, {}, widget->rect().center());
}

// A radio button reacts to its indicator and its text, which sit at its left, not across its whole width.
void Click(QRadioButton* button)
{
    QStyleOptionButton option;
    // The style works out the indicator's place from the rectangle and state in the option, so the
    // option has to be filled from the button first.
    option.initFrom(button);
    const QRect indicator = button->style()->subElementRect(QStyle::SE_RadioButtonIndicator, &option, button);
    QTest::mouseClick(button, Qt::LeftButton, {}, indicator.center());
}

} // namespace

// Qt Test runs init before each test slot and cleanup after it, so every test gets its own folder
// and its own started windows, and no choice made on the form carries over to the next test.
class MigrationFormTest : public QObject, protected test::StartedWindows
{
    Q_OBJECT

private:
    exporting::FieldGrid& Grid() const { return m_form->FieldList->Grid(); }

    void MarkRows(const QStringList& names)
    {
        // Rows are visited in grid order from row 1, whatever the order of the names. A name that
        // the grid does not hold is passed over without an error.
        for (int r = 1; r < Grid().RowCount(); ++r) {
            if (!names.contains(QString::fromStdString(Grid().Cell(exporting::GridColumn::Fieldname, r))))
                continue;
            m_form->FieldList->SetCurrentCell(0, r);
            QTest::keyClick(m_form->FieldList, Qt::Key_Return);
        }
    }
    void ShowExportPage()
    {
        QTabBar* tabs = m_form->TabbedNotebook1->tabBar();
        QTest::mouseClick(tabs, Qt::LeftButton, {}, tabs->tabRect(1).center());
        // QCOMPARE returns only from this helper. On a mismatch the failure is recorded, but the
        // calling test goes on with its next line.
        QCOMPARE(m_form->TabbedNotebook1->currentIndex(), 1);
    }
    // Picks an entry of a closed combo box with the arrow keys, as a user with the keyboard does.
    void PickWithKeys(QComboBox* combo, int index)
    {
        combo->setFocus();
        // Home goes to the first entry, so the count of Down presses does not depend on what was
        // chosen before: for index 2 the keys are Home, Down, Down.
        QTest::keyClick(combo, Qt::Key_Home);
        for (int i = 0; i < index; ++i)
            QTest::keyClick(combo, Qt::Key_Down);
        QCOMPARE(combo->currentIndex(), index);
    }
    QList<ShownMessage> Messages() { return QtMessageService::Instance().TakeShown(); }

private slots:
    void initTestCase() { QtMessageService::Instance().SetAnswerInAdvance(true); }

    void init()
    {
        // The index files and the memo file have to lie beside their tables. The tests then find
        // the tables directly in SourceDir(), without the paradox or dbase folder.
        MakeFolder({"tables", "out"}, {"paradox/keyed.db", "paradox/keyed.X02", "paradox/keyed.XG0",
                                       "dbase/migrate.dbf", "dbase/migrate.dbt"});
        StartWindows(*m_dir, SourceDir());
        // Drops what was shown during the start, so that a test counts only its own messages.
        Messages();
    }

    void cleanup()
    {
        // Closing comes first, so that messages shown while closing are dropped as well.
        CloseWindows();
        Messages();
    }

    void theOptionsOpenWithTheFormatThatReadsThem()
    {
        ShowExportPage();
        for (QComboBox* combo :
             {m_form->MigrationFormatCombo, m_form->MigrationSeparatorCombo, m_form->MigrationEncodingCombo,
              m_form->MigrationBlobsCombo, m_form->SqlDialectCombo})
            QVERIFY(!combo->isEnabled());
        Click(m_form->RadioMigration);
        QVERIFY(m_form->RadioMigration->isChecked());
        QVERIFY(!m_form->RadioColumns->isChecked());
        QVERIFY(!m_form->SeparatorCombo->isEnabled());
        // CSV: separator, header line, encoding and blobs.
        QVERIFY(m_form->MigrationSeparatorCombo->isEnabled());
        QVERIFY(m_form->CheckFieldnames->isEnabled());
        QVERIFY(m_form->MigrationEncodingCombo->isEnabled());
        QVERIFY(m_form->MigrationBlobsCombo->isEnabled());
        QVERIFY(!m_form->SqlDialectCombo->isEnabled());
        PickWithKeys(m_form->MigrationFormatCombo, 1); // JSON Lines
        QVERIFY(!m_form->MigrationSeparatorCombo->isEnabled());
        QVERIFY(!m_form->CheckFieldnames->isEnabled());
        QVERIFY(!m_form->MigrationEncodingCombo->isEnabled());
        QVERIFY(m_form->MigrationBlobsCombo->isEnabled());
        PickWithKeys(m_form->MigrationFormatCombo, 2); // SQL
        QVERIFY(m_form->SqlDialectCombo->isEnabled());
        QVERIFY(m_form->MigrationEncodingCombo->isEnabled());
        QVERIFY(!m_form->MigrationBlobsCombo->isEnabled());
        Click(m_form->RadioColumns);
        QVERIFY(!m_form->RadioMigration->isChecked());
        QVERIFY(!m_form->SqlDialectCombo->isEnabled());
        QVERIFY(m_form->SeparatorCombo->isEnabled());
    }

    // The window's run gives the bytes of the command line for the same choices.
    void startExportWritesTheChosenFormat()
    {
        // The table has to be chosen before MarkRows, which looks for the names in the grid's
        // current rows.
        QVERIFY(test::ClickEntry(m_form->FileList, "keyed.db"));
        MarkRows({"Nr", "Name"});
        ShowExportPage();
        Click(m_form->RadioMigration);
        // The format has to be picked before the dialect, because the dialect box is disabled
        // until SQL is chosen.
        PickWithKeys(m_form->MigrationFormatCombo, 2);
        PickWithKeys(m_form->SqlDialectCombo, 1);
        const QString destination = OutDir() + "/keyed.sql";
        m_form->EditDestination->setText(destination);
        Click(m_form->BtnStartExport);
        QVERIFY(Messages().isEmpty());
        QVERIFY(m_form->isEnabled());
        // The file is read straight after the click, with no waiting, so the test relies on the
        // export being complete when the click returns.
        const QByteArray bytes = ReadAll(destination);
        QVERIFY(
            bytes.startsWith("BEGIN;\nCREATE TABLE \"keyed\" (\n  \"Nr\" integer,\n  \"Name\" varchar(30),\n"
                             "  PRIMARY KEY (\"Nr\")\n);\n"));
        QVERIFY(bytes.endsWith(");\nCOMMIT;\n"));

        const QString cli = QCoreApplication::applicationDirPath() + "/../src/tabwell-export";
        // The checks on the window's own output have already run by now, so a skip leaves out only
        // the comparison with the command line.
        if (!QFile::exists(cli))
            QSKIP("tabwell-export is not built beside the tests");
        QProcess process;
        // The index shown in the window is passed on, so that both runs use the same one. Dialect
        // entry 1 in the window corresponds to postgresql here.
        process.start(cli, {SourceDir() + "/keyed.db", "--fields", "Nr,Name", "--index",
                            m_form->IndexCombo->currentText(), "--format", "sql", "--sql-dialect",
                            "postgresql", "-o", OutDir() + "/cli.sql"});
        QVERIFY(process.waitForFinished(30000));
        QCOMPARE(process.exitCode(), 0);
        // The outputs are named keyed.sql and cli.sql, yet the bytes must match, so the table name
        // in the SQL has to come from keyed.db and not from the destination.
        QCOMPARE(ReadAll(OutDir() + "/cli.sql"), bytes);
    }

    void warningsAreShownInABoxAtTheEnd()
    {
        QVERIFY(test::ClickEntry(m_form->FileList, "migrate.dbf"));
        MarkRows({"NAME"});
        ShowExportPage();
        Click(m_form->RadioMigration);
        PickWithKeys(m_form->MigrationFormatCombo, 2);
        m_form->EditDestination->setText(OutDir() + "/migrate.sql");
        Click(m_form->BtnStartExport);
        const QList<ShownMessage> shown = Messages();
        // This check also guards the next line: with an empty list it returns before shown[0] is
        // reached.
        QCOMPARE(shown.size(), 1);
        QCOMPARE(shown[0].text,
                 QString("Export finished with warnings: 1 NUL characters dropped from SQL texts."));
        // The tab and the character 0x01 stay in the text as they are, and only the NUL is
        // dropped. The literal is split after \x01 because a hex escape takes in every hex digit
        // that follows, so the e of "end" would become part of it.
        QVERIFY(ReadAll(OutDir() + "/migrate.sql")
                    .contains("('tab\there\x01"
                              "end'),"));
    }

    void screenshot()
    {
        QVERIFY(test::ClickEntry(m_form->FileList, "keyed.db"));
        ShowExportPage();
        Click(m_form->RadioMigration);
        // The picture goes beside the test program and replaces the one from the last run. Only
        // the saving is checked, not what the picture shows.
        QVERIFY(m_form->grab().save(QCoreApplication::applicationDirPath() + "/MainForm-Migration.png"));
    }
};

QTEST_MAIN(MigrationFormTest)
#include "MigrationFormTest.moc"
