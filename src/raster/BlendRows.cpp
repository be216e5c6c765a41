// Blend kernels. All of them use the same exact integer identities:
//   w * alpha div 255            == ((w * alpha) * 0x8081) shr 23   for w * alpha <= 65025
//   (s * a + d * (256 - a)) shr 8 == d + floor((s - d) * a / 256)
// and the vector kernels compute floor((s - d) * a / 256) as the high half of the signed
// product (2 * (s - d)) * (128 * a), which fits 16-bit lanes. Channels are handled as a plain
// byte stream; the weights are spread to three bytes per pixel by byte shuffles.
#include "BlendRows.h"

#include <algorithm>

#if defined(__x86_64__) || defined(__i386__)
#include <immintrin.h>
#define LUMADECK_X86 1
#endif

namespace lumadeck::blend {

namespace {

void BlendScalar(uint8_t* dst, const uint8_t* src, const uint8_t* weights, size_t pixels,
                 int32_t alpha) {
    for (size_t i = 0; i < pixels; ++i, dst += 3, src += 3) {
        const int32_t w = weights[i];
        // The division only when the level is not full; w * alpha div 255 is w then.
        const int32_t a = alpha == 255 ? w : static_cast<int32_t>((w * alpha * 0x8081u) >> 23);
        if (a == 0) continue;
        for (int c = 0; c < 3; ++c) {
            const int32_t d = dst[c];
            dst[c] = static_cast<uint8_t>(d + (((src[c] - d) * a) >> 8));
        }
    }
}

void BlendScreenScalar(uint32_t* screen, uint8_t* work, const uint8_t* src, const uint8_t* weights,
                       size_t pixels, int32_t alpha) {
    for (size_t i = 0; i < pixels; ++i, work += 3, src += 3) {
        const int32_t w = weights[i];
        const int32_t a = alpha == 255 ? w : static_cast<int32_t>((w * alpha * 0x8081u) >> 23);
        const uint32_t b = screen[i];
        uint32_t out = 0;
        for (int c = 0; c < 3; ++c) {
            const int32_t d = (b >> (8 * c)) & 0xFF;
            const int32_t v = d + (((src[c] - d) * a) >> 8);
            work[c] = static_cast<uint8_t>(v);
            out |= static_cast<uint32_t>(v) << (8 * c);
        }
        screen[i] = out;
    }
}

#ifdef LUMADECK_X86

// Weight scaling w * alpha div 255 on 16 bytes (SSE2).
__attribute__((target("ssse3"))) inline __m128i ScaleWeights128(__m128i w, __m128i alpha16) {
    const __m128i zero = _mm_setzero_si128();
    const __m128i magic = _mm_set1_epi16(static_cast<short>(0x8081));
    __m128i lo = _mm_mullo_epi16(_mm_unpacklo_epi8(w, zero), alpha16);
    __m128i hi = _mm_mullo_epi16(_mm_unpackhi_epi8(w, zero), alpha16);
    lo = _mm_srli_epi16(_mm_mulhi_epu16(lo, magic), 7);
    hi = _mm_srli_epi16(_mm_mulhi_epu16(hi, magic), 7);
    return _mm_packus_epi16(lo, hi);
}

// 16 channel bytes of d blended with s under the spread weights a.
__attribute__((target("ssse3"))) inline __m128i Blend128(__m128i d, __m128i s, __m128i a) {
    const __m128i zero = _mm_setzero_si128();
    __m128i dlo = _mm_unpacklo_epi8(d, zero), dhi = _mm_unpackhi_epi8(d, zero);
    __m128i diffLo = _mm_slli_epi16(_mm_sub_epi16(_mm_unpacklo_epi8(s, zero), dlo), 1);
    __m128i diffHi = _mm_slli_epi16(_mm_sub_epi16(_mm_unpackhi_epi8(s, zero), dhi), 1);
    // a in the high byte and shifted down by one: 128 * a.
    __m128i aLo = _mm_srli_epi16(_mm_unpacklo_epi8(zero, a), 1);
    __m128i aHi = _mm_srli_epi16(_mm_unpackhi_epi8(zero, a), 1);
    __m128i lo = _mm_add_epi16(dlo, _mm_mulhi_epi16(diffLo, aLo));
    __m128i hi = _mm_add_epi16(dhi, _mm_mulhi_epi16(diffHi, aHi));
    return _mm_packus_epi16(lo, hi);
}

__attribute__((target("ssse3"))) void
BlendSsse3(uint8_t* dst, const uint8_t* src, const uint8_t* weights, size_t pixels, int32_t alpha) {
    const __m128i spread0 = _mm_setr_epi8(0, 0, 0, 1, 1, 1, 2, 2, 2, 3, 3, 3, 4, 4, 4, 5);
    const __m128i spread1 = _mm_setr_epi8(5, 5, 6, 6, 6, 7, 7, 7, 8, 8, 8, 9, 9, 9, 10, 10);
    const __m128i spread2 =
        _mm_setr_epi8(10, 11, 11, 11, 12, 12, 12, 13, 13, 13, 14, 14, 14, 15, 15, 15);
    const __m128i alpha16 = _mm_set1_epi16(static_cast<short>(alpha));
    size_t i = 0;
    for (; i + 16 <= pixels; i += 16) {
        __m128i w = _mm_loadu_si128(reinterpret_cast<const __m128i*>(weights + i));
        if (alpha != 255) w = ScaleWeights128(w, alpha16);
        if (_mm_movemask_epi8(_mm_cmpeq_epi8(w, _mm_setzero_si128())) == 0xFFFF) continue;
        uint8_t* d = dst + 3 * i;
        const uint8_t* s = src + 3 * i;
        const __m128i spreads[3] = {spread0, spread1, spread2};
        for (int k = 0; k < 3; ++k) {
            __m128i dv = _mm_loadu_si128(reinterpret_cast<const __m128i*>(d + 16 * k));
            __m128i sv = _mm_loadu_si128(reinterpret_cast<const __m128i*>(s + 16 * k));
            __m128i av = _mm_shuffle_epi8(w, spreads[k]);
            _mm_storeu_si128(reinterpret_cast<__m128i*>(d + 16 * k), Blend128(dv, sv, av));
        }
    }
    BlendScalar(dst + 3 * i, src + 3 * i, weights + i, pixels - i, alpha);
}

__attribute__((target("avx2"))) inline __m256i ScaleWeights256(__m256i w, __m256i alpha16) {
    const __m256i zero = _mm256_setzero_si256();
    const __m256i magic = _mm256_set1_epi16(static_cast<short>(0x8081));
    __m256i lo = _mm256_mullo_epi16(_mm256_unpacklo_epi8(w, zero), alpha16);
    __m256i hi = _mm256_mullo_epi16(_mm256_unpackhi_epi8(w, zero), alpha16);
    lo = _mm256_srli_epi16(_mm256_mulhi_epu16(lo, magic), 7);
    hi = _mm256_srli_epi16(_mm256_mulhi_epu16(hi, magic), 7);
    return _mm256_packus_epi16(lo, hi); // lane-wise, so the byte order is kept
}

__attribute__((target("avx2"))) inline __m256i Blend256(__m256i d, __m256i s, __m256i a) {
    const __m256i zero = _mm256_setzero_si256();
    __m256i dlo = _mm256_unpacklo_epi8(d, zero), dhi = _mm256_unpackhi_epi8(d, zero);
    __m256i diffLo = _mm256_slli_epi16(_mm256_sub_epi16(_mm256_unpacklo_epi8(s, zero), dlo), 1);
    __m256i diffHi = _mm256_slli_epi16(_mm256_sub_epi16(_mm256_unpackhi_epi8(s, zero), dhi), 1);
    __m256i aLo = _mm256_srli_epi16(_mm256_unpacklo_epi8(zero, a), 1);
    __m256i aHi = _mm256_srli_epi16(_mm256_unpackhi_epi8(zero, a), 1);
    __m256i lo = _mm256_add_epi16(dlo, _mm256_mulhi_epi16(diffLo, aLo));
    __m256i hi = _mm256_add_epi16(dhi, _mm256_mulhi_epi16(diffHi, aHi));
    return _mm256_packus_epi16(lo, hi);
}

__attribute__((target("avx2"))) void
BlendAvx2(uint8_t* dst, const uint8_t* src, const uint8_t* weights, size_t pixels, int32_t alpha) {
    // 32 pixels are 96 channel bytes, three vectors. Byte shuffles stay within 16-byte lanes,
    // so each vector takes its weights from a 16-byte window repeated in both lanes: pixels
    // 0..15 for bytes 0..31, 8..23 for bytes 32..63 and 16..31 for bytes 64..95.
    const __m256i spread0 = _mm256_setr_epi8(0, 0, 0, 1, 1, 1, 2, 2, 2, 3, 3, 3, 4, 4, 4, 5, //
                                             5, 5, 6, 6, 6, 7, 7, 7, 8, 8, 8, 9, 9, 9, 10, 10);
    const __m256i spread1 =
        _mm256_setr_epi8(2, 3, 3, 3, 4, 4, 4, 5, 5, 5, 6, 6, 6, 7, 7, 7, //
                         8, 8, 8, 9, 9, 9, 10, 10, 10, 11, 11, 11, 12, 12, 12, 13);
    const __m256i spread2 =
        _mm256_setr_epi8(5, 5, 6, 6, 6, 7, 7, 7, 8, 8, 8, 9, 9, 9, 10, 10, //
                         10, 11, 11, 11, 12, 12, 12, 13, 13, 13, 14, 14, 14, 15, 15, 15);
    const __m256i alpha16 = _mm256_set1_epi16(static_cast<short>(alpha));
    alignas(32) uint8_t scaled[32];
    size_t i = 0;
    for (; i + 32 <= pixels; i += 32) {
        __m256i w = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(weights + i));
        if (alpha != 255) w = ScaleWeights256(w, alpha16);
        if (_mm256_testz_si256(w, w)) continue; // all transparent: nothing changes
        _mm256_store_si256(reinterpret_cast<__m256i*>(scaled), w);
        const __m256i w0 =
            _mm256_broadcastsi128_si256(_mm_load_si128(reinterpret_cast<const __m128i*>(scaled)));
        const __m256i w1 = _mm256_broadcastsi128_si256(
            _mm_loadu_si128(reinterpret_cast<const __m128i*>(scaled + 8)));
        const __m256i w2 = _mm256_broadcastsi128_si256(
            _mm_load_si128(reinterpret_cast<const __m128i*>(scaled + 16)));
        uint8_t* d = dst + 3 * i;
        const uint8_t* s = src + 3 * i;
        __m256i d0 = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(d));
        __m256i d1 = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(d + 32));
        __m256i d2 = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(d + 64));
        __m256i s0 = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(s));
        __m256i s1 = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(s + 32));
        __m256i s2 = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(s + 64));
        d0 = Blend256(d0, s0, _mm256_shuffle_epi8(w0, spread0));
        d1 = Blend256(d1, s1, _mm256_shuffle_epi8(w1, spread1));
        d2 = Blend256(d2, s2, _mm256_shuffle_epi8(w2, spread2));
        _mm256_storeu_si256(reinterpret_cast<__m256i*>(d), d0);
        _mm256_storeu_si256(reinterpret_cast<__m256i*>(d + 32), d1);
        _mm256_storeu_si256(reinterpret_cast<__m256i*>(d + 64), d2);
    }
    BlendSsse3(dst + 3 * i, src + 3 * i, weights + i, pixels - i, alpha);
}

