// The boxes of the message service as the user meets them: each one over the window it belongs to, on top
// and with the focus, also while the progress dialog of a run stays on top of everything else.

#include "data/Table.h"
#include "export/ExportRun.h"
#include "export/FieldGrid.h"
#include "export/ui/TFStatus.h"
#include "platform/ui/QtMessageService.h"

#include <QApplication>
#include <QMessageBox>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>

#include <memory>

using namespace tabwell;
using exporting::GridColumn;
using platform::QtMessageService;

namespace {

// What a box looked like when the user was about to answer it.
struct SeenBox
{
    QString text;
    QWidget* parent = nullptr;
    bool staysOnTop = false;
    bool active = false;
    bool focusInside = false;
};

// Watches for message boxes and closes each with Return, typed where the focus is, once it is active (or
// after a while, so a box that never gets the focus still ends the test).
class BoxWatcher : public QObject
{
public:
    QList<SeenBox> seen;

    BoxWatcher()
    {
        connect(&m_timer, &QTimer::timeout, this, [this] { Tick(); });
        m_timer.start(10);
    }

private:
    void Tick()
    {
        auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
        if (!box || !box->isVisible() || box == m_closing)
            return;
        if (!box->isActiveWindow() && ++m_waited < 100)
            return;
        m_waited = 0;
        SeenBox entry;
        entry.text = box->text();
        entry.parent = box->parentWidget();
        entry.staysOnTop = box->windowFlags().testFlag(Qt::WindowStaysOnTopHint);
        entry.active = box->isActiveWindow();
        QWidget* focus = QApplication::focusWidget();
        entry.focusInside = focus && box->isAncestorOf(focus);
        seen.append(entry);
        m_closing = box;
        QTest::keyClick(entry.focusInside ? focus : box, Qt::Key_Return);
    }

    QTimer m_timer;
    QMessageBox* m_closing = nullptr;
    int m_waited = 0;
};

} // namespace

class MessageBoxTest : public QObject
{
    Q_OBJECT

private:
    std::unique_ptr<QWidget> m_window;
    std::unique_ptr<exporting::TFStatus> m_status;
    std::unique_ptr<QTemporaryDir> m_dir;

private slots:
    void init()
    {
        QtMessageService::Instance().SetAnswerInAdvance(false);
        m_dir = std::make_unique<QTemporaryDir>();
        m_window = std::make_unique<QWidget>();
        m_window->resize(400, 300);
        m_window->show();
        QVERIFY(QTest::qWaitForWindowActive(m_window.get()));
        m_status = std::make_unique<exporting::TFStatus>(QtMessageService::Instance());
        m_status->SetRunWindow(m_window.get());
    }

    void cleanup()
    {
        m_status.reset();
        m_window.reset();
        m_dir.reset();
    }

    // A table that fails at its first record: a marked row names no field, or a bound the field's type
    // cannot take, which gives the record test's box and then the run's.
    void everyBoxOfAFailingRunIsOverTheProgressDialogWithTheFocus_data()
    {
        QTest::addColumn<QString>("fieldName");
        QTest::addColumn<QString>("from");
        QTest::addColumn<QStringList>("texts");
        QTest::newRow("missing field") << "NOSUCH"
                                       << "" << QStringList{exporting::kExportErrors};
        QTest::newRow("record test error")
            << "Lang"
            << "abc" << QStringList{"Field Lang: 'abc' ist kein", exporting::kExportErrors};
    }

    void everyBoxOfAFailingRunIsOverTheProgressDialogWithTheFocus()
    {
        QFETCH(QString, fieldName);
        QFETCH(QString, from);
        QFETCH(QStringList, texts);

        data::Table table;
        table.SetTableName(TABWELL_FIXTURES_DIR "/paradox/types.db");
        table.Open();
        exporting::FieldGrid grid;
        grid.SetCell(GridColumn::Export, 1, exporting::FieldGrid::kMarked);
        grid.SetCell(GridColumn::Fieldname, 1, fieldName.toStdString());
        grid.SetCell(GridColumn::Type, 1, "I");
        grid.SetCell(GridColumn::Size, 1, "0");
        grid.SetCell(GridColumn::From, 1, from.toStdString());

        BoxWatcher watcher;
        exporting::ExportRun run(grid, table, QtMessageService::Instance(), *m_status);
        exporting::ExportOptions options;
        options.destination = m_dir->filePath("out.txt").toStdString();
        const exporting::ExportResult result = run.Run(options);

        QCOMPARE(result.status, exporting::ExportStatus::Failed);
        QCOMPARE(watcher.seen.size(), texts.size());
        for (int i = 0; i < texts.size(); ++i) {
            const SeenBox& box = watcher.seen[i];
            QVERIFY2(box.text.startsWith(texts[i]), qPrintable(box.text));
            QCOMPARE(box.parent, static_cast<QWidget*>(m_status.get()));
            QVERIFY(box.staysOnTop);
            QVERIFY(box.active);
            QVERIFY(box.focusInside);
        }
        QVERIFY(!m_status->isVisible());
        QVERIFY(m_window->isEnabled());
    }

    void theCancelBoxIsOverTheProgressDialogToo()
    {
        m_status->RunStarted();
        QVERIFY(QTest::qWaitForWindowExposed(m_status.get()));
        BoxWatcher watcher;
        QTest::mouseClick(m_status->BtnCancel, Qt::LeftButton);
        QTRY_COMPARE(watcher.seen.size(), 1);
        QCOMPARE(watcher.seen[0].text, QString(exporting::kExportCanceled));
        QCOMPARE(watcher.seen[0].parent, static_cast<QWidget*>(m_status.get()));
        QVERIFY(watcher.seen[0].staysOnTop);
        QVERIFY(watcher.seen[0].focusInside);
        QVERIFY(m_status->Canceled());
        m_status->RunEnded();
    }

    void withoutAnActiveWindowABoxStillBelongsToAVisibleOne()
    {
        // Between two boxes no window may be active; the box is not left without a window of its own.
        BoxWatcher watcher;
        QTimer::singleShot(0, [] { QApplication::setActiveWindow(nullptr); });
        QTest::qWait(20);
        QtMessageService::Instance().Error("Can not save /x");
        QCOMPARE(watcher.seen.size(), 1);
        QCOMPARE(watcher.seen[0].parent, m_window.get());
        QVERIFY(!watcher.seen[0].staysOnTop);
        QVERIFY(watcher.seen[0].focusInside);
    }
};

QTEST_MAIN(MessageBoxTest)
#include "MessageBoxTest.moc"
