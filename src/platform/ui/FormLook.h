#pragma once

#include <QFont>

class QWidget;

namespace tabwell::platform {

// The font the program's forms are designed in: Arial at 11 pixels.
QFont FormFont();

// Gives a form that font and black window text, which its labels and frames inherit.
void ApplyFormLook(QWidget& form);

} // namespace tabwell::platform
