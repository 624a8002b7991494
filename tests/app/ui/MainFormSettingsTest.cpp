// The main window with its settings file and export sets, as the program builds it at start-up: every
// window created once, the settings in a temporary configuration directory, every box answered in advance.

#include "app/ExportSetJob.h"
#include "app/ui/AppWindows.h"
#include "app/ui/DirectoryListBox.h"
#include "app/ui/FileListBox.h"
#include "app/ui/FilterComboBox.h"
#include "app/ui/ListClicks.h"
#include "app/ui/TFFileSelect.h"
#include "app/ui/TMainForm.h"
#include "app/ui/UserDirectories.h"
#include "export/ExportRun.h"
#include "export/FieldGrid.h"
#include "export/ProgressSink.h"
#include "export/ui/FieldListGrid.h"
#include "platform/ui/QtMessageService.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QSignalSpy>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>

#include <functional>
#include <memory>

using namespace tabwell;
using exporting::GridColumn;
using platform::QtMessageService;
using platform::ShownMessage;

namespace {

// A file that cannot be opened gives the same empty result as an empty file. Two missing files
// would thus compare equal, so tests that compare two exports also check how the first one starts.
QByteArray ReadAll(const QString& path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return {};
    return file.readAll();
}

// An existing file is replaced. A failed or short write gives false, because write returns the
// number of bytes taken, or -1.
bool WriteAll(const QString& path, const QByteArray& bytes)
{
    QFile file(path);
    return file.open(QIODevice::WriteOnly) && file.write(bytes) == bytes.size();
}

// INI lines as the profile functions write a new file: CR LF after every line.
QByteArray IniText(const QStringList& lines)
{
    QByteArray text;
    for (const QString& line : lines)
        text += line.toUtf8() + "\r\n";
    return text;
}

} // namespace

// Runs the main window against settings files and export sets written or read as raw bytes. A test
// usually writes a file, calls Start, works the controls and then checks three things: the
// controls, the messages shown and the bytes on disk. Save and Open go through the modal file
// chooser, which WhenChooserShown answers from a timer. Exports made in the window are compared
// with CoreRunOf, which runs the same set without a window.
class MainFormSettingsTest : public QObject
{
    Q_OBJECT

private:
    // Declared before the windows and therefore destroyed after them, so the folder outlives the
    // windows that use its files.
    std::unique_ptr<QTemporaryDir> m_dir;
    std::unique_ptr<app::AppWindows> m_windows;
    // A test may point this elsewhere, but only before Create, which copies it into the start
    // options.
    QString m_configDir;

    QString Tables() const { return m_dir->filePath("tables"); }
    QString Out() const { return m_dir->filePath("out"); }
    QString Sets() const { return m_dir->filePath("sets"); }
    QString SettingsPath() const { return m_configDir + "/Tabwell.INI"; }
    // Valid only while m_windows is set. After a restart the form is a new object, so the tests
    // call this each time instead of keeping a reference.
    app::TMainForm& Form() const { return m_windows->MainForm(); }
    app::TFFileSelect& Chooser() const { return m_windows->FFileSelect(); }
    exporting::FieldGrid& Grid() const { return Form().FieldList->Grid(); }
    // Taking the messages also empties the list, so each call returns only what was shown since
    // the last one.
    QList<ShownMessage> Messages() { return QtMessageService::Instance().TakeShown(); }

    // Start-up as the program runs it: the four windows, then the main window shown.
    void Create()
    {
        // Both directories lie in the temporary folder, so the run does not touch the user's own
        // settings.
        app::StartOptions options;
        options.userDirs.configDir = m_configDir;
        options.userDirs.dataDir = m_dir->filePath("data");
        // The new windows are built before the assignment destroys old ones. A test that restarts
        // the program therefore resets m_windows first, so that the two sets never exist side by
        // side.
        m_windows = std::make_unique<app::AppWindows>(options);
    }
    // Separate from Create so that a test can attach a signal spy to the finished window before it
    // is shown.
    void Start()
    {
        Create();
        Form().show();
    }

    // Chooses a table with a click on its entry in the source file list.
    void Choose(const QString& fileName)
    {
        QVERIFY(test::ClickEntry(Form().FileList, fileName));
        QVERIFY(Form().TExport.Active());
    }

    // Once the chooser is up (it runs modally), does what the user does there.
    void WhenChooserShown(std::function<void(app::TFFileSelect&)> answer)
    {
        // The action that opens the chooser does not return until the chooser closes, so the
        // answer has to be arranged beforehand. The timer keeps firing inside the chooser's own
        // event loop and acts on the first tick that finds it visible.
        auto* poll = new QTimer(this);
        connect(poll, &QTimer::timeout, this, [this, poll, answer] {
            if (!Chooser().isVisible())
                return;
            // Stopped before the answer runs, since the answer may process events and another tick
            // would then give it twice. The timer is inside its own signal here, so it is deleted
            // later and not at once.
            poll->stop();
            poll->deleteLater();
            answer(Chooser());
            // A chooser the answer left open would block the test for good.
            if (Chooser().isVisible()) {
                qWarning("the chooser stayed open");
                Chooser().reject();
            }
        });
        poll->start(5);
    }

