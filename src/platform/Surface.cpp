/*
 * Holds one zeroed block of pixels and lends or copies it under a mutex. BeginAccess returns with
 * that mutex held and EndAccess releases it, so the two must be paired on one thread. The listener
 * has its own mutex, so setting it does not wait for drawing.
 */
#include "platform/Surface.h"

#include "platform/Bitmap.h"
#include "platform/CanvasOps.h"
#include "platform/LargeBlocks.h"
#include "util/Errors.h"

#include <algorithm>
#include <new>

namespace lumadeck {

Surface::Surface(int32_t width, int32_t height) : FWidth(width), FHeight(height) {
    // Widened to 64 bits before multiplying, so the product cannot overflow ahead of the
    // comparison.
    if (width < 0 || height < 0 || width > TBitmap::MaxSide || height > TBitmap::MaxSide ||
        int64_t{width} * height > TBitmap::MaxPixels)
        throw Error("Ungültige Größe der Zeichenfläche");
    // At least one pixel, because calloc may return null for zero bytes and that would pass for
    // lack of memory.
    const size_t count = std::max<size_t>(1, static_cast<size_t>(width) * height);
    FPixels.reset(static_cast<uint32_t*>(std::calloc(count, sizeof(uint32_t))));
    if (!FPixels) throw std::bad_alloc();
}

void Surface::PrepareForPainting() {
    PrepareLargeBlock(FPixels.get(), std::max<size_t>(1, static_cast<size_t>(FWidth) * FHeight) *
                                         sizeof(uint32_t));
}

void Surface::SetChangeListener(std::function<void(const TRect&)> listener) {
    std::lock_guard lock(FListenerMutex);
    FListener = std::move(listener);
}

TRect Surface::CopyOut(const TRect& rect, uint32_t* dst, ptrdiff_t dstStride) const {
    TRect c = ClipRect(rect, FWidth, FHeight);
    if (c.IsEmpty() || dst == nullptr) return TRect{};
    std::lock_guard lock(FMutex);
    for (int32_t y = c.Top; y < c.Bottom; ++y) {
        const uint32_t* s = FPixels.get() + static_cast<size_t>(y) * FWidth + c.Left;
        uint32_t* d = dst + (y - c.Top) * dstStride;
        for (int32_t i = 0; i < c.Width(); ++i)
            d[i] = s[i] | 0xFF000000u;
    }
    return c;
}

void Surface::ReadPixels(
    const std::function<void(const uint32_t* pixels, ptrdiff_t stride)>& look) const {
    std::lock_guard lock(FMutex);
    look(FPixels.get(), FWidth);
}

Canvas::PixelAccess Surface::BeginAccess() const {
    // The mutex is not recursive: calling CopyOut or ReadPixels on this thread before EndAccess
    // would deadlock.
    FMutex.lock();
    // The pixels belong to the drawing thread while the lock is held.
    return PixelAccess{const_cast<uint32_t*>(FPixels.get()), FWidth, FHeight, FWidth};
}

void Surface::EndAccess() const {
    FMutex.unlock();
}

void Surface::Announce(const TRect& changed, bool) {
    std::function<void(const TRect&)> listener;
    {
        // Calling a copy lets the listener itself call SetChangeListener, but a replaced listener
        // may still get one last call.
        std::lock_guard lock(FListenerMutex);
        listener = FListener;
    }
    if (listener) listener(changed);
}

} // namespace lumadeck
