#pragma once

#include "components/SearchBtn.h"

#include <QIcon>
#include <QPixmap>

namespace tabwell::components::ui {

// The 16 x 16 glyphs of the search bar's buttons, painted here: the normal look and the disabled one (grey,
// embossed), side by side as one icon.
QPixmap SearchButtonGlyph(TSearchBtn button, bool enabled);
QIcon SearchButtonIcon(TSearchBtn button);
// The 32 x 32 picture of the search mask: a magnifying glass over a card.
QPixmap SearchMaskPicture();

} // namespace tabwell::components::ui
