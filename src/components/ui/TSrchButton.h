#pragma once

#include "components/SearchBtn.h"

#include <QToolButton>

namespace tabwell::components::ui {

class TDBSearchBar;

// A picture button of the search bar: its kind, a glyph with a normal and a disabled look, and the focus
// rectangle while the bar has the keyboard focus and this is the bar's current button.
class TSrchButton : public QToolButton
{
    Q_OBJECT

public:
    TSrchButton(TDBSearchBar* bar, TSearchBtn kind);

    TSearchBtn Kind() const { return m_kind; }

protected:
    void paintEvent(QPaintEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;

private:
    TDBSearchBar* m_bar;
    TSearchBtn m_kind;
};

} // namespace tabwell::components::ui
