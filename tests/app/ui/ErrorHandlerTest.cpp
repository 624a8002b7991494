// The general error handler of the application object and the guard every operation slot runs through.

#include "platform/Error.h"
#include "platform/ui/GuardedSlot.h"
#include "platform/ui/QtMessageService.h"
#include "platform/ui/TabwellApplication.h"

#include <QEvent>
#include <QTest>

#include <functional>

using namespace tabwell;
using platform::QtMessageService;
using platform::ShownMessage;

namespace {

// Throws from its event handler whatever it is told to.
class Thrower : public QObject
{
public:
    // May be empty; the event then passes without an exception.
    std::function<void()> toThrow;

protected:
    // The exception leaves this handler and travels up into the application object that delivered
    // the event, which is the path under test.
    bool event(QEvent* event) override
    {
        if (event->type() == QEvent::User && toThrow)
            toThrow();
        return QObject::event(event);
    }
};

} // namespace

// Checks two ways an exception can end: Deliver lets one escape from an event handler into the
// event loop, and GuardedSlot catches one around a direct call. Both are judged by the messages
// that TakeShown returns.
class ErrorHandlerTest : public QObject
{
    Q_OBJECT

private:
    QList<ShownMessage> Deliver(std::function<void()> toThrow)
    {
        Thrower thrower;
        thrower.toThrow = std::move(toThrow);
        // The event is posted, not sent, so that the event loop delivers it as it would a user's.
        // The queue owns the event, and processEvents must run while the local thrower still
        // exists.
        QCoreApplication::postEvent(&thrower, new QEvent(QEvent::User));
        QCoreApplication::processEvents();
        return QtMessageService::Instance().TakeShown();
    }

private slots:
    void initTestCase()
    {
        // The handling of escaped exceptions belongs to this application class, so the tests mean
        // nothing under a plain QApplication.
        QVERIFY(qobject_cast<platform::TabwellApplication*>(QCoreApplication::instance()));
        QtMessageService::Instance().SetAnswerInAdvance(true);
    }

    void anErrorReachingTheLoopIsShownWithAFullStop()
    {
        const auto shown = Deliver([] { throw EngineError("Feld 'X' nicht gefunden"); });
        QCOMPARE(shown.size(), 1);
        QCOMPARE(shown[0].kind, ShownMessage::Kind::ApplicationError);
        QCOMPARE(shown[0].title, QString("Tabwell"));
        // The thrown text has no full stop; the shown one does.
        QCOMPARE(shown[0].text, QString("Feld 'X' nicht gefunden."));
        // The program goes on: the next event is handled as usual.
        QCOMPARE(Deliver({}).size(), 0);
    }

    void anAbortPassesSilently()
    {
        QCOMPARE(Deliver([] { throw Abort(); }).size(), 0);
        bool ran = false;
        platform::GuardedSlot([&] {
            ran = true;
            throw Abort();
        });
        // Without the flag, a guard that never called its function would also show no message and
        // pass.
        QVERIFY(ran);
        QCOMPARE(QtMessageService::Instance().TakeShown().size(), 0);
    }

    void aGuardedSlotShowsTheErrorAndReturns()
    {
        platform::GuardedSlot([] { throw ConversionError("'abc' ist kein gültiger Integerwert"); });
        // A standard exception from outside the program's own error types must be shown in the
        // same way. This second call also proves that the first one returned normally.
        platform::GuardedSlot([] { throw std::runtime_error("disk full"); });
        const auto shown = QtMessageService::Instance().TakeShown();
        QCOMPARE(shown.size(), 2);
        QCOMPARE(shown[0].text, QString("'abc' ist kein gültiger Integerwert."));
        QCOMPARE(shown[0].title, QString("Tabwell"));
        QCOMPARE(shown[1].text, QString("disk full."));
    }

    void confirmationsTakeTheQueuedAnswers()
    {
        auto& messages = QtMessageService::Instance();
        // A queued answer serves one box only: the first Confirm gets No, and the second, with the
        // same buttons, falls back to Yes.
        messages.QueueAnswer(platform::MessageButton::No);
        QCOMPARE(messages.Confirm("Sure?", {platform::MessageButton::Yes, platform::MessageButton::No}),
                 platform::MessageButton::No);
        // Without a queued answer the box's first button.
        QCOMPARE(messages.Confirm("Sure?", {platform::MessageButton::Yes, platform::MessageButton::No}),
                 platform::MessageButton::Yes);
        const auto shown = messages.TakeShown();
        // Boxes answered in advance are recorded too, so both questions are in the list.
        QCOMPARE(shown.size(), 2);
        QCOMPARE(shown[0].kind, ShownMessage::Kind::Confirmation);
    }
};

int main(int argc, char** argv)
{
    // QTEST_MAIN would create a standard Qt application object, so main is written out to use
    // TabwellApplication.
    platform::TabwellApplication app(argc, argv);
    ErrorHandlerTest test;
    return QTest::qExec(&test, argc, argv);
}

#include "ErrorHandlerTest.moc"
