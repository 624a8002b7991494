/*
 * Works out the bar's rectangles from the request alone: the size is raised to its minimum, the
 * common button width derived from it, and the buttons are then placed from left to right.
 */
#include "components/SearchBarLayout.h"

#include <algorithm>

namespace tabwell::components {

BarLayout ArrangeButtons(const BarLayoutRequest& request)
{
    BarLayout out;
    int n = request.visible.Count();
    if (n == 0)
        n = 1;
    // Four buttons and a chooser of 145 need at least 19 * 4 + 1 + 145 = 222 pixels.
    int w = std::max(request.width, (kMinButtonWidth - 1) * n + 1 + request.chooserWidth);
    int h = std::max(request.height, kMinButtonHeight);
    // Integer division truncating toward zero, as the widths are never negative here.
    out.buttonWidth = (w - 1 - request.chooserWidth) / n + 1;
    const int used = (out.buttonWidth - 1) * n + 1 + request.chooserWidth;
    if (!request.aligned)
        w = used;
    const int space = w - used;
    int gap = n / 2;
    int x = 0;
    for (TSearchBtn button : kSearchButtons) {
        BarRect& rect = out.buttons[static_cast<size_t>(ButtonNumber(button))];
        if (request.visible.Contains(button)) {
            int extra = 0;
            if (space != 0) {
                // space is the remainder of the division above, so it stays below n and one extra
                // pixel per button is enough. With n = 4 and space = 2, gap goes 2, 0, -2 (back to
                // 2), 0, -2: the second and fourth buttons grow.
                gap -= space;
                if (gap < 0) {
                    gap += n;
                    extra = 1;
                }
            }
            rect = {x, 0, out.buttonWidth + extra, request.currentHeight};
            x += out.buttonWidth - 1 + extra;
        } else {
            rect = {request.currentWidth + 1, 0, out.buttonWidth, request.currentHeight};
        }
    }
    out.chooser = {x + 1, 0, request.chooserWidth, request.currentHeight};
    if (request.lastClientHeight > 0 && request.lastClientHeight != h)
        h = request.lastClientHeight;
    out.width = w;
    out.height = h;
    return out;
}

} // namespace tabwell::components
