#pragma once
// Inside the graphics layer only: the change batching and pixel access of Canvas, shared by
// Canvas.cpp and CanvasText.cpp.
#include "platform/Canvas.h"

#include <algorithm>

namespace lumadeck {

class CanvasOps {
public:
    using PixelAccess = Canvas::PixelAccess;

    static PixelAccess Begin(const Canvas& c) { return c.BeginAccess(); }
    static void End(const Canvas& c) { c.EndAccess(); }

    // One drawing operation: announces what it touched when the outermost one ends, also when
    // it ends by an exception (what was drawn up to then is on the canvas).
    class Operation {
    public:
        Operation(Canvas& c, bool raw) : FCanvas(c), FRaw(raw) {
            if (FCanvas.FNesting++ == 0) {
                FCanvas.FPending = TRect{};
                FCanvas.FPendingRaw = true;
            }
        }
        Operation(const Operation&) = delete;
        Operation& operator=(const Operation&) = delete;
        ~Operation() {
            if (--FCanvas.FNesting == 0 && !FCanvas.FPending.IsEmpty()) {
                TRect r = FCanvas.FPending;
                FCanvas.FPending = TRect{};
                try {
                    FCanvas.Announce(r, FCanvas.FPendingRaw);
                } catch (...) {
                    // A failing change handler must not escape a destructor; the pixels are
                    // drawn either way.
                }
            }
        }
        void Touch(const TRect& r) {
            if (r.IsEmpty()) return;
            TRect& p = FCanvas.FPending;
            if (p.IsEmpty()) {
                p = r;
            } else {
                p = TRect{std::min(p.Left, r.Left), std::min(p.Top, r.Top),
                          std::max(p.Right, r.Right), std::max(p.Bottom, r.Bottom)};
            }
            if (!FRaw) FCanvas.FPendingRaw = false;
        }

    private:
        Canvas& FCanvas;
        bool FRaw;
    };

    // Holds a canvas's pixels for the length of a scope.
    class Access {
    public:
        explicit Access(const Canvas& c) : FCanvas(c), FPixels(c.BeginAccess()) {}
        Access(const Access&) = delete;
        Access& operator=(const Access&) = delete;
        ~Access() { FCanvas.EndAccess(); }
        const PixelAccess& operator*() const { return FPixels; }
        const PixelAccess* operator->() const { return &FPixels; }

    private:
        const Canvas& FCanvas;
        PixelAccess FPixels;
    };
};

// rect clipped to 0..w x 0..h.
inline TRect ClipRect(const TRect& r, int32_t w, int32_t h) {
    TRect c{std::max(r.Left, 0), std::max(r.Top, 0), std::min(r.Right, w), std::min(r.Bottom, h)};
    if (c.IsEmpty()) return TRect{};
    return c;
}

} // namespace lumadeck