// Four screen pixels per step. The picture's 12 bytes come from a 16-byte load and the work
// row gets a 16-byte store of which 12 count, so the loop keeps 4 bytes away from the row end.
__attribute__((target("ssse3"))) void BlendScreenSsse3(uint32_t* screen, uint8_t* work,
                                                       const uint8_t* src, const uint8_t* weights,
                                                       size_t pixels, int32_t alpha) {
    const __m128i expand = _mm_setr_epi8(0, 1, 2, -1, 3, 4, 5, -1, 6, 7, 8, -1, 9, 10, 11, -1);
    const __m128i spread = _mm_setr_epi8(0, 0, 0, 0, 1, 1, 1, 1, 2, 2, 2, 2, 3, 3, 3, 3);
    const __m128i pack = _mm_setr_epi8(0, 1, 2, 4, 5, 6, 8, 9, 10, 12, 13, 14, -1, -1, -1, -1);
    const __m128i rgb = _mm_set1_epi32(0x00FFFFFF);
    const __m128i alpha16 = _mm_set1_epi16(static_cast<short>(alpha));
    size_t i = 0;
    for (; i + 6 <= pixels; i += 4) {
        uint32_t w4;
        __builtin_memcpy(&w4, weights + i, 4);
        __m128i w = _mm_cvtsi32_si128(static_cast<int>(w4));
        if (alpha != 255) w = ScaleWeights128(w, alpha16);
        const __m128i s = _mm_shuffle_epi8(
            _mm_loadu_si128(reinterpret_cast<const __m128i*>(src + 3 * i)), expand);
        const __m128i d = _mm_loadu_si128(reinterpret_cast<const __m128i*>(screen + i));
        const __m128i r = _mm_and_si128(Blend128(d, s, _mm_shuffle_epi8(w, spread)), rgb);
        _mm_storeu_si128(reinterpret_cast<__m128i*>(screen + i), r);
        _mm_storeu_si128(reinterpret_cast<__m128i*>(work + 3 * i), _mm_shuffle_epi8(r, pack));
    }
    BlendScreenScalar(screen + i, work + 3 * i, src + 3 * i, weights + i, pixels - i, alpha);
}

