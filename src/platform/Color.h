#pragma once
// Colours in the component library's format 0x00BBGGRR (red in the low byte). Pixels of
// pixel bitmaps and decoded pictures are 0x00RRGGBB, the reverse byte order.
#include <cstdint>

namespace lumadeck {

using TColor = uint32_t;

constexpr TColor clBlack = 0x000000;
constexpr TColor clWhite = 0xFFFFFF;
constexpr TColor clFuchsia = 0xFF00FF; // the key colour of compositions
constexpr TColor clGray = 0x808080;

// 0x00BBGGRR <-> 0x00RRGGBB; the same operation both ways.
constexpr uint32_t SwapRedBlue(uint32_t c) {
    return ((c & 0xFF) << 16) | (c & 0xFF00) | ((c >> 16) & 0xFF);
}
constexpr uint32_t ColorToPixel(TColor c) {
    return SwapRedBlue(c);
}
constexpr TColor PixelToColor(uint32_t p) {
    return SwapRedBlue(p);
}

} // namespace lumadeck
