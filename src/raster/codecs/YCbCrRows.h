#pragma once
// 8-bit YCbCr rows as ARGB pixels, computed exactly as libheif (1.15) computes its RGB from a
// decoder's YCbCr planes, so that a HEIF picture decoded here looks as in every other program
// on the system that shows it through libheif: chroma taken from the sample whose area holds
// the pixel (no interpolation), the colour description's matrix (identity and YCgCo in integers,
// the others in single-precision floating point, rounded by adding one half and truncating),
// limited range stretched by libheif's factors 1.1689 (luma) and 1.1429 (chroma).
#include <cstdint>
#include <optional>

namespace lumadeck {

class YCbCrRows {
public:
    // For the colour description's matrix coefficients and range (ISO/IEC 23091-2 numbers);
    // nothing for the matrices whose coefficients come from the colour primaries (12 and 13),
    // which this does not compute.
    static std::optional<YCbCrRows> For(uint16_t matrix, bool fullRange);

    // width pixels of one row: y has width samples, cb and cr the row's chroma samples (one per
    // 2^shift pixels across).
    void Convert(const uint8_t* y, const uint8_t* cb, const uint8_t* cr, int shift, int32_t width,
                 uint32_t* out) const;

private:
    enum class Kind { Identity, YCgCo, Matrix };
    Kind FKind = Kind::Matrix;
    bool FFullRange = true;
    float FRCr = 0, FGCb = 0, FGCr = 0, FBCb = 0;
};

} // namespace lumadeck