// Eight screen pixels per step: picture bytes 0..15 and 12..27 fill the two 16-byte lanes, and
// the work row gets two 16-byte stores at 0 and 12 of which 12 bytes each count.
__attribute__((target("avx2"))) void BlendScreenAvx2(uint32_t* screen, uint8_t* work,
                                                     const uint8_t* src, const uint8_t* weights,
                                                     size_t pixels, int32_t alpha) {
    const __m256i expand = _mm256_setr_epi8(0, 1, 2, -1, 3, 4, 5, -1, 6, 7, 8, -1, 9, 10, 11, -1, //
                                            0, 1, 2, -1, 3, 4, 5, -1, 6, 7, 8, -1, 9, 10, 11, -1);
    const __m256i spread = _mm256_setr_epi8(0, 0, 0, 0, 1, 1, 1, 1, 2, 2, 2, 2, 3, 3, 3, 3, //
                                            4, 4, 4, 4, 5, 5, 5, 5, 6, 6, 6, 6, 7, 7, 7, 7);
    const __m256i pack = _mm256_setr_epi8(0, 1, 2, 4, 5, 6, 8, 9, 10, 12, 13, 14, -1, -1, -1, -1, //
                                          0, 1, 2, 4, 5, 6, 8, 9, 10, 12, 13, 14, -1, -1, -1, -1);
    const __m256i rgb = _mm256_set1_epi32(0x00FFFFFF);
    const __m128i alpha16 = _mm_set1_epi16(static_cast<short>(alpha));
    size_t i = 0;
    for (; i + 10 <= pixels; i += 8) {
        __m128i w = _mm_loadl_epi64(reinterpret_cast<const __m128i*>(weights + i));
        if (alpha != 255) w = ScaleWeights128(w, alpha16);
        const __m256i a = _mm256_shuffle_epi8(_mm256_broadcastsi128_si256(w), spread);
        const uint8_t* s8 = src + 3 * i;
        const __m256i s = _mm256_shuffle_epi8(
            _mm256_inserti128_si256(
                _mm256_castsi128_si256(_mm_loadu_si128(reinterpret_cast<const __m128i*>(s8))),
                _mm_loadu_si128(reinterpret_cast<const __m128i*>(s8 + 12)), 1),
            expand);
        const __m256i d = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(screen + i));
        const __m256i r = _mm256_and_si256(Blend256(d, s, a), rgb);
        _mm256_storeu_si256(reinterpret_cast<__m256i*>(screen + i), r);
        const __m256i packed = _mm256_shuffle_epi8(r, pack);
        _mm_storeu_si128(reinterpret_cast<__m128i*>(work + 3 * i), _mm256_castsi256_si128(packed));
        _mm_storeu_si128(reinterpret_cast<__m128i*>(work + 3 * i + 12),
                         _mm256_extracti128_si256(packed, 1));
    }
    BlendScreenSsse3(screen + i, work + 3 * i, src + 3 * i, weights + i, pixels - i, alpha);
}