    void SaveAs(const QString& name)
    {
        // Must come before the trigger below, which blocks until the chooser has closed.
        WhenChooserShown([name](app::TFFileSelect& chooser) {
            chooser.Edit1->setText(name);
            chooser.BitBtn1->click();
        });
        Form().Save1->trigger();
    }

    void OpenSet(const QString& name)
    {
        WhenChooserShown([name](app::TFFileSelect& chooser) {
            // If the entry is missing, QVERIFY leaves only this lambda and the chooser stays open;
            // the timer's check after the answer then rejects it.
            QVERIFY(test::ClickEntry(chooser.FileList, name));
            QTest::mouseClick(chooser.BitBtn1, Qt::LeftButton);
        });
        Form().Open1->trigger();
    }

    void MarkRow(const std::string& fieldName)
    {
        // Row 0 holds the headings, so the search starts at 1. A name that is not found marks
        // nothing.
        for (int r = 1; r < Grid().RowCount(); ++r) {
            if (Grid().Cell(GridColumn::Fieldname, r) != fieldName)
                continue;
            Form().FieldList->SetCurrentCell(0, r);
            QTest::keyClick(Form().FieldList, Qt::Key_Return);
        }
    }

    // The core run of a set file, as tabwell-export runs it, into its own file.
    QByteArray CoreRunOf(const QString& setPath, const QString& output)
    {
        // Discards the progress reports, which no window is there to show.
        exporting::NullProgressSink sink;
        // The output path given here takes the place of the destination stored in the set, so the
        // file written by the window stays available for the comparison.
        const exporting::ExportResult result = app::RunExportSet(setPath.toStdString(), output.toStdString(),
                                                                 QtMessageService::Instance(), sink);
        // Only a warning, because this helper cannot end the test; the comparison of the bytes
        // decides.
        if (result.status != exporting::ExportStatus::Finished)
            qWarning("core run did not finish");
        return ReadAll(output);
    }

private slots:
    void initTestCase() { QtMessageService::Instance().SetAnswerInAdvance(true); }

    void init()
    {
        m_dir = std::make_unique<QTemporaryDir>();
        QVERIFY(m_dir->isValid());
        for (const char* folder : {"tables", "out", "sets", "config"})
            QVERIFY(QDir(m_dir->path()).mkdir(folder));
        m_configDir = m_dir->filePath("config");
        // The tables are copied, so nothing a test does can change the shared fixtures.
        const QString fixtures = QString(TABWELL_FIXTURES_DIR) + "/paradox/";
        for (const char* name : {"keyed.db", "keyed.X02", "keyed.XG0", "types.db", "types.mb"})
            QVERIFY(QFile::copy(fixtures + name, Tables() + "/" + name));
        Messages();
    }

    void cleanup()
    {
        // The windows go first because they may still have a table open in the folder that the
        // next line removes.
        m_windows.reset();
        m_dir.reset();
        Messages();
    }

    void startUpAppliesTheStoredSettingsAndOpensTheTable()
    {
        QVERIFY(
            WriteAll(SettingsPath(),
                     IniText({"[Settings]", "Sourcepath=" + Tables(), "FileName=" + Tables() + "/keyed.db",
                              "SaveDir=" + Sets(), "Columns=0", "Lines=1", "Separator=,|",
                              "ExportFileFilter=2", "ExportFileMask=*.TXT", "ExportDir=" + Out(),
                              "ExportFile=" + Out() + "/KEYED.TXT", "FieldNames=1"})));
        Create();
        // The stored selection is no choice of the user's: the table opens once, by the refresh after the
        // whole read.
        QSignalSpy changes(Form().FileList, &app::FileListBox::Changed);
        Form().show();

        QCOMPARE(changes.count(), 0);
        QVERIFY(Messages().isEmpty());
        // Settings name a table but no export set, so the title shows the default set name.
        QCOMPARE(Form().windowTitle(), QString("Tabwell NONAME.EXP"));
        QCOMPARE(Form().DirList->Directory(), Tables());
        QCOMPARE(Form().FileList->SelectedName(), QString("keyed.db"));
        QVERIFY(Form().TExport.Active());
        QCOMPARE(Form().LTable->text(), Tables() + "/keyed.db");
        QCOMPARE(Grid().Cell(GridColumn::Fieldname, 1), std::string("Nr"));
        // The settings hold no index key; this choice comes from opening the table.
        QCOMPARE(Form().IndexCombo->currentText(), QString("byname"));
        QVERIFY(Form().BtnStartExport->isEnabled());
        QCOMPARE(Chooser().DirList->Directory(), Sets());

        QVERIFY(!Form().RadioColumns->isChecked());
        QVERIFY(Form().RadioLines->isChecked());
        // Lines mode disables the separator box, yet the stored separator must still be in it.
        QVERIFY(!Form().SeparatorCombo->isEnabled());
        QCOMPARE(Form().SeparatorCombo->currentText(), QString(",|"));
        // The stored position shows the third entry while the stored mask stays on the list.
        QCOMPARE(Form().ExportFileFilter->currentIndex(), 2);
        QCOMPARE(Form().ExportFileList->Mask(), QString("*.TXT"));
        QCOMPARE(Form().ExportDirList->Directory(), Out());
        QCOMPARE(Form().EditDestination->text(), Out() + "/KEYED.TXT");
        QVERIFY(Form().CheckFieldnames->isChecked());
    }

