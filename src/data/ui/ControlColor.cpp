/*
 * Changes a copy of the control's palette and sets it back, so roles other than Base keep their
 * colours.
 */
#include "data/ui/ControlColor.h"

#include <QPalette>
#include <QWidget>

namespace tabwell::data::ui {

void SetControlColor(QWidget* control, const QColor& color)
{
    QPalette palette = control->palette();
    if (palette.color(QPalette::Base) == color)
        return;
    palette.setColor(QPalette::Base, color);
    control->setPalette(palette);
}

} // namespace tabwell::data::ui
