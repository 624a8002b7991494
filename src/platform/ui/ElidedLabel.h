#pragma once

#include <QLabel>

namespace tabwell::platform {

// A one-line label for texts of any length, such as paths: a text wider than the label is drawn with "…"
// in its middle and shown whole in the tooltip, and the label never asks its window for more width than a
// few characters, so a long text cannot make a window wider than the screen. text() is the whole text.
class ElidedLabel : public QLabel
{
    Q_OBJECT

public:
    explicit ElidedLabel(QWidget* parent = nullptr);

    // Whether the text is drawn shortened at the label's present width.
    bool IsElided() const;
    // The text as drawn at the label's present width.
    QString ShownText() const;

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;

protected:
    bool event(QEvent* event) override;
    void paintEvent(QPaintEvent* event) override;
};

} // namespace tabwell::platform
