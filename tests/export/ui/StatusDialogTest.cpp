// The progress dialog as the sink of a run: what it shows, when it lets the event loop run, Cancel.

#include "export/ExportRun.h"
#include "export/ui/TFStatus.h"
#include "platform/ui/QtMessageService.h"

#include <QLabel>
#include <QProgressBar>
#include <QPushButton>
#include <QTest>
#include <QThread>
#include <QTimer>

using namespace tabwell;
using exporting::TFStatus;
using platform::QtMessageService;

class StatusDialogTest : public QObject
{
    Q_OBJECT

private:
    std::unique_ptr<QWidget> m_window;
    std::unique_ptr<TFStatus> m_status;

private slots:
    void initTestCase() { QtMessageService::Instance().SetAnswerInAdvance(true); }

    void init()
    {
        m_window = std::make_unique<QWidget>();
        m_window->show();
        m_status = std::make_unique<TFStatus>(QtMessageService::Instance());
        m_status->SetRunWindow(m_window.get());
        QtMessageService::Instance().TakeShown();
    }

    void cleanup()
    {
        m_status.reset();
        m_window.reset();
    }

    void designLooks()
    {
        QCOMPARE(m_status->windowTitle(), QString("Tabwell"));
        QCOMPARE(m_status->size(), QSize(359, 223));
        QVERIFY(m_status->windowFlags() & Qt::WindowStaysOnTopHint);
        QVERIFY(!(m_status->windowFlags() & Qt::WindowCloseButtonHint));
        QCOMPARE(m_status->Gauge1->minimum(), 0);
        QCOMPARE(m_status->Gauge1->maximum(), 100);
        QCOMPARE(m_status->Gauge1->size(), QSize(305, 21));
        QCOMPARE(m_status->Label1->text(), QString("Record"));
        QCOMPARE(m_status->Label2->text(), QString("Total Records"));
        QCOMPARE(m_status->LInfo1->text(), QString("Info1"));
        QCOMPARE(m_status->LInfo2->text(), QString("Info2"));
        QCOMPARE(m_status->BtnCancel->text(), QString("&Cancel"));
        QVERIFY(m_status->BtnCancel->isDefault());
        QVERIFY(m_status->findChild<QWidget*>("Panel1"));
        QVERIFY(m_status->findChild<QWidget*>("Bevel1"));
        QVERIFY(!m_status->Canceled());
    }

    void aRunShowsTheDialogAndDisablesTheWindowUntilItEnds()
    {
        m_status->SetCanceled(true);
        m_status->RunStarted();
        QVERIFY(!m_status->Canceled());
        QVERIFY(m_status->isVisible());
        QVERIFY(!m_window->isEnabled());

        m_status->StartProgress(10);
        QCOMPARE(m_status->LInfo2->text(), QString("10"));
        // The first record repaints at once.
        m_status->ProcessMessages();
        m_status->StepProgress(1);
        QCOMPARE(m_status->LInfo1->text(), QString("1"));
        QCOMPARE(m_status->Gauge1->value(), 10);
        // Records within the repaint interval are counted, shown at the next repaint or at the end.
        for (int count = 2; count <= 10; ++count) {
            m_status->ProcessMessages();
            m_status->StepProgress(count);
        }
        m_status->RunEnded();
        QCOMPARE(m_status->LInfo1->text(), QString("10"));
        QCOMPARE(m_status->Gauge1->value(), 100);
        QVERIFY(!m_status->isVisible());
        QVERIFY(m_window->isEnabled());
    }

    void theEventLoopRunsAtTheFirstRecordAndThenPerInterval()
    {
        int delivered = 0;
        m_status->RunStarted();
        m_status->StartProgress(1000);
        QTimer::singleShot(0, m_status.get(), [&] { ++delivered; });
        m_status->ProcessMessages();
        QCOMPARE(delivered, 1);
        QTimer::singleShot(0, m_status.get(), [&] { ++delivered; });
        m_status->ProcessMessages();
        QCOMPARE(delivered, 1);
        QThread::msleep(TFStatus::kRepaintIntervalMs + 5);
        m_status->ProcessMessages();
        QCOMPARE(delivered, 2);
        m_status->RunEnded();
    }

    // A fast export reads the clock only every few records; when the interval has passed, the loop still
    // runs within that many records, and at once again once the records come slowly.
    void aFastRunStillRunsTheLoopOncePerInterval()
    {
        int delivered = 0;
        m_status->RunStarted();
        m_status->StartProgress(1000000);
        m_status->ProcessMessages();
        for (int i = 0; i < 100000; ++i)
            m_status->ProcessMessages();
        QTimer::singleShot(0, m_status.get(), [&] { ++delivered; });
        QThread::msleep(TFStatus::kRepaintIntervalMs + 5);
        int calls = 0;
        while (delivered == 0 && calls < 1000) {
            m_status->ProcessMessages();
            ++calls;
        }
        QCOMPARE(delivered, 1);
        QVERIFY2(calls <= 64, qPrintable(QString::number(calls)));
        QTimer::singleShot(0, m_status.get(), [&] { ++delivered; });
        QThread::msleep(TFStatus::kRepaintIntervalMs + 5);
        m_status->ProcessMessages();
        QCOMPARE(delivered, 2);
        m_status->RunEnded();
    }

    void cancelShowsTheBoxThenSetsTheFlag()
    {
        m_status->RunStarted();
        QtMessageService::Instance().TakeShown();
        m_status->BtnCancel->click();
        const auto shown = QtMessageService::Instance().TakeShown();
        QCOMPARE(shown.size(), 1);
        QCOMPARE(shown[0].kind, platform::ShownMessage::Kind::Information);
        QCOMPARE(shown[0].text, QString("Export canceled. Destination File is not complete."));
        QVERIFY(m_status->Canceled());
        // The dialog goes only when its run ends, not by Esc.
        QTest::keyClick(m_status.get(), Qt::Key_Escape);
        QVERIFY(m_status->isVisible());
        m_status->RunEnded();
        QVERIFY(!m_status->isVisible());
        // A click that reaches the button once the run has ended reports nothing and cancels nothing.
        m_status->SetCanceled(false);
        QTest::mouseClick(m_status->BtnCancel, Qt::LeftButton);
        QCOMPARE(QtMessageService::Instance().TakeShown().size(), 0);
        QVERIFY(!m_status->Canceled());
    }

    void aGaugePositionAboveTheRangeLeavesTheBarAlone()
    {
        m_status->RunStarted();
        m_status->StartProgress(2);
        m_status->ProcessMessages();
        m_status->StepProgress(2);
        QCOMPARE(m_status->Gauge1->value(), 100);
        QThread::msleep(TFStatus::kRepaintIntervalMs + 5);
        m_status->ProcessMessages();
        m_status->StepProgress(3);
        QCOMPARE(m_status->LInfo1->text(), QString("3"));
        QCOMPARE(m_status->Gauge1->value(), 100);
        m_status->RunEnded();
    }
};

QTEST_MAIN(StatusDialogTest)
#include "StatusDialogTest.moc"
