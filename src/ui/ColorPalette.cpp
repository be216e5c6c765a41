/*
 * Places the drop-down palette on screen and holds the custom colours in a function-local static.
 */
#include "ui/ColorPalette.h"

namespace lumadeck {

TPoint PalettePosition(const TRect& owner, int width, int height, const TRect& workArea) {
    TPoint at{owner.Left, owner.Bottom};
    if (at.Y + height > workArea.Bottom) at.Y = owner.Top - height;
    if (at.X + width > workArea.Right) at.X = workArea.Right - width;
    // Comes last, so a palette wider than the work area keeps its left edge inside.
    if (at.X < workArea.Left) at.X = workArea.Left;
    return at;
}

std::array<TColor, 16>& CustomColors() {
    static std::array<TColor, 16> colors = [] {
        std::array<TColor, 16> white;
        white.fill(clWhite);
        return white;
    }();
    return colors;
}

} // namespace lumadeck
