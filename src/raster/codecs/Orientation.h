#pragma once
// EXIF orientation, shared by the codecs of formats that carry it: reading the tag from an
// EXIF block, which orientations swap the sides, and where a stored pixel goes in the upright
// picture, for the decoders that write each decoded row straight to its place.
#include <cstdint>
#include <span>

namespace lumadeck {

// True when data starts as the EXIF segment of a JPEG file (APP1) does: "Exif" and two zeros.
bool IsExif(std::span<const uint8_t> data);

// The orientation tag (0x0112) of IFD0 of an EXIF block: a TIFF header ("II*\0" or "MM\0*")
// and its directories, optionally preceded by the "Exif\0\0" of a JPEG APP1 segment. 1 when
// the tag is absent, malformed or out of range. The one EXIF reader of every codec: a damaged
// block never reads outside exif.
int ExifOrientation(std::span<const uint8_t> exif);

// Where stored pixel (x, y) of a w x h stored picture goes in the upright picture.
struct OrientationPlacement {
    int orientation;
    int32_t w, h;     // stored size
    int32_t outWidth; // upright width
    // Stored pixel x of stored row y goes to index base + x * step of the upright pixels.
    void RowMapping(int32_t y, int64_t& base, int64_t& step) const {
        const int64_t W = outWidth;
        switch (orientation) {
        default:
        case 1:
            base = int64_t{y} * W;
            step = 1;
            break;
        case 2:
            base = int64_t{y} * W + (w - 1);
            step = -1;
            break;
        case 3:
            base = int64_t{h - 1 - y} * W + (w - 1);
            step = -1;
            break;
        case 4:
            base = int64_t{h - 1 - y} * W;
            step = 1;
            break;
        case 5: // to (y, x)
            base = y;
            step = W;
            break;
        case 6: // to (h-1-y, x)
            base = (h - 1 - y);
            step = W;
            break;
        case 7: // to (h-1-y, w-1-x)
            base = int64_t{w - 1} * W + (h - 1 - y);
            step = -W;
            break;
        case 8: // to (y, w-1-x)
            base = int64_t{w - 1} * W + y;
            step = -W;
            break;
        }
    }
};

// Orientations 5 to 8 swap the sides.
inline bool OrientationTransposes(int orientation) {
    return orientation >= 5 && orientation <= 8;
}

} // namespace lumadeck