    void startUpWithoutSettingsFileGivesTheDefaults()
    {
        Start();
        QVERIFY(Messages().isEmpty());
        QCOMPARE(Form().windowTitle(), QString("Tabwell NONAME.EXP"));
        // Without a stored path both directory lists fall back to the current directory of the
        // process.
        QCOMPARE(Form().DirList->Directory(), QDir::currentPath());
        QCOMPARE(Form().FileList->ItemIndex(), -1);
        QVERIFY(!Form().TExport.Active());
        QVERIFY(!Form().BtnStartExport->isEnabled());
        QVERIFY(Form().RadioColumns->isChecked());
        QVERIFY(!Form().RadioLines->isChecked());
        QVERIFY(Form().SeparatorCombo->isEnabled());
        QCOMPARE(Form().SeparatorCombo->currentText(), QString(";"));
        QCOMPARE(Form().ExportFileFilter->currentIndex(), 0);
        QCOMPARE(Form().ExportFileList->Mask(), QString("*.TXT"));
        QCOMPARE(Form().ExportDirList->Directory(), QDir::currentPath());
        QVERIFY(Form().EditDestination->text().isEmpty());
        QVERIFY(!Form().CheckFieldnames->isChecked());
        // Reading creates nothing; the file comes with the first write.
        QVERIFY(!QFile::exists(SettingsPath()));
    }

    // Each row names the key that gets a path that does not exist, and the message expected for
    // it. %1 is later filled with that path.
    void aRefusedStoredPathStopsTheReading_data()
    {
        QTest::addColumn<QString>("refusedKey");
        QTest::addColumn<QString>("message");
        QTest::newRow("source directory") << "Sourcepath"
                                          << "I/O-Fehler 3: %1.";
        QTest::newRow("table file") << "FileName"
                                    << "Ungültiger Dateiname - %1.";
        // The stored table is selected, but the refresh that opens it comes only after a whole read.
        QTest::newRow("chooser directory") << "SaveDir"
                                           << "I/O-Fehler 3: %1.";
        // Refused after the layout keys: those keep what they said.
        QTest::newRow("destination directory") << "ExportDir"
                                               << "I/O-Fehler 3: %1.";
    }

    void aRefusedStoredPathStopsTheReading()
    {
        QFETCH(QString, refusedKey);
        QFETCH(QString, message);
        const QString gone = m_dir->filePath("gone");
        // The order matters: the keys are read in this sequence, and a refused one stops all that
        // follow. With ExportDir refused, Columns, Lines and Separator have already been applied.
        QStringList lines = {"[Settings]",
                             "Sourcepath=" + Tables(),
                             "FileName=" + Tables() + "/keyed.db",
                             "SaveDir=" + Sets(),
                             "Columns=0",
                             "Lines=1",
                             "Separator=,",
                             "ExportDir=" + Out(),
                             "ExportFile=X.TXT",
                             "FieldNames=1"};
        // The lines are changed in place through the reference. The "=" makes only the whole key
        // match. FileName gets a file in the missing folder, the other keys the folder itself.
        for (QString& line : lines) {
            if (line.startsWith(refusedKey + "="))
                line = refusedKey + "=" + (refusedKey == "FileName" ? gone + "/keyed.db" : gone);
        }
        QVERIFY(WriteAll(SettingsPath(), IniText(lines)));
        Start();

        const QList<ShownMessage> shown = Messages();
        // Exactly one box: the reading ends at the first refusal and does not go on to report
        // later keys.
        QCOMPARE(shown.size(), 1);
        QCOMPARE(shown[0].kind, ShownMessage::Kind::ApplicationError);
        const QString refused = refusedKey == "FileName" ? gone + "/keyed.db" : gone;
        QCOMPARE(shown[0].text, message.arg(refused));
        // Whatever the refused key, the table is not opened and the grid stays empty.
        QVERIFY(!Form().TExport.Active());
        QVERIFY(Grid().Cell(GridColumn::Fieldname, 1).empty());
        // A table that stayed selected opens with a click on it.
        if (refusedKey == "SaveDir" || refusedKey == "ExportDir") {
            QCOMPARE(Form().FileList->SelectedName(), QString("keyed.db"));
            Choose("keyed.db");
        }
        // The file list must keep showing the folder of the directory list, also when the reading
        // stopped between the two.
        QCOMPARE(Form().FileList->Directory(), Form().DirList->Directory());
        // The keys after the refused one keep the values the reset and the window gave them.
        const bool layoutRead = refusedKey == "ExportDir";
        // Of the four refused keys only ExportDir comes after the layout. In the other three cases
        // Columns=0, Lines=1 and the comma are never read, so columns mode and the semicolon
        // remain.
        QCOMPARE(Form().RadioColumns->isChecked(), !layoutRead);
        QCOMPARE(Form().RadioLines->isChecked(), layoutRead);
        QCOMPARE(Form().SeparatorCombo->currentText(), QString(layoutRead ? "," : ";"));
        // ExportDir is either the refused key or one never reached, so this list stays at the
        // current directory in every row.
        QCOMPARE(Form().ExportDirList->Directory(), QDir::currentPath());
        QVERIFY(Form().EditDestination->text().isEmpty());
        QVERIFY(!Form().CheckFieldnames->isChecked());
    }

