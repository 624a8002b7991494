#include "components/ui/SearchGlyphs.h"

#include "platform/ui/PaintedPicture.h"

#include <QPainter>
#include <QPainterPath>

namespace tabwell::components::ui {

namespace {

// A magnifying glass: a round lens of rim width `rim` and a round-capped handle of width `grip`.
void DrawMagnifier(QPainter& p, const QColor& ink, const QRectF& lens, qreal rim, const QBrush& glass,
                   const QLineF& handle, qreal grip)
{
    p.setRenderHint(QPainter::Antialiasing, true);
    p.setPen(QPen(ink, rim));
    p.setBrush(glass);
    p.drawEllipse(lens);
    p.setPen(QPen(ink, grip, Qt::SolidLine, Qt::RoundCap));
    p.drawLine(handle);
}

void DrawGlyph(QPainter& p, TSearchBtn button, const QColor& ink, const QColor& fill)
{
    p.setRenderHint(QPainter::Antialiasing, false);
    p.setPen(ink);
    p.setBrush(fill);
    switch (button) {
    case TSearchBtn::nbSearch:
        // A magnifying glass.
        DrawMagnifier(p, ink, QRectF(2.5, 2.5, 7, 7), 1.5, fill, QLineF(9.5, 9.5, 13.5, 13.5), 2.5);
        break;
    case TSearchBtn::nbList:
        // A sheet with rows.
        p.drawRect(2, 1, 11, 13);
        for (int y = 4; y <= 11; y += 3)
            p.drawLine(4, y, 11, y);
        break;
    case TSearchBtn::nbPreview:
        // A page with a small glass over it.
        p.drawRect(1, 1, 9, 12);
        p.drawLine(3, 4, 8, 4);
        p.drawLine(3, 6, 8, 6);
        DrawMagnifier(p, ink, QRectF(7.5, 7.5, 5, 5), 1.3, Qt::NoBrush, QLineF(12, 12, 14.5, 14.5), 2);
        break;
    case TSearchBtn::nbPrint:
        // A printer with a sheet coming out.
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
    return platform::PaintedPicture(16, [&](QPainter& p) {
        if (enabled) {
            const QColor fill =
                button == TSearchBtn::nbSearch ? QColor(192, 224, 255) : QColor(255, 255, 255);
            DrawGlyph(p, button, QColor(0, 0, 128), fill);
        } else {
            // The usual disabled look: a white copy one pixel down and right, the grey outline over it.
            p.translate(1, 1);
            DrawGlyph(p, button, QColor(255, 255, 255), Qt::transparent);
            p.translate(-1, -1);
            DrawGlyph(p, button, QColor(128, 128, 128), Qt::transparent);
        }
    });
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
    return platform::PaintedPicture(32, [](QPainter& p) {
        p.setPen(QColor(0, 0, 0));
        p.setBrush(QColor(255, 255, 224));
        p.drawRect(1, 3, 22, 17);
        p.setPen(QColor(0, 0, 128));
        for (int y = 7; y <= 16; y += 3)
            p.drawLine(4, y, 19, y);
        DrawMagnifier(p, QColor(0, 0, 128), QRectF(12, 10, 12, 12), 2.5, QColor(192, 224, 255, 200),
                      QLineF(22.5, 20.5, 29, 27), 4);
    });
}

} // namespace tabwell::components::ui
