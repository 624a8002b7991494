/*
 * Sizes and places windows within a screen's available area. FitIntoScreen takes the frame's
 * margins off the area to limit the size, then adds them to the settled size to limit the
 * position, so the size has to come first.
 */
#include "platform/ui/ScreenFit.h"

#include <QGuiApplication>
#include <QScreen>
#include <QStyle>
#include <QWidget>

#include <algorithm>

namespace tabwell::platform {

void FitIntoScreen(QWidget& window)
{
    const QScreen* screen = window.screen();
    if (!screen)
        screen = QGuiApplication::primaryScreen();
    if (!screen)
        return;
    const QRect area = screen->availableGeometry();

    // The frame of the window system is known once the window is up; before that, room for a title bar.
    QMargins frame;
    if (window.isVisible() && window.frameGeometry() != window.geometry()) {
        const QRect outer = window.frameGeometry();
        const QRect inner = window.geometry();
        frame = QMargins(inner.left() - outer.left(), inner.top() - outer.top(),
                         outer.right() - inner.right(), outer.bottom() - inner.bottom());
    } else if (!window.windowFlags().testFlag(Qt::FramelessWindowHint)) {
        const int border = 2;
        frame =
            QMargins(border, window.style()->pixelMetric(QStyle::PM_TitleBarHeight) + border, border, border);
    }

    const QSize room = area.size().shrunkBy(frame);
    // The minimum size is applied last and so wins over the room when both cannot be met.
    const QSize size = window.size().boundedTo(room).expandedTo(window.minimumSize());
    if (size != window.size())
        window.resize(size);

    const QSize outer = size.grownBy(frame);
    const QPoint at = window.pos();
    // QRect::right() is the last column inside, hence the + 1: an area from 0 to 1919 and an outer
    // width of 800 allow x up to 1120. A window wider than the area keeps its left edge visible.
    const int x = std::max(area.left(), std::min(at.x(), area.right() + 1 - outer.width()));
    const int y = std::max(area.top(), std::min(at.y(), area.bottom() + 1 - outer.height()));
    if (QPoint(x, y) != at)
        window.move(x, y);
}

void CentreOnPrimaryScreen(QWidget& window)
{
    // The centring below needs the final size.
    window.adjustSize();
    if (const QScreen* screen = QGuiApplication::primaryScreen()) {
        const QRect area = screen->availableGeometry();
        window.move(area.center() - QPoint(window.width() / 2, window.height() / 2));
    }
}

} // namespace tabwell::platform