    void closingWritesTheSettingsInTheirOrder()
    {
        // A configuration directory that does not exist yet, and a file in it that does not either.
        m_configDir = m_dir->filePath("home/.config");
        Start();
        Form().DirList->SetDirectory(Tables());
        Choose("keyed.db");
        Chooser().DirList->SetDirectory(Sets());
        Form().SeparatorCombo->setEditText("<TAB>");
        Form().RadioLines->click();
        Form().ExportFileFilter->setCurrentIndex(1);
        // Set after the filter position, so that position 1 and the mask *.DAT are stored as two
        // independent values.
        Form().ExportFileList->SetMask("*.DAT");
        Form().ExportDirList->SetDirectory(Out());
        Form().EditDestination->setText(Out() + "/RESULT.DAT");
        Form().CheckFieldnames->setChecked(true);
        // The menu item closes the main window, and closing is what writes the settings.
        Form().Beenden1->trigger();

        QVERIFY(Messages().isEmpty());
        QVERIFY(!Form().isVisible());
        QVERIFY(!Form().TExport.Active());
        // Compares the whole file byte for byte, so a changed key order, a missing key or another
        // line ending fails as well.
        QCOMPARE(ReadAll(SettingsPath()),
                 IniText({"[Settings]", "Sourcepath=" + Tables(), "FileName=" + Tables() + "/keyed.db",
                          "SaveDir=" + Sets(), "Columns=0", "Lines=1", "Separator=<TAB>",
                          "ExportFileFilter=1", "ExportFileMask=*.DAT", "ExportDir=" + Out(),
                          "ExportFile=" + Out() + "/RESULT.DAT", "FieldNames=1"}));

        // The next start comes back with the same choices.
        m_windows.reset();
        Start();
        QVERIFY(Messages().isEmpty());
        QCOMPARE(Form().FileList->SelectedName(), QString("keyed.db"));
        QVERIFY(Form().TExport.Active());
        QVERIFY(Form().RadioLines->isChecked());
        QCOMPARE(Form().SeparatorCombo->currentText(), QString("<TAB>"));
        QCOMPARE(Form().ExportFileList->Mask(), QString("*.DAT"));
        QCOMPARE(Form().EditDestination->text(), Out() + "/RESULT.DAT");
        QCOMPARE(Chooser().DirList->Directory(), Sets());
    }

    void closingKeepsOtherContentOfTheSettingsFile()
    {
        // A comment, a foreign section and an unknown key stand for content that the program does
        // not write itself.
        QVERIFY(WriteAll(SettingsPath(),
                         "; written by hand\r\n[Window]\r\nLeft=10\r\n\r\n[Settings]\r\nColumns=1\r\n"
                         "Unknown=x\r\n"));
        Start();
        Form().close();
        const QByteArray bytes = ReadAll(SettingsPath());
        // Everything ahead of the program's own section must come back unchanged, blank line
        // included.
        QVERIFY(bytes.startsWith("; written by hand\r\n[Window]\r\nLeft=10\r\n\r\n[Settings]\r\n"));
        // Columns keeps its place and the unknown key still follows it directly. Keys that the
        // file lacked, such as FieldNames, are added.
        QVERIFY(bytes.contains("\r\nColumns=1\r\nUnknown=x\r\n"));
        QVERIFY(bytes.contains("\r\nFieldNames=0\r\n"));
    }

    void aSettingsFileThatCannotBeWrittenIsReportedAndTheWindowStillCloses()
    {
        // A file where the configuration directory should be: neither the directory nor the file can be made,
        // whoever runs the test.
        QVERIFY(WriteAll(m_dir->filePath("blocked"), "x"));
        m_configDir = m_dir->filePath("blocked/config");
        Start();
        Form().close();
        const QList<ShownMessage> shown = Messages();
        QCOMPARE(shown.size(), 1);
        QCOMPARE(shown[0].kind, ShownMessage::Kind::ApplicationError);
        QCOMPARE(shown[0].text, QString("Kann nicht nach Tabwell.INI schreiben."));
        // The failed write is reported but must not keep the window open.
        QVERIFY(!Form().isVisible());
    }

