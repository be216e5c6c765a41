#pragma once
// The colour buttons' drop-down palette apart from any toolkit: its 20 colours, where the
// window drops, and the colour dialog's custom colours that every colour button shares.
#include "platform/Color.h"
#include "platform/Geometry.h"

#include <array>

namespace lumadeck {

// The palette colours, column by column, top to bottom (0x00BBGGRR): 4 columns of 5.
inline constexpr int PaletteColumns = 4;
inline constexpr int PaletteRows = 5;
inline constexpr std::array<TColor, 20> PaletteColors{
    0xFFFFFF, 0x0000FF, 0x00FF00, 0xFF0000, 0xBFD7BF, // column 1
    0x000000, 0x00007F, 0x007F00, 0x7F0000, 0xEFBF9F, // column 2
    0xBFBFBF, 0x00FFFF, 0xFFFF00, 0xFF00FF, 0xEFF7FF, // column 3
    0x7F7F7F, 0x007F7F, 0x7F7F00, 0x7F007F, 0x9F9F9F, // column 4
};

// The colour of the swatch in column 0..3, row 0..4.
constexpr TColor PaletteColor(int column, int row) {
    return PaletteColors[column * PaletteRows + row];
}

// Where the palette window of the given size goes for a button at `owner` (screen pixels):
// below the button, or above it when the work area has no room below; moved sideways to stay
// inside the work area.
TPoint PalettePosition(const TRect& owner, int width, int height, const TRect& workArea);

// The colour dialog's 16 custom colours (2 rows of 8, all white at first); kept for the rest
// of the run and shared by every colour button. UI thread only.
std::array<TColor, 16>& CustomColors();

} // namespace lumadeck
