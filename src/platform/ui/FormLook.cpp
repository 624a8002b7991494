/*
 * Sizes the font in pixels, not points, and changes one colour in a copy of the form's own
 * palette.
 */
#include "platform/ui/FormLook.h"

#include <QPalette>
#include <QWidget>

namespace tabwell::platform {

QFont FormFont()
{
    QFont font("Arial");
    font.setPixelSize(11);
    return font;
}

void ApplyFormLook(QWidget& form)
{
    form.setFont(FormFont());
    QPalette black = form.palette();
    black.setColor(QPalette::WindowText, Qt::black);
    form.setPalette(black);
}

} // namespace tabwell::platform
