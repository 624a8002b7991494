// The windows on a small screen at a large scale, and with paths longer than a screen is wide. The program
// runs on an offscreen screen of 1280 x 800 pixels, scaled 1.5 and with fonts at 144 dpi (1.5 more), so
// 569 x 355 logical pixels are all there is.

#include "app/ui/DirectoryListBox.h"
#include "app/ui/FileListBox.h"
#include "app/ui/ListClicks.h"
#include "app/ui/StartedWindows.h"
#include "app/ui/TFFileSelect.h"
#include "app/ui/TFInfo.h"
#include "app/ui/TMainForm.h"
#include "data/ui/PasswordDialog.h"
#include "export/ui/TFStatus.h"
#include "filter/ui/TFFilterDlg.h"
#include "platform/ui/ElidedLabel.h"
#include "platform/ui/QtMessageService.h"

#include <QApplication>
#include <QDir>
#include <QFile>
#include <QHelpEvent>
#include <QLineEdit>
#include <QPushButton>
#include <QScreen>
#include <QScrollArea>
#include <QTemporaryDir>
#include <QTest>
#include <QToolTip>

#include <memory>

using namespace tabwell;
using platform::ElidedLabel;
using platform::QtMessageService;

namespace {

QRect Available()
{
    return QGuiApplication::primaryScreen()->availableGeometry();
}

// The whole text of a label as its tooltip shows it, asked for as the window system asks.
QString ToolTipOf(QWidget* label)
{
    // A tooltip goes with a short delay; the one of an earlier question must be gone.
    QToolTip::hideText();
    if (!QTest::qWaitFor([] { return !QToolTip::isVisible(); }))
        return QStringLiteral("<an earlier tooltip stayed>");
    QHelpEvent help(QEvent::ToolTip, QPoint(2, 2), label->mapToGlobal(QPoint(2, 2)));
    QApplication::sendEvent(label, &help);
    const QString text = QToolTip::isVisible() ? QToolTip::text() : QString();
    QToolTip::hideText();
    return text;
}

} // namespace

class WindowSizeTest : public QObject, protected test::StartedWindows
{
    Q_OBJECT

private:
    QString m_long;

    static void VerifyInside(QWidget& window)
    {
        QVERIFY(QTest::qWaitForWindowExposed(&window));
        const QRect frame = window.frameGeometry();
        QVERIFY2(Available().contains(frame), qPrintable(QString("%1: %2,%3 %4x%5 outside %6x%7")
                                                             .arg(window.objectName())
                                                             .arg(frame.x())
                                                             .arg(frame.y())
                                                             .arg(frame.width())
                                                             .arg(frame.height())
                                                             .arg(Available().width())
                                                             .arg(Available().height())));
    }

private slots:
    void initTestCase()
    {
        QtMessageService::Instance().SetAnswerInAdvance(true);
        QVERIFY2(Available().width() < 600, "the test screen is not the small scaled one");
    }

    void init()
    {
        m_dir = std::make_unique<QTemporaryDir>();
        QVERIFY(m_dir->isValid());
        // A folder of 326 characters below the temporary one.
        m_long = m_dir->path();
        while (m_long.size() < 326)
            m_long += "/Ordner_mit_einem_ziemlich_langen_Namen_" + QString::number(m_long.size());
        m_long.truncate(326);
        if (m_long.endsWith('/'))
            m_long.replace(m_long.size() - 1, 1, "x");
        QVERIFY(QDir().mkpath(m_long));
        for (const char* name : {"keyed.db", "keyed.X02", "keyed.XG0"})
            QVERIFY(QFile::copy(QString(TABWELL_FIXTURES_DIR) + "/paradox/" + name, m_long + "/" + name));
    }

    void cleanup()
    {
        CloseWindows();
        QtMessageService::Instance().TakeShown();
    }

    void theMainWindowOpensOnTheScreenAndCanBeMadeToFit()
    {
        MakeWindows(*m_dir, m_dir->path());
        m_form->show();
        VerifyInside(*m_form);
        // The user can make it as small as the screen, and Start Export is then reached by scrolling.
        const QSize room = Available().size() - (m_form->frameGeometry().size() - m_form->size());
        QVERIFY(m_form->minimumSizeHint().width() <= room.width());
        QVERIFY(m_form->minimumSizeHint().height() <= room.height());
        m_form->resize(room);
        QTRY_COMPARE(m_form->size(), room);
        m_form->TabbedNotebook1->setCurrentIndex(1);
        auto* scroller = m_form->findChild<QScrollArea*>("MainScroller");
        QVERIFY(scroller);
        scroller->ensureWidgetVisible(m_form->BtnStartExport);
        const QRect button(m_form->BtnStartExport->mapTo(m_form, QPoint(0, 0)),
                           m_form->BtnStartExport->size());
        QVERIFY(m_form->rect().contains(button));
    }

