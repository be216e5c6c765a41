#pragma once
// talphabitmap: blends its picture (the inherited pixels) over what a canvas shows, with a
// weight per pixel from Mask and an overall level Alpha from 0 to 255:
//   a = weight * Alpha div 255;  out = (picture * a + background * (256 - a)) shr 8
// per channel. The mask can be derived from the picture: pixels near KeyColor become
// transparent (weight 0), the rest opaque (255), and opaque pixels that touch a transparent
// one get 136, so the outline blends softly.
#include "raster/QBitmap.h"

#include <cstdint>
#include <memory>
#include <vector>

namespace lumadeck {

class talphabitmap : public TQBitmap {
public:
    // Empty picture, empty Mask and Work; KeyColor 0, Tolerance 0, EdgeSmoothing true.
    talphabitmap();
    // A white AWidth x AHeight picture with a fully opaque mask of the same size; no mask is
    // built.
    talphabitmap(int32_t AWidth, int32_t AHeight);
    // The empty create, the picture loaded from Source, then BuildMask with the given key colour
    // (a pixel value 0x00RRGGBB) and tolerance.
    talphabitmap(TBitmap& Source, uint32_t AKeyColor, int32_t ATolerance);
    ~talphabitmap() override;

    // Blends the picture over the canvas area whose top-left corner is (X, Y). Alpha is
    // clamped to 0..255. An empty picture draws nothing.
    void DrawBlended(Canvas& canvas, int32_t X, int32_t Y, int32_t Alpha);

    // Builds Mask from the picture, KeyColor, Tolerance and EdgeSmoothing.
    void BuildMask();

    TQBitmap& Mask() { return *FMask; }
    const TQBitmap& Mask() const { return *FMask; }
    const TQBitmap& Work() const { return *FWork; }

    uint32_t KeyColor = 0;
    int32_t Tolerance = 0;
    bool EdgeSmoothing = true;

private:
    void RefreshWeights();

    std::unique_ptr<TQBitmap> FMask;
    std::unique_ptr<TQBitmap> FWork;
    TBitmap* FWorkBitmap = nullptr;
    // The mask's weights (bits 0..7 of each mask pixel), one byte per pixel, rows packed; kept
    // in step with Mask through its Version.
    std::vector<uint8_t> FWeights;
    uint64_t FWeightsVersion = ~uint64_t{0};
};

} // namespace lumadeck
