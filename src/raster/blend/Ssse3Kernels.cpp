// Four pixels per step in 128-bit vectors.
#include "raster/blend/Kernels.h"

#ifdef LUMADECK_BLEND_X86
#include <cstring>
#include <immintrin.h>

LUMADECK_TARGET_BEGIN("ssse3")
#include "raster/blend/Lanes.h"

namespace lumadeck::blend::kernels {

namespace {

struct Lanes128 {
    using Vec = __m128i;
    using U16 = uint16_t __attribute__((vector_size(16)));
    using U32 = uint32_t __attribute__((vector_size(16)));
    static U16 MulHi(U16 a, U16 b) { return (U16)_mm_mulhi_epi16((Vec)a, (Vec)b); }
    static U16 MulHiU(U16 a, U16 b) { return (U16)_mm_mulhi_epu16((Vec)a, (Vec)b); }
};

// The weights of four pixels, each in both 16-bit halves of its lane.
inline __m128i Weights(const uint8_t* weights) {
    uint32_t four;
    std::memcpy(&four, weights, 4);
    // An index of -1 has its top bit set, which makes the shuffle write 0. Weights 10, 20, 30, 40
    // thus give lane 0 the 16-bit halves 10 and 10.
    return _mm_shuffle_epi8(_mm_cvtsi32_si128(static_cast<int>(four)),
                            _mm_setr_epi8(0, -1, 0, -1, 1, -1, 1, -1, 2, -1, 2, -1, 3, -1, 3, -1));
}

} // namespace

void PixelSsse3(uint32_t* screen, const uint32_t* src, const uint8_t* weights, size_t pixels,
                int32_t alpha) {
    // Without weights every factor is alpha itself, times 128; the largest, 255 * 128 = 32640,
    // still fits the signed 16-bit product in Blend.
    const __m128i opaque = _mm_set1_epi16(static_cast<short>(Factor(255, alpha) << 7));
    size_t i = 0;
    for (; i + 4 <= pixels; i += 4) {
        const __m128i a =
            weights != nullptr ? Factors<Lanes128>(Weights(weights + i), alpha) : opaque;
        // All four factors are 0 when every 16-bit compare matches and sets all 16 mask bits; the
        // screen then stays untouched, as in PixelScalar.
        if (_mm_movemask_epi8(_mm_cmpeq_epi16(a, _mm_setzero_si128())) == 0xFFFF) continue;
        const __m128i s = _mm_loadu_si128(reinterpret_cast<const __m128i*>(src + i));
        const __m128i d = _mm_loadu_si128(reinterpret_cast<const __m128i*>(screen + i));
        _mm_storeu_si128(reinterpret_cast<__m128i*>(screen + i), Blend<Lanes128>(d, s, a));
    }
    // The last 0 to 3 pixels go one by one; a null weights pointer is passed on as null, not
    // offset.
    PixelScalar(screen + i, src + i, weights != nullptr ? weights + i : nullptr, pixels - i, alpha);
}

} // namespace lumadeck::blend::kernels

LUMADECK_TARGET_END
#endif
