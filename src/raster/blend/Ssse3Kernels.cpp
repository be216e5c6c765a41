// Four pixels per step in 128-bit vectors.
#include "Kernels.h"

#ifdef LUMADECK_BLEND_X86
#include <cstring>
#include <immintrin.h>

#define LUMADECK_TARGET __attribute__((target("ssse3")))

namespace lumadeck::blend::kernels {

namespace {

// 128 * (w * alpha div 255) in both 16-bit halves of every lane, from w in both halves.
LUMADECK_TARGET inline __m128i Factors(__m128i w, int32_t alpha) {
    if (alpha == 255) return _mm_slli_epi16(w, 7);
    const __m128i scaled =
        _mm_mulhi_epu16(_mm_mullo_epi16(w, _mm_set1_epi16(static_cast<short>(alpha))),
                        _mm_set1_epi16(static_cast<short>(0x8081)));
    return _mm_and_si128(scaled, _mm_set1_epi16(static_cast<short>(0xFF80)));
}

// The weights of four pixels, each in both 16-bit halves of its lane.
LUMADECK_TARGET inline __m128i Weights(const uint8_t* weights) {
    uint32_t four;
    std::memcpy(&four, weights, 4);
    return _mm_shuffle_epi8(_mm_cvtsi32_si128(static_cast<int>(four)),
                            _mm_setr_epi8(0, -1, 0, -1, 1, -1, 1, -1, 2, -1, 2, -1, 3, -1, 3, -1));
}

// Four pixels of s over d with the factors of Factors(); the result is 0x00RRGGBB.
LUMADECK_TARGET inline __m128i Blend(__m128i d, __m128i s, __m128i a128) {
    const __m128i pairs = _mm_set1_epi32(0x00FF00FF);
    const __m128i dEven = _mm_and_si128(d, pairs), sEven = _mm_and_si128(s, pairs);
    const __m128i dOdd = _mm_srli_epi16(d, 8), sOdd = _mm_srli_epi16(s, 8);
    const __m128i even =
        _mm_add_epi16(dEven, _mm_mulhi_epi16(_mm_slli_epi16(_mm_sub_epi16(sEven, dEven), 1), a128));
    const __m128i odd =
        _mm_add_epi16(dOdd, _mm_mulhi_epi16(_mm_slli_epi16(_mm_sub_epi16(sOdd, dOdd), 1), a128));
    // The top byte's lane (odd, high half) is dropped: the result's top byte is 0.
    return _mm_or_si128(even, _mm_and_si128(_mm_slli_epi16(odd, 8), _mm_set1_epi32(0xFF00)));
}

} // namespace

// The picture's 12 bytes come from a 16-byte load and the work row gets a 16-byte store of
// which 12 count, so the loop keeps 4 bytes away from the row end.
LUMADECK_TARGET void ScreenSsse3(uint32_t* screen, uint8_t* work, const uint8_t* src,
                                 const uint8_t* weights, size_t pixels, int32_t alpha) {
    const __m128i expand = _mm_setr_epi8(0, 1, 2, -1, 3, 4, 5, -1, 6, 7, 8, -1, 9, 10, 11, -1);
    const __m128i pack = _mm_setr_epi8(0, 1, 2, 4, 5, 6, 8, 9, 10, 12, 13, 14, -1, -1, -1, -1);
    size_t i = 0;
    for (; i + 6 <= pixels; i += 4) {
        const __m128i a = Factors(Weights(weights + i), alpha);
        const __m128i s = _mm_shuffle_epi8(
            _mm_loadu_si128(reinterpret_cast<const __m128i*>(src + 3 * i)), expand);
        const __m128i d = _mm_loadu_si128(reinterpret_cast<const __m128i*>(screen + i));
        const __m128i r = Blend(d, s, a);
        _mm_storeu_si128(reinterpret_cast<__m128i*>(screen + i), r);
        _mm_storeu_si128(reinterpret_cast<__m128i*>(work + 3 * i), _mm_shuffle_epi8(r, pack));
    }
    ScreenScalar(screen + i, work + 3 * i, src + 3 * i, weights + i, pixels - i, alpha);
}

LUMADECK_TARGET void PixelSsse3(uint32_t* screen, const uint32_t* src, const uint8_t* weights,
                                size_t pixels, int32_t alpha) {
    const __m128i opaque = _mm_set1_epi16(static_cast<short>(Factor(255, alpha) << 7));
    size_t i = 0;
    for (; i + 4 <= pixels; i += 4) {
        const __m128i a = weights != nullptr ? Factors(Weights(weights + i), alpha) : opaque;
        if (_mm_movemask_epi8(_mm_cmpeq_epi16(a, _mm_setzero_si128())) == 0xFFFF) continue;
        const __m128i s = _mm_loadu_si128(reinterpret_cast<const __m128i*>(src + i));
        const __m128i d = _mm_loadu_si128(reinterpret_cast<const __m128i*>(screen + i));
        _mm_storeu_si128(reinterpret_cast<__m128i*>(screen + i), Blend(d, s, a));
    }
    PixelScalar(screen + i, src + i, weights != nullptr ? weights + i : nullptr, pixels - i, alpha);
}

} // namespace lumadeck::blend::kernels

#endif
