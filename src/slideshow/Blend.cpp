#include "Blend.h"

#include <algorithm>
#include <array>
#include <cstring>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

namespace lumadeck {

namespace {

constexpr uint8_t WeightOpaque = 255;
constexpr uint8_t WeightEdge = 0x88;
// Rows blended per band: big enough to keep the per-band overhead small, small enough that
// the band stays in the cache between reading the screen, blending and writing it back.
constexpr int32_t BandRows = 64;

bool IsOpaque(uint32_t p, uint32_t key, int32_t tolerance) {
    if (tolerance == 0) return (p & 0xFFFFFF) != key;
    const int32_t dr =
        std::abs(static_cast<int32_t>((p >> 16) & 0xFF) - static_cast<int32_t>((key >> 16) & 0xFF));
    const int32_t dg =
        std::abs(static_cast<int32_t>((p >> 8) & 0xFF) - static_cast<int32_t>((key >> 8) & 0xFF));
    const int32_t db = std::abs(static_cast<int32_t>(p & 0xFF) - static_cast<int32_t>(key & 0xFF));
    return dr + dg + db > 3 * tolerance;
}

// Out-of-range neighbours as TQBitmap::GetPixel reads them.
int32_t Wrap(int32_t v, int32_t n) {
    if (v >= 0 && v < n) return v;
    const int32_t r = v % n;
    return r < 0 ? -r : r;
}

// floor(x / 255) for 0 <= x <= 65025, without a division.
inline uint32_t Div255(uint32_t x) {
    return (x + (x >> 8) + 1) >> 8;
}

// dst[i] := picture src[i] blended over dst[i] with the weight of weights[i] (255 when null)
// at the level: per channel (s * a + d * (256 - a)) shr 8 with a = weight * level div 255.
// The result is 0x00RRGGBB.
void BlendPixels(uint32_t* dst, const uint32_t* src, const uint8_t* weights, int32_t count,
                 int32_t level) {
    const auto lv = static_cast<uint32_t>(level);
    int32_t i = 0;
#if defined(__SSE2__)
    // Four pixels at a time in 16-bit lanes: s * a + d * (256 - a) never exceeds 255 * 256,
    // so no lane overflows, and every bit equals the scalar formula below.
    const __m128i zero = _mm_setzero_si128();
    const __m128i full = _mm_set1_epi16(256);
    const __m128i colourMask = _mm_set1_epi32(0x00FFFFFF);
    const uint32_t opaque = Div255(255 * lv);
    for (; i + 4 <= count; i += 4) {
        uint32_t a0 = opaque, a1 = opaque, a2 = opaque, a3 = opaque;
        if (weights != nullptr) {
            a0 = Div255(weights[i] * lv);
            a1 = Div255(weights[i + 1] * lv);
            a2 = Div255(weights[i + 2] * lv);
            a3 = Div255(weights[i + 3] * lv);
            if ((a0 | a1 | a2 | a3) == 0) continue; // all four transparent: dst stays
        }
        const __m128i s = _mm_loadu_si128(reinterpret_cast<const __m128i*>(src + i));
        const __m128i d = _mm_loadu_si128(reinterpret_cast<const __m128i*>(dst + i));
        const __m128i aLo = _mm_set_epi16(short(a1), short(a1), short(a1), short(a1), short(a0),
                                          short(a0), short(a0), short(a0));
        const __m128i aHi = _mm_set_epi16(short(a3), short(a3), short(a3), short(a3), short(a2),
                                          short(a2), short(a2), short(a2));
        const __m128i lo = _mm_srli_epi16(
            _mm_add_epi16(_mm_mullo_epi16(_mm_unpacklo_epi8(s, zero), aLo),
                          _mm_mullo_epi16(_mm_unpacklo_epi8(d, zero), _mm_sub_epi16(full, aLo))),
            8);
        const __m128i hi = _mm_srli_epi16(
            _mm_add_epi16(_mm_mullo_epi16(_mm_unpackhi_epi8(s, zero), aHi),
                          _mm_mullo_epi16(_mm_unpackhi_epi8(d, zero), _mm_sub_epi16(full, aHi))),
            8);
        _mm_storeu_si128(reinterpret_cast<__m128i*>(dst + i),
                         _mm_and_si128(_mm_packus_epi16(lo, hi), colourMask));
    }
#endif
    for (; i < count; ++i) {
        const uint32_t a = Div255((weights != nullptr ? weights[i] : 255u) * lv);
        const uint32_t s = src[i];
        const uint32_t d = dst[i];
        const uint32_t na = 256 - a;
        // Red and blue in one product, green in another: no channel carries into the next.
        const uint32_t rb = (((s & 0xFF00FF) * a + (d & 0xFF00FF) * na) >> 8) & 0xFF00FF;
        const uint32_t g = (((s & 0x00FF00) * a + (d & 0x00FF00) * na) >> 8) & 0x00FF00;
        dst[i] = rb | g;
    }
}

} // namespace

void BuildKeyWeights(const TBitmap& picture, uint32_t key, int32_t tolerance,
                     std::vector<uint8_t>& weights) {
    const int32_t w = picture.Width();
    const int32_t h = picture.Height();
    weights.assign(static_cast<size_t>(w) * static_cast<size_t>(h), 0);
    if (w <= 0 || h <= 0) return;
    // A key with bits above the colour never equals a pixel: everything is opaque then.
    const bool keyHasHighBits = (key & 0xFF000000u) != 0 && tolerance == 0;
    for (int32_t y = 0; y < h; ++y) {
        const uint32_t* row = picture.ScanLine(y);
        uint8_t* out = weights.data() + static_cast<size_t>(y) * w;
        int32_t x = 0;
#if defined(__SSE2__)
        if (tolerance > 0 && tolerance < 255 && !keyHasHighBits) {
            // Four pixels at a time: the summed channel distance to the key, compared with
            // 3 * tolerance, exactly as IsOpaque does it.
            const __m128i keyv = _mm_set1_epi32(static_cast<int>(key & 0xFFFFFF));
            const __m128i colour = _mm_set1_epi32(0x00FFFFFF);
            const __m128i pairs = _mm_set1_epi32(0x00FF00FF);
            const __m128i low16 = _mm_set1_epi32(0xFFFF);
            const __m128i limit = _mm_set1_epi32(3 * tolerance);
            for (; x + 4 <= w; x += 4) {
                const __m128i p = _mm_and_si128(
                    _mm_loadu_si128(reinterpret_cast<const __m128i*>(row + x)), colour);
                const __m128i diff = _mm_or_si128(_mm_subs_epu8(p, keyv), _mm_subs_epu8(keyv, p));
                const __m128i sums = _mm_add_epi32(_mm_and_si128(diff, pairs),
                                                   _mm_and_si128(_mm_srli_epi32(diff, 8), pairs));
                const __m128i total =
                    _mm_add_epi32(_mm_and_si128(sums, low16), _mm_srli_epi32(sums, 16));
                const __m128i opaque = _mm_cmpgt_epi32(total, limit);
                const __m128i bytes =
                    _mm_packs_epi16(_mm_packs_epi32(opaque, opaque), _mm_setzero_si128());
                const int32_t four = _mm_cvtsi128_si32(bytes);
                std::memcpy(out + x, &four, 4);
            }
        }
#endif
        for (; x < w; ++x) {
            if (keyHasHighBits || IsOpaque(row[x], key, tolerance)) out[x] = WeightOpaque;
        }
    }
    // Edge pixels: an opaque pixel with a transparent neighbour. Marking turns 255 into 136,
    // which is as non-zero as before, so marking in place decides every pixel exactly as on an
    // unmarked copy of the mask.
    auto isEdge = [](uint8_t up, uint8_t left, uint8_t down, uint8_t right) {
        return up == 0 || left == 0 || down == 0 || right == 0;
    };
    for (int32_t y = 0; y < h; ++y) {
        const uint8_t* up = weights.data() + static_cast<size_t>(Wrap(y - 1, h)) * w;
        uint8_t* row = weights.data() + static_cast<size_t>(y) * w;
        const uint8_t* down = weights.data() + static_cast<size_t>(Wrap(y + 1, h)) * w;
        auto markOne = [&](int32_t x) {
            if (row[x] != 0 && isEdge(up[x], row[Wrap(x - 1, w)], down[x], row[Wrap(x + 1, w)])) {
                row[x] = WeightEdge;
            }
        };
        markOne(0);
        int32_t x = 1;
#if defined(__SSE2__)
        const __m128i zero = _mm_setzero_si128();
        const __m128i edgeWeight = _mm_set1_epi8(static_cast<char>(WeightEdge));
        for (; x + 16 <= w - 1; x += 16) {
            auto at = [](const uint8_t* p) {
                return _mm_loadu_si128(reinterpret_cast<const __m128i*>(p));
            };
            const __m128i c = at(row + x);
            const __m128i nearZero = _mm_or_si128(
                _mm_or_si128(_mm_cmpeq_epi8(at(up + x), zero), _mm_cmpeq_epi8(at(down + x), zero)),
                _mm_or_si128(_mm_cmpeq_epi8(at(row + x - 1), zero),
                             _mm_cmpeq_epi8(at(row + x + 1), zero)));
            const __m128i edge = _mm_andnot_si128(_mm_cmpeq_epi8(c, zero), nearZero);
            _mm_storeu_si128(
                reinterpret_cast<__m128i*>(row + x),
                _mm_or_si128(_mm_andnot_si128(edge, c), _mm_and_si128(edge, edgeWeight)));
        }
#endif
        for (; x < w; ++x)
            markOne(x);
    }
}

void BlendOnto(Canvas& canvas, int32_t x, int32_t y, const TBitmap& picture, int32_t sx, int32_t sy,
               int32_t w, int32_t h, const uint8_t* weights, int32_t level, TBitmap& work) {
    level = std::clamp(level, 0, 255);
    // Only the part inside both the canvas and the picture counts.
    int32_t left = std::max({x, 0, x - sx});
    int32_t top = std::max({y, 0, y - sy});
    int32_t right = std::min({x + w, canvas.Width(), x + (picture.Width() - sx)});
    int32_t bottom = std::min({y + h, canvas.Height(), y + (picture.Height() - sy)});
    if (right <= left || bottom <= top) return;
    const int32_t cw = right - left;

    if (work.Width() < cw || work.Height() < BandRows) {
        work.SetSize(std::max(work.Width(), cw), BandRows);
    }
    for (int32_t bandTop = top; bandTop < bottom; bandTop += BandRows) {
        const int32_t rows = std::min(BandRows, bottom - bandTop);
        BitBlt(work.Canvas(), 0, 0, cw, rows, canvas, left, bandTop);
        for (int32_t r = 0; r < rows; ++r) {
            const int32_t py = sy + (bandTop + r - y);
            const int32_t px = sx + (left - x);
            const uint8_t* m = weights != nullptr
                                   ? weights + static_cast<size_t>(bandTop + r - y) * w + (left - x)
                                   : nullptr;
            BlendPixels(work.ScanLine(r), picture.ScanLine(py) + px, m, cw, level);
        }
        BitBlt(canvas, left, bandTop, cw, rows, work.Canvas(), 0, 0);
    }
}

} // namespace lumadeck
