#pragma once

#include "components/SearchBtn.h"

#include <array>

namespace tabwell::components {

struct BarRect
{
    int left = 0;
    int top = 0;
    int width = 0;
    int height = 0;
    bool operator==(const BarRect&) const = default;
};

inline constexpr int kChooserWidth = 145;
inline constexpr int kMinButtonWidth = 20;
inline constexpr int kMinButtonHeight = 18;

// What the bar's geometry depends on. `width` and `height` are the size asked for; `currentWidth` and
// `currentHeight` the bar's size at the moment (the buttons take the current height, hidden buttons sit just
// right of the current width). A bar that a layout sizes counts as aligned.
struct BarLayoutRequest
{
    int width = 0;
    int height = 0;
    int currentWidth = 0;
    int currentHeight = 0;
    bool aligned = false;
    TButtonSet visible = TButtonSet::All();
    int chooserWidth = kChooserWidth;
    int lastClientHeight = 0; // the chooser's client height at its last layout, 0 before the first
};

struct BarLayout
{
    int width = 0; // the size the bar takes
    int height = 0;
    int buttonWidth = 0;
    std::array<BarRect, kSearchButtonCount> buttons{};
    BarRect chooser;
};

// The bar's geometry: the width of each visible button, the pixels left over handed out one by one (the
// first going to the button in the middle), hidden buttons outside the bar, the chooser behind the last
// visible button, and the height of the chooser once it has been laid out. Neighbouring buttons overlap by
// one pixel.
BarLayout ArrangeButtons(const BarLayoutRequest& request);

} // namespace tabwell::components
