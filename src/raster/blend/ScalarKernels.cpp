// The portable kernels: the reference every vector kernel equals, the tails they leave, and
// the only kernel of the 24-bit rows.
#include "raster/blend/Kernels.h"

namespace lumadeck::blend::kernels {

void ScreenScalar(uint32_t* screen, uint8_t* work, const uint8_t* src, const uint8_t* weights,
                  size_t pixels, int32_t alpha) {
    for (size_t i = 0; i < pixels; ++i, work += 3, src += 3) {
        const uint32_t out =
            BlendPixel(screen[i], Rgb24(src), Factor(weights[i], static_cast<uint32_t>(alpha)));
        screen[i] = out;
        work[0] = static_cast<uint8_t>(out);
        work[1] = static_cast<uint8_t>(out >> 8);
        work[2] = static_cast<uint8_t>(out >> 16);
    }
}

void PixelScalar(uint32_t* screen, const uint32_t* src, const uint8_t* weights, size_t pixels,
                 int32_t alpha) {
    for (size_t i = 0; i < pixels; ++i) {
        const uint32_t a =
            Factor(weights != nullptr ? weights[i] : 255u, static_cast<uint32_t>(alpha));
        if (a != 0) screen[i] = BlendPixel(screen[i], src[i], a);
    }
}

} // namespace lumadeck::blend::kernels