    void saveNewOpenRestoresTheExportSet()
    {
        Start();
        Form().DirList->SetDirectory(Tables());
        Choose("keyed.db");
        Chooser().DirList->SetDirectory(Sets());
        Form().EditDescription->setText("Namen bis Satz");
        MarkRow("Name");
        // Cuts the field to 6 characters; the table's own size is 30. The two values tell later
        // whether a size came from the set or from the table.
        Grid().SetCell(GridColumn::Size, 2, "6");
        Grid().SetCell(GridColumn::From, 1, "10"); // bounds are not part of a set
        Form().SeparatorCombo->setEditText(",");
        Form().CheckFieldnames->setChecked(true);
        Form().ExportDirList->SetDirectory(Out());
        Form().EditDestination->setText(Out() + "/NAMES.TXT");
        QCOMPARE(Form().IndexCombo->currentText(), QString("byname"));

        // The chooser already stands in the sets folder, so a bare name is enough.
        SaveAs("NAMES.EXP");
        QVERIFY(Messages().isEmpty());
        QCOMPARE(Form().windowTitle(), QString("Tabwell NAMES.EXP"));
        QCOMPARE(QString::fromStdString(Form().ExportSetName()), QString("NAMES.EXP"));
        QVERIFY(QFile::exists(Sets() + "/NAMES.EXP"));

        Form().New1->trigger();
        QCOMPARE(Form().windowTitle(), QString("Tabwell NONAME.EXP"));
        QVERIFY(Form().EditDescription->text().isEmpty());
        QVERIFY(Form().TExport.Active()); // the selected table is opened again, nothing marked
        QCOMPARE(Grid().Cell(GridColumn::Fieldname, 2), std::string("Name"));
        QVERIFY(Grid().Cell(GridColumn::Export, 2).empty());
        // The size is 30 again, which shows that the grid was filled anew from the table and not
        // just unmarked.
        QCOMPARE(Grid().Cell(GridColumn::Size, 2), std::string("30"));
        // Only the directory remains as destination; the file name has gone with the old set.
        QCOMPARE(Form().EditDestination->text(), Out());
        // A different layout, so that opening has something to restore.
        Form().RadioLines->click();
        Form().CheckFieldnames->setChecked(false);
        Form().EditDestination->setText("OTHER.TXT");

        OpenSet("NAMES.EXP");
        QVERIFY(Messages().isEmpty());
        QCOMPARE(Form().windowTitle(), QString("Tabwell NAMES.EXP"));
        QCOMPARE(Form().EditDescription->text(), QString("Namen bis Satz"));
        QVERIFY(Form().TExport.Active());
        QCOMPARE(Grid().RowCount(), 20);
        QCOMPARE(Grid().Cell(GridColumn::Fieldname, 1), std::string("Nr"));
        QVERIFY(Grid().Cell(GridColumn::Export, 1).empty());
        // The bound of 10 typed before saving must not come back with the set.
        QVERIFY(Grid().Cell(GridColumn::From, 1).empty());
        QCOMPARE(Grid().Cell(GridColumn::Type, 1), std::string("I"));
        QCOMPARE(Grid().Cell(GridColumn::Fieldname, 2), std::string("Name"));
        QCOMPARE(Grid().Cell(GridColumn::Export, 2), std::string("YES"));
        QCOMPARE(Grid().Cell(GridColumn::Type, 2), std::string("A"));
        QCOMPARE(Grid().Cell(GridColumn::Size, 2), std::string("6"));
        // The set was saved in columns mode and the window was switched to lines afterwards, so
        // this state can only come from the file.
        QVERIFY(Form().RadioColumns->isChecked());
        QVERIFY(!Form().RadioLines->isChecked());
        QCOMPARE(Form().SeparatorCombo->currentText(), QString(","));
        QVERIFY(Form().CheckFieldnames->isChecked());
        QCOMPARE(Form().EditDestination->text(), Out() + "/NAMES.TXT");
        QCOMPARE(Form().IndexCombo->currentText(), QString("byname"));
        // Checked on the table as well as in the box, since the index must really be in use and
        // not merely displayed.
        QCOMPARE(Form().TExport.IndexName(), std::string("byname"));
        QVERIFY(!Form().RangeActive());

        // Start Export after opening gives the bytes of the core run of the same set.
        Form().BtnStartExport->click();
        QVERIFY(Messages().isEmpty());
        const QByteArray window = ReadAll(Out() + "/NAMES.TXT");
        // The first line is the field name, because names were switched on. The first value
        // follows, cut to 6 characters: "Satz 9". With a single marked field no separator appears.
        QVERIFY(window.startsWith("Name\r\nSatz 9\r\n"));
        // The window and the run without a window must agree on every byte, not only on the start
        // checked above.
        QCOMPARE(window, CoreRunOf(Sets() + "/NAMES.EXP", Out() + "/core.txt"));
    }

