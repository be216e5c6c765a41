#pragma once
// A decoded picture in memory: rows top to bottom, one 32-bit pixel 0xAARRGGBB each.
// Alpha is 255 for opaque pixels and 0 for transparent ones (GIF transparency; the codecs of
// formats with an alpha channel make it binary at half); nothing in between is produced by the
// decoders.
#include <cstddef>
#include <cstdint>
#include <vector>

namespace lumadeck {

struct PixelImage {
    int32_t Width = 0;
    int32_t Height = 0;
    bool HasTransparency = false;
    std::vector<uint32_t> Pixels; // Width * Height entries

    uint32_t* Row(int32_t y) { return Pixels.data() + static_cast<size_t>(y) * Width; }
    const uint32_t* Row(int32_t y) const { return Pixels.data() + static_cast<size_t>(y) * Width; }
    bool Empty() const { return Width <= 0 || Height <= 0; }
};

} // namespace lumadeck
