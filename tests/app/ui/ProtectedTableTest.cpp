// A password-protected Paradox table in the main window: the password dialog whenever the engine asks, a
// wrong password told and asked again, Abbrechen as a failed open, and the password kept nowhere but in
// memory while the table is open.

#include "app/ui/DirectoryListBox.h"
#include "app/ui/FileListBox.h"
#include "app/ui/ListClicks.h"
#include "app/ui/StartedWindows.h"
#include "app/ui/TBrowseForm.h"
#include "app/ui/TFFileSelect.h"
#include "app/ui/TFInfo.h"
#include "app/ui/TMainForm.h"
#include "data/Table.h"
#include "data/ui/PasswordDialog.h"
#include "export/ui/FieldListGrid.h"
#include "export/ui/TFStatus.h"
#include "platform/Messages.h"
#include "platform/ui/QtMessageService.h"

#include <QAction>
#include <QApplication>
#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QPointer>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>

#include <functional>
#include <memory>

using namespace tabwell;
using data::ui::PasswordDialog;
using exporting::GridColumn;
using platform::QtMessageService;

namespace {

// One answer to a password dialog: the text typed, then OK or Abbrechen clicked.
struct Answer
{
    QString typed;
    bool ok = true;
};

} // namespace

Q_DECLARE_METATYPE(Answer)

namespace {

// What a password dialog showed when it was answered.
struct Asked
{
    QString caption;
    QString prompt;
    bool masked = false;
    bool focusInEdit = false;
};

// Answers every modal dialog that comes up while it lives: password dialogs from the queue, as a user types
// and clicks; the export-set chooser with the name given. A dialog it has no answer for is cancelled, so a
// test never hangs.
class DialogDriver : public QObject
{
public:
    QList<Answer> answers;
    QList<Asked> asked;
    QString setName;

    DialogDriver()
    {
        connect(&m_timer, &QTimer::timeout, this, [this] { Tick(); });
        m_timer.start(5);
    }

private:
    void Tick()
    {
        // The chooser is one dialog shown again and again; once it is hidden, its next showing is a new one.
        if (m_last && !m_last->isVisible())
            m_last = nullptr;
        QWidget* modal = QApplication::activeModalWidget();
        if (!modal || !modal->isVisible() || modal == m_last)
            return;
        // A user answers what has come up in front, with the focus.
        if (!modal->isActiveWindow() && ++m_waited < 100)
            return;
        m_waited = 0;
        m_last = modal;
        if (auto* chooser = qobject_cast<app::TFFileSelect*>(modal)) {
            chooser->Edit1->setText(setName);
            QTest::mouseClick(chooser->BitBtn1, Qt::LeftButton);
            return;
        }
        auto* dialog = qobject_cast<PasswordDialog*>(modal);
        if (!dialog) {
            qWarning("unexpected dialog %s", qPrintable(modal->objectName()));
            static_cast<QDialog*>(modal)->reject();
            return;
        }
        asked.append({dialog->windowTitle(), dialog->LPrompt->text(),
                      dialog->EditPassword->echoMode() == QLineEdit::Password,
                      QApplication::focusWidget() == dialog->EditPassword});
        if (answers.isEmpty()) {
            QTest::mouseClick(dialog->BtnCancel, Qt::LeftButton);
            return;
        }
        const Answer answer = answers.takeFirst();
        QTest::keyClicks(dialog->EditPassword, answer.typed);
        QTest::mouseClick(answer.ok ? dialog->BtnOK : dialog->BtnCancel, Qt::LeftButton);
    }

    QTimer m_timer;
    // Each question is a new dialog, possibly at the address of the last one.
    QPointer<QWidget> m_last;
    int m_waited = 0;
};

bool FolderHolds(const QString& folder, const QByteArray& text)
{
    QDirIterator files(folder, QDir::Files, QDirIterator::Subdirectories);
    while (files.hasNext()) {
        QFile file(files.next());
        if (file.open(QIODevice::ReadOnly) && file.readAll().contains(text))
            return true;
    }
    return false;
}

} // namespace