__attribute__((target("avx512f,avx512bw"))) inline __m512i Blend512(__m512i d, __m512i s,
                                                                    __m512i a) {
    const __m512i zero = _mm512_setzero_si512();
    __m512i dlo = _mm512_unpacklo_epi8(d, zero), dhi = _mm512_unpackhi_epi8(d, zero);
    __m512i diffLo = _mm512_slli_epi16(_mm512_sub_epi16(_mm512_unpacklo_epi8(s, zero), dlo), 1);
    __m512i diffHi = _mm512_slli_epi16(_mm512_sub_epi16(_mm512_unpackhi_epi8(s, zero), dhi), 1);
    __m512i aLo = _mm512_srli_epi16(_mm512_unpacklo_epi8(zero, a), 1);
    __m512i aHi = _mm512_srli_epi16(_mm512_unpackhi_epi8(zero, a), 1);
    __m512i lo = _mm512_add_epi16(dlo, _mm512_mulhi_epi16(diffLo, aLo));
    __m512i hi = _mm512_add_epi16(dhi, _mm512_mulhi_epi16(diffHi, aHi));
    return _mm512_packus_epi16(lo, hi);
}

// w * alpha div 255 for n weights, 64 at a time.
__attribute__((target("avx512f,avx512bw"))) void
ScaleWeightsAvx512(uint8_t* out, const uint8_t* weights, size_t n, int32_t alpha) {
    const __m512i zero = _mm512_setzero_si512();
    const __m512i alpha16 = _mm512_set1_epi16(static_cast<short>(alpha));
    const __m512i magic = _mm512_set1_epi16(static_cast<short>(0x8081));
    size_t i = 0;
    for (; i + 64 <= n; i += 64) {
        const __m512i w = _mm512_loadu_si512(weights + i);
        __m512i lo = _mm512_mullo_epi16(_mm512_unpacklo_epi8(w, zero), alpha16);
        __m512i hi = _mm512_mullo_epi16(_mm512_unpackhi_epi8(w, zero), alpha16);
        lo = _mm512_srli_epi16(_mm512_mulhi_epu16(lo, magic), 7);
        hi = _mm512_srli_epi16(_mm512_mulhi_epu16(hi, magic), 7);
        _mm512_storeu_si512(out + i, _mm512_packus_epi16(lo, hi)); // lane-wise: order kept
    }
    for (; i < n; ++i)
        out[i] = static_cast<uint8_t>((weights[i] * alpha * 0x8081u) >> 23);
}

