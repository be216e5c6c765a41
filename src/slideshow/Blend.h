#pragma once
// The pixel work of the fades. The arithmetic is that of the alpha blending bitmap
// (talphabitmap): a key-colour mask with soft edges (KeyWeights.h), and per channel
//     a = weight * level div 255;  out = (picture * a + screen * (256 - a)) shr 8
// over what the canvas shows at that moment. It runs straight on the canvas's pixels, so a
// full-screen blend needs no full-screen copies of the screen, the picture and the mask.
#include "platform/Bitmap.h"
#include "raster/KeyWeights.h"

#include <cstdint>
#include <vector>

namespace lumadeck {

// Blends the area (sx, sy, w x h) of picture over canvas at (x, y) at the given level, with
// the weights of that area (w per row, null: fully opaque). Parts outside the canvas are left
// out.
void BlendOnto(Canvas& canvas, int32_t x, int32_t y, const TBitmap& picture, int32_t sx, int32_t sy,
               int32_t w, int32_t h, const uint8_t* weights, int32_t level);

} // namespace lumadeck