    void pathsLongerThan255CharactersComeBackWhole()
    {
        // Folders deep enough that every path the settings and the set hold is over 300 characters long.
        const QString deep = m_dir->filePath(QString(120, 'a') + "/" + QString(120, 'b'));
        const QString tables = deep + "/tables";
        const QString sets = deep + "/sets";
        const QString out = deep + "/out";
        // mkpath also creates the two long parent folders. Each of their names has 120 characters,
        // so only the whole path is long, not a single part of it.
        for (const QString& folder : {tables, sets, out})
            QVERIFY(QDir().mkpath(folder));
        for (const char* name : {"keyed.db", "keyed.X02", "keyed.XG0"})
            QVERIFY(QFile::copy(Tables() + "/" + name, tables + "/" + name));
        const QString destination = out + "/" + QString(40, 'c') + ".TXT";
        // Below the temporary folder the path adds 121 + 121 characters for the two long folders,
        // 4 for "/out" and 45 for the file name, 291 in all. The check makes sure that the
        // temporary folder's own length brings it over 300.
        QVERIFY(destination.size() > 300);

        Start();
        Form().DirList->SetDirectory(tables);
        Choose("keyed.db");
        Chooser().DirList->SetDirectory(sets);
        MarkRow("Name");
        Form().ExportDirList->SetDirectory(out);
        Form().EditDestination->setText(destination);
        SaveAs("LONG.EXP");
        QVERIFY(Messages().isEmpty());
        Form().Beenden1->trigger();
        QVERIFY(Messages().isEmpty());
        // The line breaks on both sides prove that the value is neither cut off nor continued on
        // another line.
        QVERIFY(ReadAll(SettingsPath()).contains(("\r\nExportFile=" + destination + "\r\n").toUtf8()));

        // The next start finds everything where it was.
        m_windows.reset();
        Start();
        QVERIFY(Messages().isEmpty());
        QCOMPARE(Form().DirList->Directory(), tables);
        QCOMPARE(Form().FileList->SelectedName(), QString("keyed.db"));
        QVERIFY(Form().TExport.Active());
        QCOMPARE(Form().ExportDirList->Directory(), out);
        QCOMPARE(Form().EditDestination->text(), destination);
        QCOMPARE(Chooser().DirList->Directory(), sets);

        // The set opens whole and runs, in the window and on the command line's path.
        Form().New1->trigger();
        // New has just cleared the form, so the destination and the marked row below must come
        // from the set.
        OpenSet("LONG.EXP");
        QVERIFY(Messages().isEmpty());
        QCOMPARE(Form().EditDestination->text(), destination);
        QCOMPARE(Grid().Cell(GridColumn::Export, 2), std::string("YES"));
        Form().BtnStartExport->click();
        QVERIFY(Messages().isEmpty());
        const QByteArray window = ReadAll(destination);
        // Field names are off here, so the file starts with the first record's value.
        QVERIFY2(window.startsWith("Satz "), window.left(40).constData());
        QCOMPARE(window, CoreRunOf(sets + "/LONG.EXP", out + "/core.txt"));
    }

    void anExportAfterOpeningAStoredSetMatchesTheCoreRun_data()
    {
        QTest::addColumn<QStringList>("layout");
        QTest::addColumn<QByteArray>("start");
        // Size 4 cuts the name to "Satz", a tab follows, then the number 990. The heading uses the
        // same field order and separator.
        QTest::newRow("columns with tab and names")
            << QStringList({"Columns=1", "Lines=0", "Separator=<TAB>", "FieldNames=1"})
            << QByteArray("Name\tNr\r\nSatz\t990\r\n");
        // In lines mode each value gets its own line, so one record gives "Satz" and then "990",
        // and the separator plays no part.
        QTest::newRow("lines") << QStringList({"Columns=0", "Lines=1", "Separator=;", "FieldNames=0"})
                               << QByteArray("Satz\r\n990\r\nSatz\r\n");
        // A separator the list does not hold gives a blank.
        QTest::newRow("other separator, no names")
            << QStringList({"Columns=1", "Lines=0", "Separator=#", "FieldNames=0"})
            << QByteArray("Satz 990\r\nSatz 980\r\n");
    }

