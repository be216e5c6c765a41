#pragma once
// The window services of the saver host: the desktop's windows that belong to other programs
// (a host's window to draw into, a preview area to live in, the display settings window found
// by its title). The window system's implementation is chosen by the build (x11/).
#include "platform/Geometry.h"
#include "platform/ReadableWatch.h"
#include "platform/WindowHandle.h"

#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>

namespace lumadeck {

// A window of another program (or the root window): its size, its going away, and putting
// pixels into it. Its events are read on the UI thread.
class TForeignWindow {
public:
    virtual ~TForeignWindow() = default;

    virtual TWindowHandle Id() const = 0;
    virtual int32_t Width() const = 0;
    virtual int32_t Height() const = 0;
    // Where the window's top-left corner lies on the root window (device pixels); (0, 0) when
    // it cannot be told.
    virtual TPoint RootPosition() const = 0;
    // The window has been destroyed (or the connection to the window system broke).
    virtual bool Gone() const = 0;

    // Called on the UI thread: after the window's size changed, when a part of it needs
    // drawing again, and once when it is gone.
    std::function<void(int32_t width, int32_t height)> OnResize;
    std::function<void(const TRect& area)> OnExpose;
    std::function<void()> OnGone;

    // Draws width x height pixels 0x00RRGGBB (rows `stride` pixels apart) at (x, y) of the
    // window. Nothing happens once the window is gone.
    virtual void PutPixels(const uint32_t* pixels, ptrdiff_t stride, int32_t x, int32_t y,
                           int32_t width, int32_t height) = 0;
    // Sends what is queued to the window system.
    virtual void Flush() = 0;
};

class DesktopWindows {
public:
    virtual ~DesktopWindows() = default;

    // The window `id` (0: the root window of the default screen); null when there is no such
    // window or no window system to ask.
    virtual std::unique_ptr<TForeignWindow> OpenWindow(TWindowHandle id) = 0;
    // The top-level window whose title is exactly `title`; 0 when there is none.
    virtual TWindowHandle FindWindow(const std::string& title) = 0;
    // Raises the window and asks for it to become the active one; nothing for window 0.
    virtual void ActivateWindow(TWindowHandle window) = 0;
};

// The desktop of the window system. nativeDisplay is the toolkit's own connection to it (an
// Xlib Display*), so both talk to the same server; null: the system's default display. Nothing
// is connected before a service is used. watch brings the windows' events into the UI thread's
// event loop.
std::unique_ptr<DesktopWindows> OpenDesktopWindows(void* nativeDisplay, TWatchReadable watch);

} // namespace lumadeck
