/*
 * Draws a search bar button and reports its presses to the bar. The button takes no focus itself,
 * so painting asks the bar whether it has the focus and which button is current before adding the
 * dotted rectangle.
 */
#include "components/ui/TSrchButton.h"

#include "components/ui/SearchGlyphs.h"
#include "components/ui/TDBSearchBar.h"

#include <QPainter>
#include <QStyle>
#include <QStyleOptionFocusRect>

namespace tabwell::components::ui {

namespace {
// Indexed by ButtonNumber, so the order must match its numbering.
constexpr const char* kNames[kSearchButtonCount] = {"BtnSearch", "BtnList", "BtnPreview", "BtnPrint"};
}

TSrchButton::TSrchButton(TDBSearchBar* bar, TSearchBtn kind) : QToolButton(bar), m_bar(bar), m_kind(kind)
{
    setObjectName(QString::fromLatin1(kNames[ButtonNumber(kind)]));
    setIcon(SearchButtonIcon(kind));
    setIconSize(QSize(16, 16));
    setAutoRaise(false);
    setAutoRepeat(false);
    // The bar holds the keyboard focus for its buttons.
    setFocusPolicy(Qt::NoFocus);
}

void TSrchButton::paintEvent(QPaintEvent* event)
{
    QToolButton::paintEvent(event);
    if (!m_bar || !m_bar->hasFocus() || m_bar->CurrentButton() != m_kind)
        return;
    QRect r = rect().adjusted(3, 3, -3, -3);
    if (isDown())
        r.translate(1, 1);
    QPainter painter(this);
    QPen pen(palette().color(QPalette::WindowText), 1, Qt::DotLine);
    painter.setPen(pen);
    painter.setBrush(Qt::NoBrush);
    // With a 1-pixel pen drawRect covers one pixel more to the right and below, so the size is cut
    // by one.
    painter.drawRect(r.adjusted(0, 0, -1, -1));
}

void TSrchButton::mousePressEvent(QMouseEvent* event)
{
    if (m_bar)
        m_bar->ButtonPressed(m_kind);
    QToolButton::mousePressEvent(event);
}

} // namespace tabwell::components::ui
