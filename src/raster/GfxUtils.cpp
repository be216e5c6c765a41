#include "raster/GfxUtils.h"

namespace lumadeck {

namespace {

struct Size {
    uint32_t w, h;
};

// The fit rule for a picture of w x h (both not 0) in a box of bw x bh. The truncation of the
// first quotients carries into the corrections, as the slideshow's layouts expect to the
// pixel. No product overflows 32 bits: each correction only runs when its operands are
// bounded by the box.
Size Fit(uint32_t w, uint32_t h, uint32_t bw, uint32_t bh) {
    uint32_t fh = bw * h / w; // height when the width fills the box
    uint32_t fw = bh * w / h; // width when the height fills the box
    if (fh > bh) fh = fw * h / w;
    if (fw > bw) fw = fh * w / h;
    return {fw, fh};
}

// Signed sum that wraps like the 32-bit hardware instead of being undefined on overflow.
int32_t WrapAdd(int32_t a, int32_t b) {
    return static_cast<int32_t>(static_cast<uint32_t>(a) + static_cast<uint32_t>(b));
}

uint16_t Extent(int32_t from, int32_t to) {
    return static_cast<uint16_t>(static_cast<uint32_t>(to) - static_cast<uint32_t>(from));
}

TRect Centered(uint32_t w, uint32_t h, uint32_t bw, uint32_t bh) {
    const int32_t left = static_cast<int32_t>((bw - w) / 2);
    const int32_t top = static_cast<int32_t>((bh - h) / 2);
    return {left, top, left + static_cast<int32_t>(w), top + static_cast<int32_t>(h)};
}

} // namespace

TRect ScaleToFit(uint16_t w, uint16_t h, uint16_t maxW, uint16_t maxH) {
    if (w == 0 || h == 0) return {};
    const Size s = Fit(w, h, maxW, maxH);
    return {0, 0, static_cast<int32_t>(s.w), static_cast<int32_t>(s.h)};
}

TRect CenterInBox(uint16_t w, uint16_t h, const TRect& box) {
    const uint16_t bw = Extent(box.Left, box.Right);
    const uint16_t bh = Extent(box.Top, box.Bottom);
    if (w <= bw && h <= bh) return Centered(w, h, bw, bh);
    if (w == 0 || h == 0) return {};
    const Size s = Fit(w, h, bw, bh);
    return Centered(s.w, s.h, bw, bh);
}

TRect PlaceInRect(uint16_t w, uint16_t h, const TRect& r) {
    return MoveRect(CenterInBox(w, h, r), r.Left, r.Top);
}

TRect MoveRect(const TRect& r, int32_t dx, int32_t dy) {
    return {WrapAdd(r.Left, dx), WrapAdd(r.Top, dy), WrapAdd(r.Right, dx), WrapAdd(r.Bottom, dy)};
}

} // namespace lumadeck
