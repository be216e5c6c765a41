// Eight pixels per step in 256-bit vectors.
#include "raster/blend/Kernels.h"

#ifdef LUMADECK_BLEND_X86
#include <cstring>
#include <immintrin.h>

LUMADECK_TARGET_BEGIN("avx2")
#include "raster/blend/Lanes.h"

namespace lumadeck::blend::kernels {

namespace {

struct Lanes256 {
    using Vec = __m256i;
    using U16 = uint16_t __attribute__((vector_size(32)));
    using U32 = uint32_t __attribute__((vector_size(32)));
    static U16 MulHi(U16 a, U16 b) { return (U16)_mm256_mulhi_epi16((Vec)a, (Vec)b); }
    static U16 MulHiU(U16 a, U16 b) { return (U16)_mm256_mulhi_epu16((Vec)a, (Vec)b); }
};

// The weights of eight pixels, each in both 16-bit halves of its lane: the eight bytes go to
// both 128-bit halves, and each half picks its four.
inline __m256i Weights(const uint8_t* weights) {
    int64_t eight;
    std::memcpy(&eight, weights, 8);
    return _mm256_shuffle_epi8(
        _mm256_set1_epi64x(eight),
        _mm256_setr_epi8(0, -1, 0, -1, 1, -1, 1, -1, 2, -1, 2, -1, 3, -1, 3, -1, //
                         4, -1, 4, -1, 5, -1, 5, -1, 6, -1, 6, -1, 7, -1, 7, -1));
}

} // namespace

void PixelAvx2(uint32_t* screen, const uint32_t* src, const uint8_t* weights, size_t pixels,
               int32_t alpha) {
    const __m256i opaque = _mm256_set1_epi16(static_cast<short>(Factor(255, alpha) << 7));
    size_t i = 0;
    for (; i + 8 <= pixels; i += 8) {
        const __m256i a =
            weights != nullptr ? Factors<Lanes256>(Weights(weights + i), alpha) : opaque;
        if (_mm256_testz_si256(a, a)) continue; // all factors 0: nothing changes
        const __m256i s = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(src + i));
        const __m256i d = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(screen + i));
        _mm256_storeu_si256(reinterpret_cast<__m256i*>(screen + i), Blend<Lanes256>(d, s, a));
    }
    PixelSsse3(screen + i, src + i, weights != nullptr ? weights + i : nullptr, pixels - i, alpha);
}

} // namespace lumadeck::blend::kernels

LUMADECK_TARGET_END
#endif
