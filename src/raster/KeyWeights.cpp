/*
 * Turns a picture into a byte mask by its distance from a key colour, in two passes over one
 * packed buffer. The first pass pulls rows through the reader and writes 255 for opaque pixels
 * into zeroed memory; the optional second pass lowers opaque pixels beside a transparent one. Both
 * have an SSE2 path that must give the same bytes as the scalar loop finishing each row.
 */
#include "raster/KeyWeights.h"

#include "platform/LargeBlocks.h"
#include "raster/QBitmap.h"

#include <cstdlib>
#include <cstring>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

namespace lumadeck {

namespace {

constexpr uint8_t WeightOpaque = 255;
// Must stay non-zero: the edge pass tests neighbours for zero while it is already writing this
// value into the same rows.
constexpr uint8_t WeightEdge = 0x88;

// The limit is inclusive and computed in 64 bits, so a huge tolerance can't overflow. With key 0
// and tolerance 10, 0x0A0A0A sums to 30 and is transparent, 0x0A0A0B sums to 31 and is opaque.
bool IsOpaque(uint32_t p, uint32_t key, int32_t tolerance) {
    if (tolerance == 0) return (p & 0xFFFFFF) != key;
    const int32_t dr =
        std::abs(static_cast<int32_t>((p >> 16) & 0xFF) - static_cast<int32_t>((key >> 16) & 0xFF));
    const int32_t dg =
        std::abs(static_cast<int32_t>((p >> 8) & 0xFF) - static_cast<int32_t>((key >> 8) & 0xFF));
    const int32_t db = std::abs(static_cast<int32_t>(p & 0xFF) - static_cast<int32_t>(key & 0xFF));
    return dr + dg + db > int64_t{3} * tolerance;
}

} // namespace

void BuildKeyWeights(int32_t w, int32_t h, const RowReader& readRow, uint32_t key,
                     int32_t tolerance, bool edgeSmoothing, std::vector<uint8_t>& weights) {
    // The zero fill matters: the scalar loop below stores opaque pixels only. An empty picture
    // leaves weights empty.
    AssignLargeBlock(weights, w > 0 && h > 0 ? static_cast<size_t>(w) * static_cast<size_t>(h) : 0,
                     uint8_t{0});
    if (w <= 0 || h <= 0) return;
    std::vector<uint32_t> scratch(static_cast<size_t>(w));
    // A key with bits above the colour never equals a pixel: everything is opaque then.
    const bool keyHasHighBits = (key & 0xFF000000u) != 0 && tolerance == 0;
    for (int32_t y = 0; y < h; ++y) {
        const uint32_t* row = readRow(y, scratch.data());
        uint8_t* out = weights.data() + static_cast<size_t>(y) * w;
        int32_t x = 0;
#if defined(__SSE2__)
        // From 255 up the limit is at least 765, the largest possible sum, so no pixel is opaque;
        // the bound also keeps 3 * tolerance within 32 bits.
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
                // Saturating subtraction gives 0 in one direction, so the OR of both is the
                // absolute difference per byte.
                const __m128i diff = _mm_or_si128(_mm_subs_epu8(p, keyv), _mm_subs_epu8(keyv, p));
                // Red lands in the upper 16 bits, green plus blue (at most 510) in the lower 16,
                // so nothing carries across.
                const __m128i sums = _mm_add_epi32(_mm_and_si128(diff, pairs),
                                                   _mm_and_si128(_mm_srli_epi32(diff, 8), pairs));
                const __m128i total =
                    _mm_add_epi32(_mm_and_si128(sums, low16), _mm_srli_epi32(sums, 16));
                const __m128i opaque = _mm_cmpgt_epi32(total, limit);
                // Signed packing keeps -1 as -1, so each true lane ends as byte 0xFF, which equals
                // WeightOpaque.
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
    if (!edgeSmoothing) return;
    // Edge pixels: an opaque pixel with a transparent neighbour. Marking turns 255 into 136,
    // which is as non-zero as before, so marking in place decides every pixel exactly as on an
    // unmarked copy of the mask.
    auto isEdge = [](uint8_t up, uint8_t left, uint8_t down, uint8_t right) {
        return up == 0 || left == 0 || down == 0 || right == 0;
    };
    for (int32_t y = 0; y < h; ++y) {
        // At the borders Wrap gives row 1 above the first row and row 0 below the last; a single
        // row is its own neighbour.
        const uint8_t* up = weights.data() + static_cast<size_t>(TQBitmap::Wrap(y - 1, h)) * w;
        uint8_t* row = weights.data() + static_cast<size_t>(y) * w;
        const uint8_t* down = weights.data() + static_cast<size_t>(TQBitmap::Wrap(y + 1, h)) * w;
        auto markOne = [&](int32_t x) {
            if (row[x] != 0 && isEdge(up[x], row[TQBitmap::Wrap(x - 1, w)], down[x],
                                      row[TQBitmap::Wrap(x + 1, w)])) {
                row[x] = WeightEdge;
            }
        };
        markOne(0);
        int32_t x = 1;
#if defined(__SSE2__)
        const __m128i zero = _mm_setzero_si128();
        const __m128i edgeWeight = _mm_set1_epi8(static_cast<char>(WeightEdge));
        // Columns 0 and w - 1 need wrapped neighbours and go through markOne. At w = 18 one block
        // covers columns 1 to 16 and reads 0 to 17; at w = 17 none runs.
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

void BuildKeyWeights(const TBitmap& picture, uint32_t key, int32_t tolerance,
                     std::vector<uint8_t>& weights) {
    // The rows are read in place, so the scratch row stays unused.
    BuildKeyWeights(
        picture.Width(), picture.Height(),
        [&](int32_t y, uint32_t*) { return static_cast<const uint32_t*>(picture.ScanLine(y)); },
        key, tolerance, true, weights);
}

} // namespace lumadeck
