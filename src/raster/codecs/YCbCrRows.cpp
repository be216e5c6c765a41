/*
 * Turns rows of 8-bit luma and chroma samples into opaque ARGB pixels. For settles the path and,
 * for the matrix path, the four chroma factors once; Convert then reads them without changing the
 * object, so rows may come in any order. Channels are clipped to 0..255, or lie there already,
 * before they are packed.
 */
#include "raster/codecs/YCbCrRows.h"

namespace lumadeck {
namespace {

// libheif's clip of a float sample: half added, truncated toward zero, then held to 0..255.
inline uint32_t Clip(float value) {
    // 254.5 and 300 both give 255; -0.7 gives 0, since the sum -0.2 truncates toward zero.
    const long x = static_cast<long>(value + 0.5f);
    return x < 0 ? 0u : x > 255 ? 255u : static_cast<uint32_t>(x);
}

inline uint32_t ClipInt(int value) {
    return value < 0 ? 0u : value > 255 ? 255u : static_cast<uint32_t>(value);
}

// The channels are not masked here, so a value above 255 would spill into the one beside it:
// callers pass 0..255.
inline uint32_t Argb(uint32_t r, uint32_t g, uint32_t b) {
    return 0xFF000000u | r << 16 | g << 8 | b;
}

} // namespace

std::optional<YCbCrRows> YCbCrRows::For(uint16_t matrix, bool fullRange) {
    YCbCrRows rows;
    rows.FFullRange = fullRange;
    if (matrix == 0) {
        rows.FKind = Kind::Identity;
        return rows;
    }
    if (matrix == 8) {
        rows.FKind = Kind::YCgCo;
        return rows;
    }
    if (matrix == 12 || matrix == 13) return std::nullopt;
    float kr = 0, kb = 0;
    switch (matrix) {
    case 1:
        kr = 0.2126f, kb = 0.0722f;
        break;
    case 4:
        kr = 0.30f, kb = 0.11f;
        break;
    case 5:
    case 6:
        kr = 0.299f, kb = 0.114f;
        break;
    case 7:
        kr = 0.212f, kb = 0.087f;
        break;
    case 9:
    case 10:
        kr = 0.2627f, kb = 0.0593f;
        break;
    default:
        break;
    }
    // For matrix 1, FRCr is 2 * (1 - 0.2126) = 1.5748 and FGCb about -0.1873: kb + kr - 1 is
    // negative, so the green factors carry their own sign and Convert adds them. Both values still
    // at zero mean the switch found no coefficients.
    if (kr != 0 || kb != 0) {
        // The same expressions, in the same order, as libheif's.
        rows.FRCr = 2 * (-kr + 1);
        rows.FGCb = 2 * kb * (-kb + 1) / (kb + kr - 1);
        rows.FGCr = 2 * kr * (-kr + 1) / (kb + kr - 1);
        rows.FBCb = 2 * (-kb + 1);
    } else {
        // Unspecified and unknown matrices: libheif's defaults (BT.601).
        rows.FRCr = 1.402f;
        rows.FGCb = -0.344136f;
        rows.FGCr = -0.714136f;
        rows.FBCb = 1.772f;
    }
    return rows;
}

void YCbCrRows::Convert(const uint8_t* y, const uint8_t* cb, const uint8_t* cr, int shift,
                        int32_t width, uint32_t* out) const {
    switch (FKind) {
    case Kind::Identity:
        for (int32_t x = 0; x < width; ++x) {
            // With shift 1, pixels 0 and 1 share chroma sample 0, so a row of 5 pixels reads 3
            // samples.
            const int c = x >> shift;
            if (FFullRange) {
                out[x] = Argb(cr[c], y[x], cb[c]);
            } else {
                // Maps 0 to 16 and 255 to 234, so the masks below change nothing.
                auto limited = [](int v) {
                    return static_cast<uint32_t>(((v * 219 + 128) >> 8) + 16);
                };
                // As libheif stores it in 8 bits.
                out[x] = Argb(limited(cr[c]) & 0xFF, limited(y[x]) & 0xFF, limited(cb[c]) & 0xFF);
            }
        }
        return;
    case Kind::YCgCo:
        for (int32_t x = 0; x < width; ++x) {
            const int c = x >> shift;
            const int yv = y[x], u = cb[c] - 128, v = cr[c] - 128;
            // y 100, cb 138 and cr 148 give u 10 and v 20, hence red 110, green 110 and blue 70.
            out[x] = Argb(ClipInt(yv - u + v), ClipInt(yv + u), ClipInt(yv - u - v));
        }
        return;
    case Kind::Matrix:
        break;
    }
    if (FFullRange) {
        for (int32_t x = 0; x < width; ++x) {
            const int c = x >> shift;
            const float yv = static_cast<float>(y[x]);
            const float u = static_cast<float>(cb[c] - 128);
            const float v = static_cast<float>(cr[c] - 128);
            out[x] = Argb(Clip(yv + FRCr * v), Clip(yv + FGCb * u + FGCr * v), Clip(yv + FBCb * u));
        }
    } else {
        for (int32_t x = 0; x < width; ++x) {
            const int c = x >> shift;
            // Luma 16 becomes 0 and 235 becomes 255.99, which Clip holds to 255.
            const float yv = (static_cast<float>(y[x]) - 16.0f) * 1.1689f;
            const float u = static_cast<float>(cb[c] - 128) * 1.1429f;
            const float v = static_cast<float>(cr[c] - 128) * 1.1429f;
            out[x] = Argb(Clip(yv + FRCr * v), Clip(yv + FGCb * u + FGCr * v), Clip(yv + FBCb * u));
        }
    }
}

} // namespace lumadeck