class ProtectedTableTest : public QObject, protected test::StartedWindows
{
    Q_OBJECT

private:
    exporting::FieldGrid& Grid() const { return m_form->FieldList->Grid(); }

    void Choose(const QString& name) { QVERIFY(test::ClickEntry(m_form->FileList, name)); }

    QStringList Messages()
    {
        QStringList texts;
        for (const auto& shown : QtMessageService::Instance().TakeShown())
            texts << shown.text;
        return texts;
    }

    std::string SecretPath() const { return (SourceDir() + "/secret.db").toStdString(); }

    // File, then Browse..., with the mouse.
    void ClickBrowse()
    {
        m_form->File1->popup(m_form->mapToGlobal(QPoint(10, 10)));
        QVERIFY(QTest::qWaitForWindowExposed(m_form->File1));
        QVERIFY(m_form->Browse1->isEnabled());
        QTest::mouseClick(m_form->File1, Qt::LeftButton, {},
                          m_form->File1->actionGeometry(m_form->Browse1).center());
        m_form->File1->close();
        QCoreApplication::processEvents();
    }

private slots:
    void initTestCase() { QtMessageService::Instance().SetAnswerInAdvance(true); }

    void init()
    {
        MakeFolder({"tables", "sets"}, {"paradox/secret.db", "paradox/types.db", "paradox/types.mb"});
        StartWindows(*m_dir, SourceDir());
        Messages();
    }

    void cleanup()
    {
        CloseWindows();
        Messages();
    }

    void choosingTheTableAsksUntilThePasswordIsRightOrRefused_data()
    {
        QTest::addColumn<QList<Answer>>("answers");
        QTest::addColumn<bool>("opened");
        // The engine's messages, by kind: they name the table's path, which init() makes.
        QTest::addColumn<QStringList>("messages");
        const QString wrong = "wrong";
        const QString required = "required";
        QTest::newRow("right at once") << QList<Answer>{{"geheim", true}} << true << QStringList{};
        QTest::newRow("wrong, then right")
            << QList<Answer>{{"falsch", true}, {"geheim", true}} << true << QStringList{wrong};
        QTest::newRow("Abbrechen") << QList<Answer>{{"geheim", false}} << false << QStringList{};
        QTest::newRow("empty, then Abbrechen")
            << QList<Answer>{{"", true}, {"", false}} << false << QStringList{required};
        QTest::newRow("wrong twice, then Abbrechen")
            << QList<Answer>{{"x", true}, {"Geheim", true}, {"", false}} << false
            << QStringList{wrong, wrong};
    }

    void choosingTheTableAsksUntilThePasswordIsRightOrRefused()
    {
        QFETCH(QList<Answer>, answers);
        QFETCH(bool, opened);
        QFETCH(QStringList, messages);
        for (QString& text : messages) {
            text =
                QString::fromStdString(text == "wrong" ? platform::messages::WrongPassword(SecretPath())
                                                       : platform::messages::PasswordRequired(SecretPath()));
        }
        DialogDriver driver;
        driver.answers = answers;
        Choose("secret.db");
        QCOMPARE(driver.asked.size(), answers.size());
        for (const Asked& asked : driver.asked) {
            QCOMPARE(asked.caption, QString("Kennwort"));
            QCOMPARE(asked.prompt, QString("Kennwort für secret.db"));
            QVERIFY(asked.masked);
            QVERIFY(asked.focusInEdit);
        }
        QCOMPARE(Messages(), messages);
        QCOMPARE(m_form->TExport.Active(), opened);
        QCOMPARE(m_form->BtnStartExport->isEnabled(), opened);
        QCOMPARE(Grid().Cell(GridColumn::Fieldname, 2), opened ? std::string("Geheim") : std::string());
        QCOMPARE(m_form->LDBName->text(), QString("SECRET.DB"));
    }