// (The masked forms of broadcast and extract only keep GCC 12 from warning about the
// undefined vector its plain forms start from.)
// Sixteen screen pixels per step, four in each 16-byte lane: the picture's bytes 0, 12, 24
// and 36 start the lanes' 16-byte loads, and the work row gets four 16-byte stores at the same
// offsets of which 12 bytes each count.
__attribute__((target("avx512f,avx512bw,ssse3"))) void
BlendScreenAvx512(uint32_t* screen, uint8_t* work, const uint8_t* src, const uint8_t* weights,
                  size_t pixels, int32_t alpha) {
    if (alpha != 255 && pixels >= 64) {
        // Scale the weights once per chunk with full-width vectors, then blend at level 255
        // (where the weight is the factor itself).
        alignas(64) uint8_t scaled[1024];
        for (size_t off = 0; off < pixels; off += sizeof scaled) {
            const size_t m = std::min(sizeof scaled, pixels - off);
            ScaleWeightsAvx512(scaled, weights + off, m, alpha);
            BlendScreenAvx512(screen + off, work + 3 * off, src + 3 * off, scaled, m, 255);
        }
        return;
    }
    const __m512i expand = _mm512_maskz_broadcast_i32x4(
        0xFFFF, _mm_setr_epi8(0, 1, 2, -1, 3, 4, 5, -1, 6, 7, 8, -1, 9, 10, 11, -1));
    const __m512i spread =
        _mm512_set_epi32(0x0F0F0F0F, 0x0E0E0E0E, 0x0D0D0D0D, 0x0C0C0C0C, 0x0B0B0B0B, 0x0A0A0A0A,
                         0x09090909, 0x08080808, 0x07070707, 0x06060606, 0x05050505, 0x04040404,
                         0x03030303, 0x02020202, 0x01010101, 0x00000000);
    const __m512i pack = _mm512_maskz_broadcast_i32x4(
        0xFFFF, _mm_setr_epi8(0, 1, 2, 4, 5, 6, 8, 9, 10, 12, 13, 14, -1, -1, -1, -1));
    const __m512i rgb = _mm512_set1_epi32(0x00FFFFFF);
    const __m128i alpha16 = _mm_set1_epi16(static_cast<short>(alpha));
    size_t i = 0;
    for (; i + 18 <= pixels; i += 16) {
        __m128i w = _mm_loadu_si128(reinterpret_cast<const __m128i*>(weights + i));
        if (alpha != 255) w = ScaleWeights128(w, alpha16);
        const __m512i a = _mm512_shuffle_epi8(_mm512_maskz_broadcast_i32x4(0xFFFF, w), spread);
        const uint8_t* s8 = src + 3 * i;
        __m512i s = _mm512_zextsi128_si512(_mm_loadu_si128(reinterpret_cast<const __m128i*>(s8)));
        s = _mm512_inserti32x4(s, _mm_loadu_si128(reinterpret_cast<const __m128i*>(s8 + 12)), 1);
        s = _mm512_inserti32x4(s, _mm_loadu_si128(reinterpret_cast<const __m128i*>(s8 + 24)), 2);
        s = _mm512_inserti32x4(s, _mm_loadu_si128(reinterpret_cast<const __m128i*>(s8 + 36)), 3);
        s = _mm512_shuffle_epi8(s, expand);
        const __m512i d = _mm512_loadu_si512(screen + i);
        const __m512i r = _mm512_and_si512(Blend512(d, s, a), rgb);
        _mm512_storeu_si512(screen + i, r);
        const __m512i packed = _mm512_shuffle_epi8(r, pack);
        uint8_t* w8 = work + 3 * i;
        _mm_storeu_si128(reinterpret_cast<__m128i*>(w8),
                         _mm512_maskz_extracti32x4_epi32(0xF, packed, 0));
        _mm_storeu_si128(reinterpret_cast<__m128i*>(w8 + 12),
                         _mm512_maskz_extracti32x4_epi32(0xF, packed, 1));
        _mm_storeu_si128(reinterpret_cast<__m128i*>(w8 + 24),
                         _mm512_maskz_extracti32x4_epi32(0xF, packed, 2));
        _mm_storeu_si128(reinterpret_cast<__m128i*>(w8 + 36),
                         _mm512_maskz_extracti32x4_epi32(0xF, packed, 3));
    }
    BlendScreenAvx2(screen + i, work + 3 * i, src + 3 * i, weights + i, pixels - i, alpha);
}

