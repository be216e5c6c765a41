#pragma once
// A window of another program (or the root window) on the X display: its size, its going away,
// and putting pixels into it. It has its own connection to the display, read on the UI
// thread through a socket notifier, so nothing here depends on how Qt talks to X.
#include "platform/Geometry.h"
#include "platform/WindowHandle.h"

#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>

namespace lumadeck {

class TForeignWindow {
public:
    // The window `id` (0: the root window of the default screen) on the display Qt uses (or
    // $DISPLAY). nullptr when there is no X display or no such window.
    static std::unique_ptr<TForeignWindow> Open(TWindowHandle id);
    ~TForeignWindow();
    TForeignWindow(const TForeignWindow&) = delete;
    TForeignWindow& operator=(const TForeignWindow&) = delete;

    TWindowHandle Id() const;
    int32_t Width() const;
    int32_t Height() const;
    // Where the window's top-left corner lies on the root window (device pixels); (0, 0) when
    // it cannot be told.
    TPoint RootPosition() const;
    // The window has been destroyed (or the display connection broke).
    bool Gone() const;

    // Called on the UI thread: after the window's size changed, when a part of it needs
    // drawing again, and once when it is gone.
    std::function<void(int32_t width, int32_t height)> OnResize;
    std::function<void(const TRect& area)> OnExpose;
    std::function<void()> OnGone;

    // Draws width x height pixels 0x00RRGGBB (rows `stride` pixels apart) at (x, y) of the
    // window. Nothing happens once the window is gone.
    void PutPixels(const uint32_t* pixels, ptrdiff_t stride, int32_t x, int32_t y, int32_t width,
                   int32_t height);
    // Sends what is queued to the display.
    void Flush();

    struct Impl;

private:
    explicit TForeignWindow(std::unique_ptr<Impl> impl);
    std::unique_ptr<Impl> FImpl;
};

} // namespace lumadeck