    void anExportAfterOpeningAStoredSetMatchesTheCoreRun()
    {
        QFETCH(QStringList, layout);
        QFETCH(QByteArray, start);
        // A set as a user keeps it: the rows in an order of their own, one of them cut.
        const QString destination = Out() + "/SET.TXT";
        // Fields=2 gives the number of numbered entries under [TableFields].
        QStringList lines = {"[Settings]", "Description=by hand", "Sourcepath=" + Tables(),
                             "FileName=" + Tables() + "/keyed.db", "Fields=2"};
        lines << layout;
        // The size of 0 for Nr does not cut the number: 990 is expected whole. RangeActive=0
        // leaves the range off, so the export begins with the first record of the index.
        lines << QStringList({"ExportFileFilter=0", "ExportFileMask=*.TXT", "ExportDir=" + Out(),
                              "ExportFile=" + destination, "IndexName=byname", "RangeActive=0", "",
                              "[TableFields]", "Field-1=Name", "Selection-1=YES", "Type-1=A", "Size-1=4",
                              "Field-2=Nr", "Selection-2=YES", "Type-2=I", "Size-2=0"});
        // Written as raw bytes and not saved through the window, so the test does not depend on
        // the saving code.
        QVERIFY(WriteAll(Sets() + "/HAND.EXP", IniText(lines)));

        Start();
        Chooser().DirList->SetDirectory(Sets());
        OpenSet("HAND.EXP");
        QVERIFY(Messages().isEmpty());
        QCOMPARE(Form().EditDestination->text(), destination);
        // Opening the set has also opened its table, without which the button stays disabled.
        QVERIFY(Form().BtnStartExport->isEnabled());
        Form().BtnStartExport->click();
        QVERIFY(Messages().isEmpty());

        const QByteArray window = ReadAll(destination);
        QVERIFY2(window.startsWith(start), window.left(40).constData());
        QCOMPARE(window, CoreRunOf(Sets() + "/HAND.EXP", Out() + "/core.txt"));
    }

    void theOpenExportSetIsNeverTheDestination()
    {
        const QString setPath = Sets() + "/SELF.EXP";
        // ExportFile names the set's own path, so starting the export would overwrite the set that
        // describes it.
        QVERIFY(WriteAll(
            setPath, IniText({"[Settings]", "Sourcepath=" + Tables(), "FileName=" + Tables() + "/keyed.db",
                              "Fields=1", "ExportFile=" + setPath, "", "[TableFields]", "Field-1=Nr",
                              "Selection-1=YES", "Type-1=I", "Size-1=0"})));
        // Taken before the program starts, to prove later that the refused export did not even
        // empty the file.
        const QByteArray before = ReadAll(setPath);
        Start();
        Chooser().DirList->SetDirectory(Sets());
        OpenSet("SELF.EXP");
        QVERIFY(Messages().isEmpty());
        QCOMPARE(Form().EditDestination->text(), setPath);
        QTest::mouseClick(Form().BtnStartExport, Qt::LeftButton);
        QList<ShownMessage> shown = Messages();
        QCOMPARE(shown.size(), 1);
        // The path is given twice because the destination and the file to be kept are the same one
        // here.
        QCOMPARE(shown[0].text,
                 QString::fromStdString(exporting::DestinationRefusedMessage(
                     setPath.toStdString(), setPath.toStdString(), exporting::KeptFile::ExportSet)));
        QCOMPARE(ReadAll(setPath), before);

        // A set saved under another name is the one kept from then on; the old one is an ordinary file.
        SaveAs("OTHER.EXP");
        QVERIFY(Messages().isEmpty());
        // The path is typed over the old text this time, so the refusal is also checked for a
        // destination entered by hand.
        Form().EditDestination->selectAll();
        QTest::keyClicks(Form().EditDestination, Sets() + "/OTHER.EXP");
        QTest::mouseClick(Form().BtnStartExport, Qt::LeftButton);
        shown = Messages();
        QCOMPARE(shown.size(), 1);
        QVERIFY2(shown[0].text.contains("it is the export set"), qPrintable(shown[0].text));
        Form().EditDestination->setText(setPath);
        QTest::mouseClick(Form().BtnStartExport, Qt::LeftButton);
        QVERIFY(Messages().isEmpty());
        const QByteArray exported = ReadAll(setPath);
        // The earlier set file was accepted as destination and now holds exported data, so it no
        // longer starts with the section heading.
        QVERIFY(!exported.isEmpty() && !exported.startsWith("[Settings]"));
    }

    void aSetWhoseDirectoryIsGoneStopsOpeningWithTheErrorBox()
    {
        QVERIFY(
            WriteAll(Sets() + "/GONE.EXP",
                     IniText({"[Settings]", "Description=old", "Sourcepath=" + m_dir->filePath("gone"),
                              "FileName=" + m_dir->filePath("gone") + "/keyed.db", "Columns=0", "Lines=1"})));
        Start();
        Chooser().DirList->SetDirectory(Sets());
        Form().DirList->SetDirectory(Tables());
        Choose("keyed.db");
        // This text must be replaced by the stored one, which tells a stopped opening from one
        // that never began.
        Form().EditDescription->setText("current");
        OpenSet("GONE.EXP");

        const QList<ShownMessage> shown = Messages();
        QCOMPARE(shown.size(), 1);
        QCOMPARE(shown[0].kind, ShownMessage::Kind::ApplicationError);
        QCOMPARE(shown[0].text, QString("I/O-Fehler 3: %1.").arg(m_dir->filePath("gone")));
        // What came before the refused step stays: the reset and the stored description, nothing after it.
        QCOMPARE(Form().windowTitle(), QString("Tabwell NONAME.EXP"));
        QCOMPARE(Form().EditDescription->text(), QString("old"));
        // The refused directory does not displace the one chosen before.
        QCOMPARE(Form().DirList->Directory(), Tables());
        // The reset closed the table opened earlier, and the step that would open another was not
        // reached.
        QVERIFY(!Form().TExport.Active());
        // Columns=0 comes after the refused path and so is not applied.
        QVERIFY(Form().RadioColumns->isChecked());
    }

