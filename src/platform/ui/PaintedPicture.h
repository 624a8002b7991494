#pragma once

#include <QPixmap>

#include <functional>

class QPainter;

namespace tabwell::platform {

// A square picture of `size` pixels, transparent where `paint` leaves it: the program draws its glyphs and
// pictures itself.
QPixmap PaintedPicture(int size, const std::function<void(QPainter&)>& paint);

} // namespace tabwell::platform
