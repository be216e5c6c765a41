#pragma once
// EXIF orientation, shared by the codecs of formats that carry it: reading the tag from an
// EXIF block, and which orientations swap the sides (ScaledRows turns the rows upright).
#include "PixelImage.h"

#include <cstdint>
#include <span>

namespace lumadeck {

// The orientation tag (0x0112) of IFD0 of an EXIF block: a TIFF header ("II*\0" or "MM\0*")
// and its directories, optionally preceded by the "Exif\0\0" of a JPEG APP1 segment. 1 when
// the tag is absent, malformed or out of range.
int ExifOrientation(std::span<const uint8_t> exif);

// Orientations 5 to 8 swap the sides of the picture.
inline bool SwapsSides(int orientation) {
    return orientation >= 5 && orientation <= 8;
}

} // namespace lumadeck