    void aStepTheWindowRefusesStopsOpeningThere_data()
    {
        QTest::addColumn<QString>("keys");
        QTest::addColumn<QString>("message");
        QTest::addColumn<bool>("tableOpened");
        // Refused once the source is chosen, before the table is opened and the set named.
        QTest::newRow("field count") << "Fields=40000"
                                     << "Invalid value 40000 of key \"Fields\" in %1: an export set holds at "
                                        "most 32767 field rows."
                                     << false;
        // The index is looked up in the opened table, so this refusal comes later, with the table
        // open and the set already named in the title.
        QTest::newRow("index") << "IndexName=Nope"
                               << "Index 'Nope' nicht gefunden." << true;
    }

    void aStepTheWindowRefusesStopsOpeningThere()
    {
        QFETCH(QString, keys);
        QFETCH(QString, message);
        QFETCH(bool, tableOpened);
        const QString setPath = Sets() + "/STOP.EXP";
        // The key under test stands on a line of its own among otherwise valid ones. FileName is a
        // bare name here and is found in the folder given by Sourcepath.
        QVERIFY(WriteAll(setPath, IniText({"[Settings]", "Description=stored", "Sourcepath=" + Tables(),
                                           "FileName=keyed.db", keys, "Columns=0", "Lines=1",
                                           "RangeBegin1=Satz 2", "RangeActive=1"})));
        Start();
        Chooser().DirList->SetDirectory(Sets());
        OpenSet("STOP.EXP");

        const QList<ShownMessage> shown = Messages();
        QCOMPARE(shown.size(), 1);
        QCOMPARE(shown[0].kind, ShownMessage::Kind::ApplicationError);
        // Only the field count message has a place for the path. The index message has none, and
        // arg then leaves the text as it is.
        QCOMPARE(shown[0].text, message.arg(setPath));
        QCOMPARE(Form().EditDescription->text(), QString("stored"));
        QCOMPARE(Form().FileList->SelectedName(), QString("keyed.db"));
        QCOMPARE(Form().TExport.Active(), tableOpened);
        QCOMPARE(Form().windowTitle(), QString(tableOpened ? "Tabwell STOP.EXP" : "Tabwell NONAME.EXP"));
        // The layout comes after the field rows, the range after the index: neither is applied.
        QCOMPARE(Form().RadioLines->isChecked(), tableOpened);
        // Both cases stop before the range: the stored bound "Satz 2" does not appear and
        // RangeActive=1 has no effect.
        QVERIFY(Form().EditVon1->text().isEmpty());
        QVERIFY(!Form().RangeActive());
    }

    void aSetThatCannotBeSavedIsReportedAndTakesTheNameAllTheSame()
    {
        Start();
        Chooser().DirList->SetDirectory(Sets());
        // A directory in the set's place: nothing can be written there.
        QVERIFY(QDir().mkpath(Sets() + "/BLOCKED.EXP"));
        SaveAs("BLOCKED.EXP");

        const QList<ShownMessage> shown = Messages();
        QCOMPARE(shown.size(), 1);
        // This box is an ordinary error message shown by the save itself, not the application's
        // report of an escaped exception.
        QCOMPARE(shown[0].kind, ShownMessage::Kind::Error);
        QCOMPARE(shown[0].text, "Can not save " + Sets() + "/BLOCKED.EXP");
        QCOMPARE(Form().windowTitle(), QString("Tabwell BLOCKED.EXP"));
        // The failed save must leave the directory standing where the file should have gone.
        QVERIFY(QFileInfo(Sets() + "/BLOCKED.EXP").isDir());
    }

    void theUserDirectoriesAreTheStandardOnes()
    {
        // Test mode moves Qt's standard locations below a .qttest folder, so the user's real
        // directories do not come into play.
        QStandardPaths::setTestModeEnabled(true);
        // Qt builds the program's data location from this name, which the test executable would
        // otherwise replace with its own.
        QCoreApplication::setApplicationName("Tabwell");
        const app::UserDirectories dirs = app::UserDirectories::Standard();
        QCOMPARE(dirs.configDir, QStandardPaths::writableLocation(QStandardPaths::GenericConfigLocation));
        // The configuration directory is the one all programs share; the data directory is the program's.
        QVERIFY(!dirs.configDir.endsWith("/Tabwell"));
        QVERIFY2(dirs.dataDir.endsWith("/Tabwell"), qPrintable(dirs.dataDir));
        QVERIFY(dirs.configDir.contains(".qttest"));
        // The mode applies to the whole process, so it is switched off again for whatever runs
        // next.
        QStandardPaths::setTestModeEnabled(false);
    }
};

QTEST_MAIN(MainFormSettingsTest)
#include "MainFormSettingsTest.moc"
