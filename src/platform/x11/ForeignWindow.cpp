/*
 * Opens a window by its id over a private X connection, paints pixel rectangles into it and
 * reports resizes, exposures and its disappearance through callbacks. Open connects, selects the
 * events and hands the socket to the caller's watch, whose callback runs Pump. Pump is the one
 * place that takes events off the connection and turns them into callbacks. Window errors noted by
 * the handler in XErrors are collected there too, so a failed drawing request ends in the same
 * OnGone as a DestroyNotify. PutPixels only issues requests; Flush sends them and then pumps.
 */
#include "platform/x11/ForeignWindow.h"

#include "platform/x11/XErrors.h"

#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <algorithm>
#include <cstdlib>
#include <vector>

namespace lumadeck::x11 {

namespace {

class X11ForeignWindow final : public TForeignWindow {
public:
    // The watch goes first, because its callback holds this object and reads the connection.
    // Unregistering comes after the close, so errors that arrive while closing still meet our
    // handler instead of the previous one.
    ~X11ForeignWindow() override {
        FWatch.reset();
        if (FDpy) {
            if (FGc) XFreeGC(FDpy, FGc);
            XCloseDisplay(FDpy);
            UnregisterConnection(FDpy);
        }
    }

    // Connects and looks the window up; false when there is no such display or window.
    bool Open(const std::string& displayName, TWindowHandle id, const TWatchReadable& watch) {
        FDpy = XOpenDisplay(displayName.empty() ? nullptr : displayName.c_str());
        if (!FDpy) return false;
        // This must precede the first request that names the window: a stale id raises BadWindow,
        // which Xlib's default handler answers by ending the program.
        RegisterConnection(FDpy);
        FWin = id ? static_cast<Window>(id) : DefaultRootWindow(FDpy);
        XWindowAttributes attrs;
        // On failure FDpy stays set, and the destructor closes it.
        if (!XGetWindowAttributes(FDpy, FWin, &attrs) || TakeWindowFailure(FDpy)) return false;
        FW = attrs.width;
        FH = attrs.height;
        FVis = attrs.visual;
        FDepth = attrs.depth;
        // Only our own connection's mask changes: other clients' interest in the window stays.
        XSelectInput(FDpy, FWin, StructureNotifyMask | ExposureMask);
        FGc = XCreateGC(FDpy, FWin, 0, nullptr);
        // Selecting events and creating the GC get no reply, so only this round trip shows whether
        // the window vanished since its attributes were read.
        XSync(FDpy, False);
        if (TakeWindowFailure(FDpy)) return false;
        if (watch) FWatch = watch(ConnectionNumber(FDpy), [this] { Pump(); });
        // The round trips above may already have moved events from the socket into Xlib's queue,
        // where a watch on the descriptor would not notice them.
        Pump();
        return true;
    }

    TWindowHandle Id() const override { return static_cast<TWindowHandle>(FWin); }
    int32_t Width() const override { return FW; }
    int32_t Height() const override { return FH; }
    bool Gone() const override { return FIsGone; }

    TPoint RootPosition() const override {
        if (FIsGone) return {};
        int x = 0, y = 0;
        Window child = 0;
        // A failure is left flagged for the next pump, which reports the window gone.
        if (!XTranslateCoordinates(FDpy, FWin, DefaultRootWindow(FDpy), 0, 0, &x, &y, &child))
            return {};
        return TPoint{x, y};
    }

    void PutPixels(const uint32_t* pixels, ptrdiff_t stride, int32_t x, int32_t y, int32_t width,
                   int32_t height) override;

    void Flush() override {
        if (!FDpy) return;
        // XFlush does not wait for the server, so an error caused by these requests may only turn
        // up in a later pump.
        XFlush(FDpy);
        Pump();
    }

private:
    void MarkGone() {
        FIsGone = true;
        if (!FGoneReported) {
            // Set before the callback, so a Flush made from within OnGone returns from Pump at
            // once and cannot report twice.
            FGoneReported = true;
            if (OnGone) OnGone();
        }
    }