    void theOpenTableExportsItsRecords()
    {
        DialogDriver driver;
        driver.answers = {{"geheim", true}};
        Choose("secret.db");
        m_form->FieldList->SetCurrentCell(0, 2);
        QTest::keyClick(m_form->FieldList, Qt::Key_Return);
        m_form->EditDestination->setText(m_dir->filePath("out.txt"));
        QTest::mouseClick(m_form->BtnStartExport, Qt::LeftButton);
        QCOMPARE(Messages(), QStringList{});
        QFile out(m_dir->filePath("out.txt"));
        QVERIFY(out.open(QIODevice::ReadOnly));
        QCOMPARE(out.readAll(), QByteArray("Erster\r\nZweiter\r\nDritter"));
        // The reopen after the index choice and the run itself did not ask again.
        QCOMPARE(driver.asked.size(), 1);
    }

    void thePasswordGoesWhenTheTableIsClosed()
    {
        DialogDriver driver;
        driver.answers = {{"geheim", true}, {"geheim", true}};
        Choose("secret.db");
        QVERIFY(m_form->TExport.Active());
        // File New closes the table and opens it again in one go: no second question.
        m_form->New1->trigger();
        QVERIFY(m_form->TExport.Active());
        QCOMPARE(driver.asked.size(), 1);
        // Another table closes it for good; coming back asks again.
        Choose("types.db");
        QTest::qWait(20);
        Choose("secret.db");
        QCOMPARE(driver.asked.size(), 2);
        QVERIFY(m_form->TExport.Active());
    }

    // The browse window reads the table through a table object of its own: it asks as the main window does,
    // and Abbrechen leaves no window behind.
    void theBrowseWindowAsksForThePasswordOfItsOwnTable()
    {
        DialogDriver driver;
        driver.answers = {{"geheim", true}, {"falsch", true}, {"geheim", true}};
        Choose("secret.db");
        QVERIFY(m_form->TExport.Active());
        ClickBrowse();
        QCOMPARE(driver.asked.size(), 3);
        QCOMPARE(driver.asked.last().prompt, QString("Kennwort für secret.db"));
        QVERIFY(driver.asked.last().masked);
        QCOMPARE(Messages(),
                 QStringList{QString::fromStdString(platform::messages::WrongPassword(SecretPath()))});
        auto browses = m_form->findChildren<app::TBrowseForm*>();
        QCOMPARE(browses.size(), 1);
        QVERIFY(browses.first()->QVTBrowse->Active());
        QCOMPARE(browses.first()->QVTBrowse->RecordCount(), m_form->TExport.RecordCount());
        QVERIFY(browses.first()->QVTBrowse->RecordCount() > 0);
        browses.first()->close();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        QVERIFY(m_form->findChildren<app::TBrowseForm*>().isEmpty());

        // Abbrechen: the open fails with the engine's message (as the general error box shows it), and no
        // window stays.
        ClickBrowse();
        QCOMPARE(driver.asked.size(), 4);
        QCOMPARE(Messages(), QStringList{QString::fromStdString(
                                 platform::messages::PasswordRequired(SecretPath()) + ".")});
        QVERIFY(m_form->findChildren<app::TBrowseForm*>().isEmpty());
        QVERIFY(m_form->TExport.Active());
        QVERIFY(!FolderHolds(m_dir->path(), "geheim"));
    }

    void thePasswordIsWrittenNeitherToTheSettingsNorToASet()
    {
        DialogDriver driver;
        driver.answers = {{"geheim", true}, {"geheim", true}};
        driver.setName = "SECRET.EXP";
        m_fileSelect->DirList->SetDirectory(m_dir->filePath("sets"));
        Choose("secret.db");
        m_form->Save1->trigger();
        QVERIFY(QFile::exists(m_dir->filePath("sets/SECRET.EXP")));
        m_form->WriteSettings();
        QVERIFY(QFile::exists(m_dir->filePath("config/Tabwell.INI")));
        QVERIFY(!FolderHolds(m_dir->path(), "geheim"));

        // The set run from the window asks for the password of its table again once it was closed.
        Choose("types.db");
        QTest::qWait(20);
        m_form->Open1->trigger();
        QCOMPARE(driver.asked.size(), 2);
        QVERIFY(m_form->TExport.Active());
        QCOMPARE(m_form->LDBName->text(), QString("SECRET.DB"));
        QCOMPARE(Messages(), QStringList{});
    }
};

QTEST_MAIN(ProtectedTableTest)
#include "ProtectedTableTest.moc"
