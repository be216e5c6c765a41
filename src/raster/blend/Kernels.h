#pragma once
// The kernels behind BlendRows.h, one file per instruction set (the 24-bit rows of the alpha
// blending bitmap have the portable one only). All of them rest on two exact identities:
//   w * alpha div 255             == ((w * alpha) * 0x8081) shr 23   for w * alpha <= 65025
//   (s * a + d * (256 - a)) shr 8 == d + floor((s - d) * a / 256)
// The vector kernels keep every pixel in a 32-bit lane and split it into two 16-bit lane pairs
// by masks and shifts (blue and red, then green), so no byte unpacking is needed; per lane
// floor((s - d) * a / 256) is the high half of the signed product (2 * (s - d)) * (128 * a).
#include <cstddef>
#include <cstdint>

namespace lumadeck::blend::kernels {

// w * alpha div 255, for w and alpha in 0..255.
inline uint32_t Factor(uint32_t w, uint32_t alpha) {
    return alpha == 255 ? w : (w * alpha * 0x8081u) >> 23;
}

// One pixel: s over d with factor a, as 0x00RRGGBB. Blue and red share one product and green
// has its own; no field reaches the next because every field stays below 256 * 256.
inline uint32_t BlendPixel(uint32_t d, uint32_t s, uint32_t a) {
    const uint32_t na = 256 - a;
    const uint32_t rb = (((s & 0xFF00FF) * a + (d & 0xFF00FF) * na) >> 8) & 0xFF00FF;
    const uint32_t g = (((s & 0x00FF00) * a + (d & 0x00FF00) * na) >> 8) & 0x00FF00;
    return rb | g;
}

inline uint32_t Rgb24(const uint8_t* p) {
    return uint32_t{p[0]} | uint32_t{p[1]} << 8 | uint32_t{p[2]} << 16;
}

void ScreenScalar(uint32_t* screen, uint8_t* work, const uint8_t* src, const uint8_t* weights,
                  size_t pixels, int32_t alpha);
void PixelScalar(uint32_t* screen, const uint32_t* src, const uint8_t* weights, size_t pixels,
                 int32_t alpha);

#if defined(__x86_64__) || defined(__i386__)
#define LUMADECK_BLEND_X86 1

// Everything between LUMADECK_TARGET_BEGIN("features") and LUMADECK_TARGET_END is compiled for
// those instruction-set features, with GCC and with clang alike. Only project code goes in
// between: library headers are included before, so none of their inline functions is built
// for a processor that may lack the features.
#define LUMADECK_PRAGMA(x) _Pragma(#x)
#if defined(__clang__)
#define LUMADECK_TARGET_BEGIN(features)                                                            \
    LUMADECK_PRAGMA(clang attribute push(__attribute__((target(features))), apply_to = function))
#define LUMADECK_TARGET_END LUMADECK_PRAGMA(clang attribute pop)
#else
#define LUMADECK_TARGET_BEGIN(features)                                                            \
    LUMADECK_PRAGMA(GCC push_options) LUMADECK_PRAGMA(GCC target(features))
#define LUMADECK_TARGET_END LUMADECK_PRAGMA(GCC pop_options)
#endif

void PixelSsse3(uint32_t* screen, const uint32_t* src, const uint8_t* weights, size_t pixels,
                int32_t alpha);
void PixelAvx2(uint32_t* screen, const uint32_t* src, const uint8_t* weights, size_t pixels,
               int32_t alpha);
void PixelAvx512(uint32_t* screen, const uint32_t* src, const uint8_t* weights, size_t pixels,
                 int32_t alpha);
#endif

} // namespace lumadeck::blend::kernels
