/*
 * Lets a callback paint on a transparent pixmap and ends the painter before the pixmap is
 * returned.
 */
#include "platform/ui/PaintedPicture.h"

#include <QPainter>

namespace tabwell::platform {

QPixmap PaintedPicture(int size, const std::function<void(QPainter&)>& paint)
{
    QPixmap pixmap(size, size);
    pixmap.fill(Qt::transparent);
    {
        QPainter painter(&pixmap);
        paint(painter);
    }
    return pixmap;
}

} // namespace tabwell::platform
