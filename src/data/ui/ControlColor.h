#pragma once

class QColor;
class QWidget;

namespace tabwell::data::ui {

// The colour of an input control: its palette's Base role, which the controls and grids paint behind text.
// The palette is left alone when it has that colour already.
void SetControlColor(QWidget* control, const QColor& color);

} // namespace tabwell::data::ui
