#pragma once
// The weights of a key-colour mask, one byte per pixel, as the alpha blending bitmap and the
// fades use them: 0 where a pixel lies within a summed channel distance of 3 * tolerance of
// the key (exactly the key when tolerance is 0), 255 elsewhere, and, with edge smoothing, 136
// for a non-zero pixel with a zero neighbour above, left, below or right. Neighbours outside
// the picture wrap as TQBitmap::GetPixel reads them.
#include "platform/Bitmap.h"

#include <cstdint>
#include <functional>
#include <vector>

namespace lumadeck {

// Delivers row y of the picture as pixels 0x00RRGGBB (top bytes are ignored): either a pointer
// into the picture or scratch (room for one row) filled with it.
using RowReader = std::function<const uint32_t*(int32_t y, uint32_t* scratch)>;

// weights gets w * h bytes, rows packed.
void BuildKeyWeights(int32_t w, int32_t h, const RowReader& readRow, uint32_t key,
                     int32_t tolerance, bool edgeSmoothing, std::vector<uint8_t>& weights);

// The weights of a platform bitmap, edges smoothed.
void BuildKeyWeights(const TBitmap& picture, uint32_t key, int32_t tolerance,
                     std::vector<uint8_t>& weights);

} // namespace lumadeck
