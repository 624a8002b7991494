#pragma once

#include "export/ProgressSink.h"

#include <QDialog>
#include <QElapsedTimer>
#include <QList>
#include <QPointer>

class QFrame;
class QLabel;
class QProgressBar;
class QPushButton;

namespace tabwell::platform {
class MessageService;
}

namespace tabwell::exporting {

// The progress dialog of an export run: how many records have been read of how many, and Cancel. It is the
// run's progress sink: it lets the event loop run at the first record and then whenever the repaint interval
// has passed, so the Cancel click gets through, and it disables the main window while the run lasts.
class TFStatus : public QDialog, public ProgressSink
{
    Q_OBJECT

public:
    static constexpr int kRepaintIntervalMs = 15;

    explicit TFStatus(platform::MessageService& messages, QWidget* parent = nullptr);

    // The window that is disabled while a run lasts and enabled and brought to the front after it.
    void SetRunWindow(QWidget* window) { m_runWindow = window; }

    bool Canceled() const override { return m_canceled; }
    void SetCanceled(bool canceled) { m_canceled = canceled; }

    void RunStarted() override;
    void StartProgress(int32_t total) override;
    void ProcessMessages() override;
    void StepProgress(int32_t count) override;
    void RunEnded() override;

    QProgressBar* Gauge1 = nullptr;
    QFrame* Panel1 = nullptr;
    QLabel* Label1 = nullptr;
    QLabel* LInfo1 = nullptr;
    QLabel* Label2 = nullptr;
    QLabel* LInfo2 = nullptr;
    QFrame* Bevel1 = nullptr;
    QPushButton* BtnCancel = nullptr;

public slots:
    void BtnCancelClick();

protected:
    // Neither Esc nor the window system closes the dialog; it goes when its run ends.
    void reject() override {}
    void closeEvent(QCloseEvent* event) override;
    void showEvent(QShowEvent* event) override;

private:
    void ShowCount();

    platform::MessageService& m_messages;
    QPointer<QWidget> m_runWindow;
    QList<QPointer<QWidget>> m_focusBefore;
    QElapsedTimer m_sinceRepaint;
    // How often ProcessMessages reads the clock (see there).
    static constexpr int kMaxClockStride = 64;
    static constexpr qint64 kFastGapNs = 100000;  // records this close together come quickly
    static constexpr qint64 kSlowGapNs = 1000000; // and this far apart slowly
    static constexpr int kFastClocksToWiden = 8;
    int m_clockStride = 1;
    int m_callsSinceClock = 0;
    int m_fastClocks = 0;
    qint64 m_lastClock = 0;
    bool m_canceled = false;
    bool m_running = false;
    bool m_repaintDue = false;
    int32_t m_total = 0;
    int32_t m_count = 0;
};

} // namespace tabwell::exporting
