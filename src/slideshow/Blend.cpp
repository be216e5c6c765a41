#include "slideshow/Blend.h"

#include "raster/BlendRows.h"

#include <algorithm>

namespace lumadeck {

void BlendOnto(Canvas& canvas, int32_t x, int32_t y, const TBitmap& picture, int32_t sx, int32_t sy,
               int32_t w, int32_t h, const uint8_t* weights, int32_t level) {
    level = std::clamp(level, 0, 255);
    // Only the part of the area that lies inside the picture counts; the canvas clips the rest.
    const int32_t left = std::max({x, x - sx});
    const int32_t top = std::max({y, y - sy});
    const int32_t right = std::min(x + w, x + (picture.Width() - sx));
    const int32_t bottom = std::min(y + h, y + (picture.Height() - sy));
    if (right <= left || bottom <= top) return;
    ModifyPixels(canvas, Rect(left, top, right, bottom),
                 [&](int32_t row, int32_t column, uint32_t* pixels, int32_t count) {
                     const int32_t ay = top + row - y; // row and column within the area
                     const int32_t ax = left + column - x;
                     const uint8_t* m =
                         weights != nullptr ? weights + static_cast<size_t>(ay) * w + ax : nullptr;
                     blend::BlendPixelRow(pixels, picture.ScanLine(sy + ay) + sx + ax, m,
                                          static_cast<size_t>(count), level);
                 });
}

} // namespace lumadeck
