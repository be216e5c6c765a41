// Eight pixels per step in 256-bit vectors.
#include "Kernels.h"

#ifdef LUMADECK_BLEND_X86
#include <cstring>
#include <immintrin.h>

#define LUMADECK_TARGET __attribute__((target("avx2")))

namespace lumadeck::blend::kernels {

namespace {

// 128 * (w * alpha div 255) in both 16-bit halves of every lane, from w in both halves.
LUMADECK_TARGET inline __m256i Factors(__m256i w, int32_t alpha) {
    if (alpha == 255) return _mm256_slli_epi16(w, 7);
    const __m256i scaled =
        _mm256_mulhi_epu16(_mm256_mullo_epi16(w, _mm256_set1_epi16(static_cast<short>(alpha))),
                           _mm256_set1_epi16(static_cast<short>(0x8081)));
    return _mm256_and_si256(scaled, _mm256_set1_epi16(static_cast<short>(0xFF80)));
}

// The weights of eight pixels, each in both 16-bit halves of its lane: the eight bytes go to
// both 128-bit halves, and each half picks its four.
LUMADECK_TARGET inline __m256i Weights(const uint8_t* weights) {
    int64_t eight;
    std::memcpy(&eight, weights, 8);
    return _mm256_shuffle_epi8(
        _mm256_set1_epi64x(eight),
        _mm256_setr_epi8(0, -1, 0, -1, 1, -1, 1, -1, 2, -1, 2, -1, 3, -1, 3, -1, //
                         4, -1, 4, -1, 5, -1, 5, -1, 6, -1, 6, -1, 7, -1, 7, -1));
}

// Eight pixels of s over d with the factors of Factors(); the result is 0x00RRGGBB.
LUMADECK_TARGET inline __m256i Blend(__m256i d, __m256i s, __m256i a128) {
    const __m256i pairs = _mm256_set1_epi32(0x00FF00FF);
    const __m256i dEven = _mm256_and_si256(d, pairs), sEven = _mm256_and_si256(s, pairs);
    const __m256i dOdd = _mm256_srli_epi16(d, 8), sOdd = _mm256_srli_epi16(s, 8);
    const __m256i even = _mm256_add_epi16(
        dEven, _mm256_mulhi_epi16(_mm256_slli_epi16(_mm256_sub_epi16(sEven, dEven), 1), a128));
    const __m256i odd = _mm256_add_epi16(
        dOdd, _mm256_mulhi_epi16(_mm256_slli_epi16(_mm256_sub_epi16(sOdd, dOdd), 1), a128));
    // The top byte's lane (odd, high half) is dropped: the result's top byte is 0.
    return _mm256_or_si256(even,
                           _mm256_and_si256(_mm256_slli_epi16(odd, 8), _mm256_set1_epi32(0xFF00)));
}

} // namespace

// The picture's bytes 0..11 and 12..23 go to the two 128-bit halves; the result is packed to
// 24 bytes and stored with a 32-byte store, so the loop keeps 8 bytes away from the row end.
LUMADECK_TARGET void ScreenAvx2(uint32_t* screen, uint8_t* work, const uint8_t* src,
                                const uint8_t* weights, size_t pixels, int32_t alpha) {
    const __m256i expand = _mm256_setr_epi8(0, 1, 2, -1, 3, 4, 5, -1, 6, 7, 8, -1, 9, 10, 11, -1, //
                                            0, 1, 2, -1, 3, 4, 5, -1, 6, 7, 8, -1, 9, 10, 11, -1);
    const __m256i pack = _mm256_setr_epi8(0, 1, 2, 4, 5, 6, 8, 9, 10, 12, 13, 14, -1, -1, -1, -1, //
                                          0, 1, 2, 4, 5, 6, 8, 9, 10, 12, 13, 14, -1, -1, -1, -1);
    const __m256i joinHalves = _mm256_setr_epi32(0, 1, 2, 4, 5, 6, 7, 7);
    size_t i = 0;
    for (; i + 11 <= pixels; i += 8) {
        const __m256i a = Factors(Weights(weights + i), alpha);
        const uint8_t* s8 = src + 3 * i;
        const __m256i s =
            _mm256_shuffle_epi8(_mm256_loadu2_m128i(reinterpret_cast<const __m128i*>(s8 + 12),
                                                    reinterpret_cast<const __m128i*>(s8)),
                                expand);
        const __m256i d = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(screen + i));
        const __m256i r = Blend(d, s, a);
        _mm256_storeu_si256(reinterpret_cast<__m256i*>(screen + i), r);
        _mm256_storeu_si256(reinterpret_cast<__m256i*>(work + 3 * i),
                            _mm256_permutevar8x32_epi32(_mm256_shuffle_epi8(r, pack), joinHalves));
    }
    ScreenSsse3(screen + i, work + 3 * i, src + 3 * i, weights + i, pixels - i, alpha);
}

LUMADECK_TARGET void PixelAvx2(uint32_t* screen, const uint32_t* src, const uint8_t* weights,
                               size_t pixels, int32_t alpha) {
    const __m256i opaque = _mm256_set1_epi16(static_cast<short>(Factor(255, alpha) << 7));
    size_t i = 0;
    for (; i + 8 <= pixels; i += 8) {
        const __m256i a = weights != nullptr ? Factors(Weights(weights + i), alpha) : opaque;
        if (_mm256_testz_si256(a, a)) continue; // all factors 0: nothing changes
        const __m256i s = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(src + i));
        const __m256i d = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(screen + i));
        _mm256_storeu_si256(reinterpret_cast<__m256i*>(screen + i), Blend(d, s, a));
    }
    PixelSsse3(screen + i, src + i, weights != nullptr ? weights + i : nullptr, pixels - i, alpha);
}

} // namespace lumadeck::blend::kernels

#endif