    // Takes the window's events off the connection.
    void Pump() {
        if (!FDpy || FGoneReported) return;
        while (XPending(FDpy) > 0) {
            XEvent ev;
            XNextEvent(FDpy, &ev);
            if (ev.xany.window != FWin) continue;
            switch (ev.type) {
            case ConfigureNotify:
                // ConfigureNotify also comes for moves and restacking, so only a changed size is
                // passed on. The fields are updated first, so Width and Height already give the
                // new size inside the callback.
                if (ev.xconfigure.width != FW || ev.xconfigure.height != FH) {
                    FW = ev.xconfigure.width;
                    FH = ev.xconfigure.height;
                    if (OnResize) OnResize(FW, FH);
                }
                break;
            case Expose:
                if (OnExpose)
                    OnExpose(
                        Bounds(ev.xexpose.x, ev.xexpose.y, ev.xexpose.width, ev.xexpose.height));
                break;
            case DestroyNotify:
                MarkGone();
                return;
            default:
                break;
            }
        }
        // Xlib calls the error handler while XPending reads the socket, so the flag is checked
        // after the loop has drained it.
        if (TakeWindowFailure(FDpy)) MarkGone();
    }

    Display* FDpy = nullptr;
    Window FWin = 0;
    GC FGc = nullptr;
    Visual* FVis = nullptr;
    int FDepth = 0;
    int32_t FW = 0, FH = 0;
    bool FIsGone = false;
    bool FGoneReported = false;
    std::unique_ptr<TReadableWatch> FWatch;
};

// The stride counts pixels, not bytes. The rectangle is not clipped here; the server drops what
// lies outside the window.
void X11ForeignWindow::PutPixels(const uint32_t* pixels, ptrdiff_t stride, int32_t x, int32_t y,
                                 int32_t width, int32_t height) {
    if (FIsGone || width <= 0 || height <= 0) return;
    // True when the visual stores pixels as 0x00RRGGBB, so rows can be sent without converting
    // each channel.
    const bool direct = FVis && (FDepth == 24 || FDepth == 32) && FVis->red_mask == 0xFF0000 &&
                        FVis->green_mask == 0x00FF00 && FVis->blue_mask == 0x0000FF;
    // Strips of rows, so no request comes near the server's size limit.
    const int32_t rowsPerStrip = std::max<int32_t>(1, (256 * 1024) / std::max<int32_t>(1, width));
    std::vector<uint32_t> strip;
    // At a width of 1920 a strip holds 262144 / 1920 = 136 rows, so 1080 rows go out as seven
    // strips of 136 and one of 128.
    for (int32_t top = 0; top < height; top += rowsPerStrip) {
        int32_t rows = std::min(rowsPerStrip, height - top);
        strip.resize(static_cast<size_t>(width) * rows);
        for (int32_t r = 0; r < rows; ++r)
            std::copy_n(pixels + (top + r) * stride, width, strip.data() + size_t(r) * width);
        XImage* image = nullptr;
        if (direct) {
            image = XCreateImage(FDpy, FVis, FDepth, ZPixmap, 0,
                                 reinterpret_cast<char*>(strip.data()), width, rows, 32, width * 4);
        } else {
            image = XCreateImage(FDpy, FVis, FDepth, ZPixmap, 0, nullptr, width, rows, 32, 0);
            if (image) {
                // XDestroyImage releases this buffer with free, hence malloc. Xlib worked out
                // bytes_per_line itself, as 0 was passed for it.
                image->data = static_cast<char*>(malloc(size_t(image->bytes_per_line) * rows));
                // Scales 0..255 to the mask's width, rounding to nearest. With the 5-bit mask
                // 0xF800, 128 becomes (128 * 31 + 127) / 255 = 16, shifted by 11 to 0x8000. An
                // empty mask returns early because counting its trailing zeros is undefined.
                auto channel = [](uint32_t v, unsigned long mask) -> unsigned long {
                    if (!mask) return 0;
                    int shift = __builtin_ctzl(mask);
                    unsigned long bits = mask >> shift;
                    return ((v * bits + 127) / 255) << shift;
                };
                for (int32_t r = 0; r < rows; ++r)
                    for (int32_t c = 0; c < width; ++c) {
                        uint32_t px = strip[size_t(r) * width + c];
                        XPutPixel(image, c, r,
                                  channel((px >> 16) & 0xFF, FVis->red_mask) |
                                      channel((px >> 8) & 0xFF, FVis->green_mask) |
                                      channel(px & 0xFF, FVis->blue_mask));
                    }
            }
        }
        if (!image) return;
        XPutImage(FDpy, FWin, FGc, image, 0, 0, x, y + top, width, rows);
        if (direct) image->data = nullptr; // the strip owns the pixels
        XDestroyImage(image);
    }
}

} // namespace

std::unique_ptr<TForeignWindow> OpenForeignWindow(const std::string& displayName, TWindowHandle id,
                                                  const TWatchReadable& watch) {
    auto window = std::make_unique<X11ForeignWindow>();
    // Whichever step failed, destroying the object here closes the connection.
    if (!window->Open(displayName, id, watch)) return nullptr;
    return window;
}

} // namespace lumadeck::x11
