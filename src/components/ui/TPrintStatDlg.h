#pragma once

#include "components/ListPrint.h"

#include <QDialog>
#include <QElapsedTimer>

class QFrame;
class QLabel;
class QProgressBar;
class QPushButton;

namespace tabwell::components::ui {

// The progress dialog of list printing: the records printed so far, a gauge and Cancel. It is not modal;
// the print lets the event loop run through it at the first record and then whenever the repaint interval
// has passed, so the Cancel click gets through and the dialog repaints.
class TPrintStatDlg : public QDialog, public ListPrintProgress
{
    Q_OBJECT

public:
    static constexpr int kRepaintIntervalMs = 15;

    explicit TPrintStatDlg(QWidget* owner = nullptr);

    bool Cancelled() const override { return m_cancelled; }

    void Show() override;
    void ProcessMessages() override;
    void StepProgress(int32_t count, int gauge) override;
    void Hide() override;

    QPushButton* BitBtn1 = nullptr;
    QProgressBar* Gauge1 = nullptr;
    QLabel* Label1 = nullptr;
    QLabel* Label2 = nullptr;
    QFrame* Bevel1 = nullptr;

public slots:
    void FormShow();
    void BitBtn1Click();

protected:
    void showEvent(QShowEvent* event) override;
    // Esc presses Cancel, as the Cancel button's key.
    void reject() override;

private:
    bool m_cancelled = false;
    bool m_repaintDue = false;
    QElapsedTimer m_sinceRepaint;
};

} // namespace tabwell::components::ui
