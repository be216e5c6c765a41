#pragma once
// The slideshow's drawing surface: an off-screen framebuffer of fixed size that is a Canvas.
// One thread (the slideshow's worker) draws on it. Every drawing operation runs under the
// surface's mutex and then reports the rectangle it changed to the listener, outside the lock.
// The presenting side copies pixels out under the same mutex (CopyOut) and never draws.
// A new surface is black.
#include "platform/Canvas.h"

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <functional>
#include <memory>
#include <mutex>
#include <vector>

namespace lumadeck {

class Surface final : public Canvas {
public:
    // Throws lumadeck::Error for negative sizes or sizes over TBitmap's limits.
    Surface(int32_t width, int32_t height);

    int32_t Width() const override { return FWidth; }
    int32_t Height() const override { return FHeight; }

    // Maps the pixels' memory at once: for the drawing thread before it paints the whole
    // surface (cheaper than taking it a page at a time as the painting goes).
    void PrepareForPainting();

    // Called on the drawing thread after each operation with the changed rectangle (clipped to
    // the surface, never empty). May be set from any thread.
    void SetChangeListener(std::function<void(const TRect&)> listener);

    // Copies rect (clipped to the surface) to dst under the lock, as 0xFFRRGGBB (opaque 32-bit
    // pixels, the layout window systems put on the screen at depth 24): row r of the clipped area
    // goes to dst + r * dstStride (in pixels), its first pixel being the clipped area's left
    // column. Returns the clipped rectangle (empty when nothing was copied).
    TRect CopyOut(const TRect& rect, uint32_t* dst, ptrdiff_t dstStride) const;

    // Lends the pixels to look at, under the lock, without a copy: rows of 0x00RRGGBB (the top
    // byte is not 0xFF as in CopyOut), `stride` pixels apart. The drawing thread waits
    // meanwhile, so look should be brief; it must not draw on the surface.
    void
    ReadPixels(const std::function<void(const uint32_t* pixels, ptrdiff_t stride)>& look) const;

protected:
    PixelAccess BeginAccess() const override;
    void EndAccess() const override;
    void Announce(const TRect& changed, bool raw) override;

private:
    int32_t FWidth;
    int32_t FHeight;
    // Zeroed by the allocator: a large block comes from fresh pages, so nothing is written
    // (and no page touched) before the drawing thread paints it.
    struct FreePixels {
        void operator()(uint32_t* p) const { std::free(p); }
    };
    std::unique_ptr<uint32_t[], FreePixels> FPixels;
    mutable std::mutex FMutex;
    mutable std::mutex FListenerMutex;
    std::function<void(const TRect&)> FListener;
};

} // namespace lumadeck
