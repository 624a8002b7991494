#include "components/ui/SearchGlyphs.h"

#include <QPainter>
#include <QPainterPath>

namespace tabwell::components::ui {

namespace {

void DrawGlyph(QPainter &p, TSearchBtn button, const QColor &ink, const QColor &fill)
{
    p.setRenderHint(QPainter::Antialiasing, false);
    switch (button) {
    case TSearchBtn::nbSearch:
        // A magnifying glass.
        p.setPen(QPen(ink, 1.5));
        p.setBrush(fill);
        p.setRenderHint(QPainter::Antialiasing, true);
        p.drawEllipse(QRectF(2.5, 2.5, 7, 7));
        p.setPen(QPen(ink, 2.5, Qt::SolidLine, Qt::RoundCap));
        p.drawLine(QPointF(9.5, 9.5), QPointF(13.5, 13.5));
        break;
    case TSearchBtn::nbList:
        // A sheet with rows.
        p.setPen(ink);
        p.setBrush(fill);
        p.drawRect(2, 1, 11, 13);
        for (int y = 4; y <= 11; y += 3)
            p.drawLine(4, y, 11, y);
        break;
    case TSearchBtn::nbPreview:
        // A page with a small glass over it.
        p.setPen(ink);
        p.setBrush(fill);
        p.drawRect(1, 1, 9, 12);
        p.drawLine(3, 4, 8, 4);
        p.drawLine(3, 6, 8, 6);
        p.setRenderHint(QPainter::Antialiasing, true);
        p.setBrush(Qt::NoBrush);
        p.setPen(QPen(ink, 1.3));
        p.drawEllipse(QRectF(7.5, 7.5, 5, 5));
        p.setPen(QPen(ink, 2, Qt::SolidLine, Qt::RoundCap));
        p.drawLine(QPointF(12, 12), QPointF(14.5, 14.5));
        break;
    case TSearchBtn::nbPrint:
        // A printer with a sheet coming out.
        p.setPen(ink);
        p.setBrush(fill);
        p.drawRect(4, 1, 7, 5);
        p.drawRect(1, 6, 13, 6);
        p.drawRect(4, 10, 7, 4);
        p.drawPoint(12, 8);
        break;
    }
}

} // namespace

QPixmap SearchButtonGlyph(TSearchBtn button, bool enabled)
{
    QPixmap pixmap(16, 16);
    pixmap.fill(Qt::transparent);
    QPainter p(&pixmap);
    if (enabled) {
        const QColor fill = button == TSearchBtn::nbSearch ? QColor(192, 224, 255) : QColor(255, 255, 255);
        DrawGlyph(p, button, QColor(0, 0, 128), fill);
    } else {
        // The usual disabled look: a white copy one pixel down and right, the grey outline over it.
        p.translate(1, 1);
        DrawGlyph(p, button, QColor(255, 255, 255), Qt::transparent);
        p.translate(-1, -1);
        DrawGlyph(p, button, QColor(128, 128, 128), Qt::transparent);
    }
    return pixmap;
}

QIcon SearchButtonIcon(TSearchBtn button)
{
    QIcon icon;
    icon.addPixmap(SearchButtonGlyph(button, true), QIcon::Normal);
    icon.addPixmap(SearchButtonGlyph(button, false), QIcon::Disabled);
    return icon;
}

QPixmap SearchMaskPicture()
{
    QPixmap pixmap(32, 32);
    pixmap.fill(Qt::transparent);
    QPainter p(&pixmap);
    p.setPen(QColor(0, 0, 0));
    p.setBrush(QColor(255, 255, 224));
    p.drawRect(1, 3, 22, 17);
    p.setPen(QColor(0, 0, 128));
    for (int y = 7; y <= 16; y += 3)
        p.drawLine(4, y, 19, y);
    p.setRenderHint(QPainter::Antialiasing, true);
    p.setPen(QPen(QColor(0, 0, 128), 2.5));
    p.setBrush(QColor(192, 224, 255, 200));
    p.drawEllipse(QRectF(12, 10, 12, 12));
    p.setPen(QPen(QColor(0, 0, 128), 4, Qt::SolidLine, Qt::RoundCap));
    p.drawLine(QPointF(22.5, 20.5), QPointF(29, 27));
    return pixmap;
}

} // namespace tabwell::components::ui
