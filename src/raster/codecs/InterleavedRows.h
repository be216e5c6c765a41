#pragma once
// Rows of 8-bit interleaved RGB or RGBA (as libheif and libjxl hand out their pictures) as the
// 0xAARRGGBB pixels the codecs' row sinks take.
#include <cstdint>

namespace lumadeck {

// width pixels of channels (3: R G B, opaque; 4: R G B A) bytes each, from source to out.
inline void InterleavedToArgb(const uint8_t* source, int channels, int32_t width, uint32_t* out) {
    if (channels == 4) {
        for (int32_t x = 0; x < width; ++x, source += 4)
            out[x] = uint32_t{source[3]} << 24 | uint32_t{source[0]} << 16 |
                     uint32_t{source[1]} << 8 | source[2];
    } else {
        for (int32_t x = 0; x < width; ++x, source += 3)
            out[x] = 0xFF000000u | uint32_t{source[0]} << 16 | uint32_t{source[1]} << 8 | source[2];
    }
}

} // namespace lumadeck
