// Sixteen pixels per step in 512-bit vectors. A byte permute (VBMI) spreads sixteen weights
// over their pixels' lanes, and the last, partial step runs under load and store masks, so no
// scalar tail is left.
#include "raster/blend/Kernels.h"

#ifdef LUMADECK_BLEND_X86
#include <algorithm>
#include <array>
#include <immintrin.h>

LUMADECK_TARGET_BEGIN("avx512f,avx512bw,avx512vbmi")
#include "raster/blend/Lanes.h"

namespace lumadeck::blend::kernels {

namespace {

using ByteTable = std::array<uint8_t, 64>;

// Byte j of the result takes byte table[j] of the source.
constexpr ByteTable MakeTable(int (*from)(int)) {
    ByteTable t{};
    for (int j = 0; j < 64; ++j)
        t[j] = static_cast<uint8_t>(from(j));
    return t;
}
// The weight of pixel j / 4 for bytes 0 and 2 of its lane (the other bytes are zeroed).
alignas(64) constexpr ByteTable SpreadWeights = MakeTable([](int j) { return j / 4; });
constexpr __mmask64 EvenBytes = 0x5555555555555555ull;

inline __m512i Table(const ByteTable& t) {
    return _mm512_load_si512(t.data());
}

struct Lanes512 {
    using Vec = __m512i;
    using U16 = uint16_t __attribute__((vector_size(64)));
    using U32 = uint32_t __attribute__((vector_size(64)));
    static U16 MulHi(U16 a, U16 b) { return (U16)_mm512_mulhi_epi16((Vec)a, (Vec)b); }
    static U16 MulHiU(U16 a, U16 b) { return (U16)_mm512_mulhi_epu16((Vec)a, (Vec)b); }
};

// The factors of sixteen pixels from their weights (bytes 0..15).
inline __m512i WeightFactors(__m512i weightBytes, int32_t alpha) {
    return Factors<Lanes512>(_mm512_mask_permutexvar_epi8(_mm512_setzero_si512(), EvenBytes,
                                                          Table(SpreadWeights), weightBytes),
                             alpha);
}

// Load and store masks of a step of count (1 to 16) pixels.
struct Masks {
    __mmask16 Pixels;
    __mmask64 Weights;
};

inline Masks MasksFor(size_t count) {
    return {static_cast<__mmask16>((1u << count) - 1), (__mmask64{1} << count) - 1};
}

// Masked loads and stores are slow on memory outside the cache on some processors, so whole
// steps use plain ones.
template <bool Whole>
inline void PixelStep(uint32_t* screen, const uint32_t* src, const uint8_t* weights, __m512i opaque,
                      int32_t alpha, Masks m) {
    __m512i a = opaque;
    if (weights != nullptr) {
        a = WeightFactors(Whole ? _mm512_zextsi128_si512(
                                      _mm_loadu_si128(reinterpret_cast<const __m128i*>(weights)))
                                : _mm512_maskz_loadu_epi8(m.Weights, weights),
                          alpha);
        if (_mm512_test_epi16_mask(a, a) == 0) return; // all factors 0: nothing changes
    }
    const __m512i s = Whole ? _mm512_loadu_si512(src) : _mm512_maskz_loadu_epi32(m.Pixels, src);
    const __m512i d =
        Whole ? _mm512_loadu_si512(screen) : _mm512_maskz_loadu_epi32(m.Pixels, screen);
    const __m512i r = Blend<Lanes512>(d, s, a);
    if constexpr (Whole)
        _mm512_storeu_si512(screen, r);
    else
        _mm512_mask_storeu_epi32(screen, m.Pixels, r);
}

} // namespace

void PixelAvx512(uint32_t* screen, const uint32_t* src, const uint8_t* weights, size_t pixels,
                 int32_t alpha) {
    const __m512i opaque = _mm512_set1_epi16(static_cast<short>(Factor(255, alpha) << 7));
    if (weights == nullptr && alpha == 0) return; // every factor is 0: nothing changes
    size_t i = 0;
    for (; i + 16 <= pixels; i += 16)
        PixelStep<true>(screen + i, src + i, weights != nullptr ? weights + i : nullptr, opaque,
                        alpha, {});
    if (i < pixels)
        PixelStep<false>(screen + i, src + i, weights != nullptr ? weights + i : nullptr, opaque,
                         alpha, MasksFor(pixels - i));
}

} // namespace lumadeck::blend::kernels

LUMADECK_TARGET_END
#endif