    void everyDialogOpensOnTheScreen()
    {
        MakeWindows(*m_dir, m_long);
        m_form->show();
        VerifyInside(*m_form);

        m_info->show();
        VerifyInside(*m_info);
        m_info->hide();

        m_fileSelect->DirList->SetDirectory(m_long);
        m_fileSelect->PrepareOpen();
        m_fileSelect->show();
        VerifyInside(*m_fileSelect);
        m_fileSelect->hide();

        m_status->RunStarted();
        VerifyInside(*m_status);
        m_status->RunEnded();

        data::ui::PasswordDialog password("secret.db", m_form);
        password.show();
        VerifyInside(password);
        password.hide();

        filter::TFFilterDlg filter(m_form);
        filter.Von2->show();
        filter.Bis2->show();
        filter.show();
        VerifyInside(filter);
    }

    void longPathsAreElidedAndTheWindowsKeepTheirSize()
    {
        MakeWindows(*m_dir, m_dir->path());
        m_form->show();
        QVERIFY(QTest::qWaitForWindowExposed(m_form));
        const QSize before = m_form->size();
        m_form->DirList->SetDirectory(m_long);
        QVERIFY(test::ClickEntry(m_form->FileList, "keyed.db"));
        QApplication::processEvents();
        QCOMPARE(m_form->size(), before);
        VerifyInside(*m_form);
        auto* table = qobject_cast<ElidedLabel*>(m_form->LTable);
        QVERIFY(table);
        QCOMPARE(table->text(), m_long + "/keyed.db");
        QVERIFY(table->IsElided());
        QVERIFY(table->ShownText().contains(QChar(0x2026)));
        QCOMPARE(ToolTipOf(table), m_long + "/keyed.db");

        // The chooser, in the same folder.
        m_fileSelect->DirList->SetDirectory(m_long);
        m_fileSelect->PrepareOpen();
        m_fileSelect->show();
        QVERIFY(QTest::qWaitForWindowExposed(m_fileSelect));
        VerifyInside(*m_fileSelect);
        auto* folder = qobject_cast<ElidedLabel*>(m_fileSelect->Label1);
        QVERIFY(folder);
        QCOMPARE(folder->text(), m_long);
        QVERIFY(folder->IsElided());
        QCOMPARE(ToolTipOf(folder), m_long);
        QVERIFY(m_fileSelect->BitBtn2->isVisible());
        const QRect cancel(m_fileSelect->BitBtn2->mapTo(m_fileSelect, QPoint(0, 0)),
                           m_fileSelect->BitBtn2->size());
        QVERIFY(m_fileSelect->rect().contains(cancel));

        // A short text is drawn whole and has no tooltip.
        m_fileSelect->DirList->SetDirectory("/");
        QCOMPARE(folder->text(), QString("/"));
        QVERIFY(!folder->IsElided());
        QCOMPARE(ToolTipOf(folder), QString());
    }
};

int main(int argc, char** argv)
{
    // 1280 x 800 device pixels: the offscreen screen is given in its own units, 1.5 device pixels each
    // (the 144-dpi fonts), and the scale factor of 1.5 comes on top.
    QTemporaryDir config;
    const QString file = config.filePath("screen.json");
    QFile json(file);
    if (!json.open(QIODevice::WriteOnly))
        return 2;
    json.write(R"({"screens": [{"name": "small", "x": 0, "y": 0, "width": 853, "height": 533,
                   "logicalDpi": 96, "logicalBaseDpi": 96, "dpr": 1.5}]})");
    json.close();
    qputenv("QT_QPA_PLATFORM", QByteArray("offscreen:configfile=") + file.toLocal8Bit());
    qputenv("QT_SCALE_FACTOR", "1.5");
    QApplication app(argc, argv);
    WindowSizeTest test;
    return QTest::qExec(&test, argc, argv);
}

#include "WindowSizeTest.moc"
