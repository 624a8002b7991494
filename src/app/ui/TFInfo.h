#pragma once

#include <QDialog>

class QPushButton;
class QTextEdit;

namespace tabwell::app {

// The about box: the program's name and what it is for, closed by OK or Esc.
class TFInfo : public QDialog
{
    Q_OBJECT

public:
    explicit TFInfo(QWidget* parent = nullptr);

    QTextEdit* Memo1 = nullptr;
    QPushButton* Button1 = nullptr;

public slots:
    void Button1Click();

protected:
    void keyPressEvent(QKeyEvent* event) override;
    void showEvent(QShowEvent* event) override;
};

} // namespace tabwell::app