#endif

} // namespace

const char* Name(Kernel kernel) {
    switch (kernel) {
    case Kernel::Scalar:
        return "scalar";
    case Kernel::Ssse3:
        return "ssse3";
    case Kernel::Avx2:
        return "avx2";
    case Kernel::Avx512:
        return "avx512";
    }
    return "?";
}

bool Supported(Kernel kernel) {
#ifdef LUMADECK_X86
    __builtin_cpu_init(); // cheap, and makes the answers valid however early we are asked
#endif
    switch (kernel) {
    case Kernel::Scalar:
        return true;
#ifdef LUMADECK_X86
    case Kernel::Ssse3:
        return __builtin_cpu_supports("ssse3");
    case Kernel::Avx2:
        return __builtin_cpu_supports("avx2") && __builtin_cpu_supports("ssse3");
    case Kernel::Avx512:
        return __builtin_cpu_supports("avx512f") && __builtin_cpu_supports("avx512bw") &&
               __builtin_cpu_supports("avx2") && __builtin_cpu_supports("ssse3");
#else
    default:
        return false;
#endif
    }
    return false;
}

std::vector<Kernel> SupportedKernels() {
    std::vector<Kernel> kernels;
    for (Kernel k : {Kernel::Scalar, Kernel::Ssse3, Kernel::Avx2, Kernel::Avx512})
        if (Supported(k)) kernels.push_back(k);
    return kernels;
}

RowFunction Function(Kernel kernel) {
    if (!Supported(kernel)) return BlendScalar;
    switch (kernel) {
#ifdef LUMADECK_X86
    case Kernel::Ssse3:
        return BlendSsse3;
    case Kernel::Avx2:
    case Kernel::Avx512:
        return BlendAvx2;
#endif
    default:
        return BlendScalar;
    }
}

ScreenRowFunction ScreenFunction(Kernel kernel) {
    if (!Supported(kernel)) return BlendScreenScalar;
    switch (kernel) {
#ifdef LUMADECK_X86
    case Kernel::Ssse3:
        return BlendScreenSsse3;
    case Kernel::Avx2:
        return BlendScreenAvx2;
    case Kernel::Avx512:
        return BlendScreenAvx512;
#endif
    default:
        return BlendScreenScalar;
    }
}

Kernel Best() {
    static const Kernel best = [] {
        Kernel k = Kernel::Scalar;
        for (Kernel c : SupportedKernels())
            k = c;
        return k;
    }();
    return best;
}

void BlendRow(uint8_t* dst, const uint8_t* src, const uint8_t* weights, size_t pixels,
              int32_t alpha) {
    static const RowFunction fn = Function(Best());
    fn(dst, src, weights, pixels, alpha);
}

void BlendScreenRow(uint32_t* screen, uint8_t* work, const uint8_t* src, const uint8_t* weights,
                    size_t pixels, int32_t alpha) {
    static const ScreenRowFunction fn = ScreenFunction(Best());
    fn(screen, work, src, weights, pixels, alpha);
}

} // namespace lumadeck::blend
