#include "export/ui/TFStatus.h"

#include "export/ExportRun.h"
#include "platform/MessageService.h"
#include "platform/ui/FormLook.h"
#include "platform/ui/GuardedSlot.h"
#include "platform/ui/ScreenFit.h"

#include <QApplication>
#include <QCloseEvent>
#include <QFrame>
#include <QLabel>
#include <QProgressBar>
#include <QPushButton>

#include <algorithm>

namespace tabwell::exporting {

TFStatus::TFStatus(platform::MessageService& messages, QWidget* parent)
    : QDialog(parent, Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint | Qt::WindowStaysOnTopHint),
      m_messages(messages)
{
    setObjectName("FStatus");
    setWindowTitle("Tabwell");
    setFixedSize(359, 223);
    platform::ApplyFormLook(*this);

    Gauge1 = new QProgressBar(this);
    Gauge1->setObjectName("Gauge1");
    Gauge1->setGeometry(27, 16, 305, 21);
    Gauge1->setRange(0, 100);
    Gauge1->setValue(0);
    Gauge1->setTextVisible(true);
    Gauge1->setFormat("%p%");
    Gauge1->setAlignment(Qt::AlignCenter);
    QPalette navy = Gauge1->palette();
    navy.setColor(QPalette::Highlight, QColor(0, 0, 128));
    Gauge1->setPalette(navy);

    Panel1 = new QFrame(this);
    Panel1->setObjectName("Panel1");
    Panel1->setGeometry(27, 52, 305, 82);
    Panel1->setFrameShape(QFrame::Panel);
    Panel1->setFrameShadow(QFrame::Sunken);

    auto makeLabel = [this](const char* name, const char* text, int x, int y, int width) {
        auto* label = new QLabel(text, Panel1);
        label->setObjectName(name);
        label->setGeometry(x, y, width, 17);
        return label;
    };
    Label1 = makeLabel("Label1", "Record", 16, 18, 110);
    LInfo1 = makeLabel("LInfo1", "Info1", 136, 18, 150);
    Label2 = makeLabel("Label2", "Total Records", 16, 48, 110);
    LInfo2 = makeLabel("LInfo2", "Info2", 136, 48, 150);

    Bevel1 = new QFrame(this);
    Bevel1->setObjectName("Bevel1");
    Bevel1->setGeometry(27, 148, 305, 2);
    Bevel1->setFrameShape(QFrame::HLine);
    Bevel1->setFrameShadow(QFrame::Sunken);

    BtnCancel = new QPushButton("&Cancel", this);
    BtnCancel->setObjectName("BtnCancel");
    BtnCancel->setGeometry(247, 170, 85, 28);
    BtnCancel->setDefault(true);
    BtnCancel->setAutoDefault(true);
    setFocusProxy(BtnCancel);
    connect(BtnCancel, &QPushButton::clicked, this,
            [this] { platform::GuardedSlot([this] { BtnCancelClick(); }); });
}

void TFStatus::BtnCancelClick()
{
    // A click the window system delivers after the run has ended (it came while the last records or the
    // closing steps ran, with no pass of the event loop left) would report a complete file as cut short.
    if (!m_running)
        return;
    m_messages.Information(kExportCanceled);
    m_canceled = true;
}

void TFStatus::RunStarted()
{
    m_canceled = false;
    m_running = true;
    m_count = 0;
    m_total = 0;
    show();
    raise();
    activateWindow();
    BtnCancel->setFocus();
    if (m_runWindow) {
        // Disabling the window takes the focus from its control; it goes back there after the run, or to the
        // control around it when it is gone (an in-place editor closes when it loses the focus).
        m_focusBefore.clear();
        for (QWidget* w = m_runWindow->focusWidget(); w && w != m_runWindow; w = w->parentWidget())
            m_focusBefore.append(w);
        m_runWindow->setEnabled(false);
    }
}

void TFStatus::StartProgress(int32_t total)
{
    m_total = total;
    m_count = 0;
    LInfo2->setText(QString::number(total));
    LInfo2->repaint();
    m_repaintDue = false;
    m_sinceRepaint.invalidate();
    m_clockStride = 1;
    m_callsSinceClock = 0;
    m_fastClocks = 0;
}

void TFStatus::ProcessMessages()
{
    // The event loop runs at the first record and then once per repaint interval; a run of a million
    // records would spend most of its time in the loop otherwise. Reading the clock costs more than a
    // record of a fast export takes, so while records come quickly it is read only every few of them (at
    // most kMaxClockStride, so the rhythm stays within a fraction of the interval); as soon as they come
    // slowly, at every one again.
    if (m_sinceRepaint.isValid()) {
        if (++m_callsSinceClock < m_clockStride)
            return;
        m_callsSinceClock = 0;
        const qint64 now = m_sinceRepaint.nsecsElapsed();
        const qint64 gap = now - m_lastClock;
        m_lastClock = now;
        if (gap >= kSlowGapNs) {
            m_clockStride = 1;
            m_fastClocks = 0;
        } else if (gap < kFastGapNs && ++m_fastClocks >= kFastClocksToWiden) {
            m_clockStride = std::min(2 * m_clockStride, kMaxClockStride);
            m_fastClocks = 0;
        }
        if (now < qint64{kRepaintIntervalMs} * 1000000)
            return;
    }
    m_sinceRepaint.start();
    m_lastClock = 0;
    QApplication::processEvents();
    m_repaintDue = true;
}

void TFStatus::StepProgress(int32_t count)
{
    m_count = count;
    if (!m_repaintDue)
        return;
    m_repaintDue = false;
    ShowCount();
}

void TFStatus::ShowCount()
{
    LInfo1->setText(QString::number(m_count));
    LInfo1->repaint();
    // A position above 100 (a table that reports fewer records than it has) leaves the bar alone. The bar
    // repaints itself at once when its position shows a change, so it is not painted a second time here.
    Gauge1->setValue(GaugePosition(m_count, m_total));
}

void TFStatus::RunEnded()
{
    if (m_count > 0)
        ShowCount();
    m_running = false;
    hide();
    if (m_runWindow) {
        m_runWindow->setEnabled(true);
        m_runWindow->show();
        m_runWindow->raise();
        m_runWindow->activateWindow();
        for (const QPointer<QWidget>& w : m_focusBefore) {
            if (w && w->isVisible() && w->isEnabled() && w->focusPolicy() != Qt::NoFocus) {
                w->setFocus();
                break;
            }
        }
        m_focusBefore.clear();
    }
}

void TFStatus::showEvent(QShowEvent* event)
{
    QDialog::showEvent(event);
    platform::FitIntoScreen(*this);
}

void TFStatus::closeEvent(QCloseEvent* event)
{
    if (m_running)
        event->ignore();
    else
        QDialog::closeEvent(event);
}

} // namespace tabwell::exporting
