/*
 * Shows how far a print has got and records the wish to stop it. Show opens the window, whose show
 * event resets its state through FormShow. ProcessMessages then sets m_repaintDue when it has run
 * the event loop, and StepProgress draws only when that flag is set, and clears it. Cancel just
 * sets a flag that Cancelled reports; it does not hide the window.
 */
#include "components/ui/TPrintStatDlg.h"

#include "platform/ui/FormLook.h"
#include "platform/ui/GuardedSlot.h"
#include "platform/ui/ScreenFit.h"

#include <QApplication>
#include <QFrame>
#include <QLabel>
#include <QProgressBar>
#include <QPushButton>
#include <QScreen>

namespace tabwell::components::ui {

TPrintStatDlg::TPrintStatDlg(QWidget* owner)
    : QDialog(owner,
              Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint | Qt::WindowMinimizeButtonHint)
{
    setObjectName("PrintStatDlg");
    setWindowTitle("Print");
    setFixedSize(308, 158);
    platform::ApplyFormLook(*this);

    BitBtn1 = new QPushButton("&Cancel", this);
    BitBtn1->setObjectName("BitBtn1");
    BitBtn1->setGeometry(200, 100, 89, 24);
    BitBtn1->setDefault(true);

    Gauge1 = new QProgressBar(this);
    Gauge1->setObjectName("Gauge1");
    Gauge1->setGeometry(20, 20, 257, 25);
    Gauge1->setRange(0, 100);
    Gauge1->setValue(0);
    Gauge1->setTextVisible(true);
    Gauge1->setFormat("%p%");
    Gauge1->setAlignment(Qt::AlignCenter);

    Label1 = new QLabel(this);
    Label1->setObjectName("Label1");
    Label1->setGeometry(20, 60, 97, 16);
    Label2 = new QLabel(this);
    Label2->setObjectName("Label2");
    Label2->setGeometry(128, 60, 97, 16);

    Bevel1 = new QFrame(this);
    Bevel1->setObjectName("Bevel1");
    Bevel1->setGeometry(8, 10, 281, 83);
    Bevel1->setFrameShape(QFrame::Box);
    Bevel1->setFrameShadow(QFrame::Sunken);
    // Created last, the frame would otherwise lie over the gauge and the labels.
    Bevel1->lower();

    connect(BitBtn1, &QPushButton::clicked, this,
            [this] { platform::GuardedSlot([this] { BitBtn1Click(); }); });
}

void TPrintStatDlg::FormShow()
{
    m_cancelled = false;
    Label1->clear();
    Label2->clear();
    Gauge1->setValue(0);
    repaint();
}

void TPrintStatDlg::BitBtn1Click()
{
    m_cancelled = true;
}

// Esc ends up here, and since QDialog::reject is not called the window stays up.
void TPrintStatDlg::reject()
{
    BitBtn1Click();
}

void TPrintStatDlg::showEvent(QShowEvent* event)
{
    QDialog::showEvent(event);
    if (const QScreen* screen = this->screen())
        move(screen->availableGeometry().center() - rect().center());
    platform::FitIntoScreen(*this);
    FormShow();
}

void TPrintStatDlg::Show()
{
    show();
    raise();
    // The text is set after show(), because the show event runs FormShow, which clears both
    // labels.
    Label1->setText("Record");
    repaint();
    // An invalid timer makes the next ProcessMessages run the loop at once; with calls at 0, 10
    // and 15 ms it runs at 0 and 15.
    m_sinceRepaint.invalidate();
    m_repaintDue = false;
}

void TPrintStatDlg::ProcessMessages()
{
    // The event loop runs at the first record and then once per repaint interval; a list of a million records
    // would spend most of its time in the loop otherwise.
    if (m_sinceRepaint.isValid() && m_sinceRepaint.elapsed() < kRepaintIntervalMs)
        return;
    m_sinceRepaint.start();
    QApplication::processEvents();
    m_repaintDue = true;
}

void TPrintStatDlg::StepProgress(int32_t count, int gauge)
{
    if (!m_repaintDue)
        return;
    m_repaintDue = false;
    Label2->setText(QString::number(count));
    // A QProgressBar ignores a value outside its range, so 104 is cut to 100 instead of leaving
    // the gauge where it was.
    Gauge1->setValue(std::min(gauge, 100));
    Label2->repaint();
}

void TPrintStatDlg::Hide()
{
    hide();
}

} // namespace tabwell::components::ui
