/*
 * Watches a window and draws into it over a private X connection. Open connects, registers the
 * connection with the error handler, checks the window and attaches a socket notifier, after which
 * Pump turns X events into the owner's callbacks. Errors take another path: OnXError just flags
 * the connection, and Open or the next Pump collects the flag through TakeFailure. The handler's
 * sets are shared by all windows under a mutex, while an Impl has no lock and relies on being used
 * from one thread.
 */
#include "saverhost/qt/ForeignWindow.h"

#include <QGuiApplication>
#include <QSocketNotifier>
#include <QtGui/qguiapplication_platform.h>
#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <algorithm>
#include <mutex>
#include <set>
#include <vector>

namespace lumadeck {

namespace {

// Xlib reports errors to one process-wide handler. Errors on our own connections mark the
// window as gone (BadWindow, BadDrawable) instead of ending the program, which is what the
// default handler would do.
std::mutex GErrorMutex;
std::set<Display*> GOwnDisplays;
std::set<Display*> GFailedDisplays;
XErrorHandler GPreviousHandler = nullptr;

// Other error codes on our own connections are swallowed without a flag. Errors of foreign
// connections, such as Qt's, go to the handler that was there before, after the mutex has been
// released.
int OnXError(Display* display, XErrorEvent* error) {
    {
        std::lock_guard lock(GErrorMutex);
        if (GOwnDisplays.count(display)) {
            if (error->error_code == BadWindow || error->error_code == BadDrawable)
                GFailedDisplays.insert(display);
            return 0;
        }
    }
    return GPreviousHandler ? GPreviousHandler(display, error) : 0;
}

void Register(Display* display) {
    std::lock_guard lock(GErrorMutex);
    if (GOwnDisplays.empty()) {
        XErrorHandler previous = XSetErrorHandler(OnXError);
        // Unregister leaves OnXError installed, so this call can hand it back. Storing it as the
        // previous handler would make it call itself without end.
        if (previous != OnXError) GPreviousHandler = previous;
    }
    GOwnDisplays.insert(display);
}

void Unregister(Display* display) {
    std::lock_guard lock(GErrorMutex);
    GOwnDisplays.erase(display);
    GFailedDisplays.erase(display);
}

// Reads and clears the flag in one step, so a failure is seen by one caller only.
bool TakeFailure(Display* display) {
    std::lock_guard lock(GErrorMutex);
    return GFailedDisplays.erase(display) > 0;
}

// The display name Qt is connected to, so a -display option or a changed DISPLAY after start
// cannot make us talk to another server.
QByteArray QtDisplayName() {
    if (auto* x11 =
            qGuiApp ? qGuiApp->nativeInterface<QNativeInterface::QX11Application>() : nullptr)
        if (Display* d = x11->display()) return QByteArray(DisplayString(d));
    // Without an X11 Qt platform the name is empty, and Open then passes null so that Xlib uses
    // DISPLAY.
    return QByteArray();
}

} // namespace

struct TForeignWindow::Impl {
    Display* Dpy = nullptr;
    Window Win = 0;
    GC Gc = nullptr;
    Visual* Vis = nullptr;
    int Depth = 0;
    int32_t W = 0, H = 0;
    bool IsGone = false;
    bool GoneReported = false;
    std::unique_ptr<QSocketNotifier> Notifier;
    TForeignWindow* Owner = nullptr;

    ~Impl() {
        // The notifier watches the connection's descriptor, so it must go before XCloseDisplay
        // closes that.
        Notifier.reset();
        if (Dpy) {
            if (Gc) XFreeGC(Dpy, Gc);
            XCloseDisplay(Dpy);
            // Closing can still bring in errors of queued requests, so the display stays
            // registered until then.
            Unregister(Dpy);
        }
    }

    void MarkGone() {
        IsGone = true;
        if (!GoneReported) {
            // Set before the callback, so a Flush made inside it cannot report the loss twice.
            GoneReported = true;
            if (Owner->OnGone) Owner->OnGone();
        }
    }

    void Pump() {
        if (!Dpy || GoneReported) return;
        while (XPending(Dpy) > 0) {
            XEvent ev;
            XNextEvent(Dpy, &ev);
            if (ev.xany.window != Win) continue;
            switch (ev.type) {
            case ConfigureNotify:
                // ConfigureNotify also comes for moves and restacking, so only a real change of
                // size is passed on. W and H are stored first so that Width and Height already
                // agree inside the callback.
                if (ev.xconfigure.width != W || ev.xconfigure.height != H) {
                    W = ev.xconfigure.width;
                    H = ev.xconfigure.height;
                    if (Owner->OnResize) Owner->OnResize(W, H);
                }
                break;
            case Expose:
                if (Owner->OnExpose)
                    Owner->OnExpose(
                        Bounds(ev.xexpose.x, ev.xexpose.y, ev.xexpose.width, ev.xexpose.height));
                break;
            case DestroyNotify:
                MarkGone();
                return;
            default:
                break;
            }
        }
        // XPending runs the error handler while it reads, so a failed request may have set the
        // flag without any DestroyNotify.
        if (TakeFailure(Dpy)) MarkGone();
    }
};

TForeignWindow::TForeignWindow(std::unique_ptr<Impl> impl) : FImpl(std::move(impl)) {
    FImpl->Owner = this;
}

TForeignWindow::~TForeignWindow() = default;

std::unique_ptr<TForeignWindow> TForeignWindow::Open(TWindowHandle id) {
    QByteArray name = QtDisplayName();
    Display* dpy = XOpenDisplay(name.isEmpty() ? nullptr : name.constData());
    if (!dpy) return nullptr;
    Register(dpy);
    auto impl = std::make_unique<Impl>();
    impl->Dpy = dpy;
    impl->Win = id ? static_cast<Window>(id) : DefaultRootWindow(dpy);
    XWindowAttributes attrs;
    // This call waits for the server's reply, so an error for a bad id has been flagged by the
    // time it returns. The early returns close the connection through Impl's destructor.
    if (!XGetWindowAttributes(dpy, impl->Win, &attrs) || TakeFailure(dpy)) return nullptr;
    impl->W = attrs.width;
    impl->H = attrs.height;
    impl->Vis = attrs.visual;
    impl->Depth = attrs.depth;
    // Only our own connection's mask changes: other clients' interest in the window stays.
    XSelectInput(dpy, impl->Win, StructureNotifyMask | ExposureMask);
    impl->Gc = XCreateGC(dpy, impl->Win, 0, nullptr);
    // The two requests above get no reply; the round trip makes their errors arrive before the
    // check.
    XSync(dpy, False);
    if (TakeFailure(dpy)) return nullptr;
    std::unique_ptr<TForeignWindow> window(new TForeignWindow(std::move(impl)));
    Impl* p = window->FImpl.get();
    p->Notifier = std::make_unique<QSocketNotifier>(ConnectionNumber(dpy), QSocketNotifier::Read);
    // The raw pointer stays valid because Impl owns the notifier and destroys it first.
    QObject::connect(p->Notifier.get(), &QSocketNotifier::activated, [p] { p->Pump(); });
    // The round trips may have moved events into Xlib's queue already, where the socket notifier
    // would not notice them.
    p->Pump();
    return window;
}

TWindowHandle TForeignWindow::Id() const {
    return static_cast<TWindowHandle>(FImpl->Win);
}
int32_t TForeignWindow::Width() const {
    return FImpl->W;
}
int32_t TForeignWindow::Height() const {
    return FImpl->H;
}
TPoint TForeignWindow::RootPosition() const {
    const Impl& p = *FImpl;
    if (p.IsGone) return {};
    int x = 0, y = 0;
    Window child = 0;
    // A failure is left flagged for the next pump, which reports the window gone.
    if (!XTranslateCoordinates(p.Dpy, p.Win, DefaultRootWindow(p.Dpy), 0, 0, &x, &y, &child))
        return {};
    return TPoint{x, y};
}

bool TForeignWindow::Gone() const {
    return FImpl->IsGone;
}

void TForeignWindow::PutPixels(const uint32_t* pixels, ptrdiff_t stride, int32_t x, int32_t y,
                               int32_t width, int32_t height) {
    Impl& p = *FImpl;
    if (p.IsGone || width <= 0 || height <= 0) return;
    // With this layout the caller's pixels match the visual's and go out as they are; other
    // visuals are converted pixel by pixel.
    const bool direct = p.Vis && (p.Depth == 24 || p.Depth == 32) && p.Vis->red_mask == 0xFF0000 &&
                        p.Vis->green_mask == 0x00FF00 && p.Vis->blue_mask == 0x0000FF;
    // Strips of rows, so no request comes near the server's size limit.
    const int32_t rowsPerStrip = std::max<int32_t>(1, (256 * 1024) / std::max<int32_t>(1, width));
    std::vector<uint32_t> strip;
    for (int32_t top = 0; top < height; top += rowsPerStrip) {
        int32_t rows = std::min(rowsPerStrip, height - top);
        strip.resize(static_cast<size_t>(width) * rows);
        for (int32_t r = 0; r < rows; ++r)
            std::copy_n(pixels + (top + r) * stride, width, strip.data() + size_t(r) * width);
        XImage* image = nullptr;
        if (direct) {
            image = XCreateImage(p.Dpy, p.Vis, p.Depth, ZPixmap, 0,
                                 reinterpret_cast<char*>(strip.data()), width, rows, 32, width * 4);
        } else {
            image = XCreateImage(p.Dpy, p.Vis, p.Depth, ZPixmap, 0, nullptr, width, rows, 32, 0);
            if (image) {
                // Allocated with malloc because XDestroyImage frees the data along with the image.
                image->data = static_cast<char*>(malloc(size_t(image->bytes_per_line) * rows));
                auto channel = [](uint32_t v, unsigned long mask) -> unsigned long {
                    // An empty mask has no lowest set bit, and counting its trailing zeros is
                    // undefined.
                    if (!mask) return 0;
                    int shift = __builtin_ctzl(mask);
                    unsigned long bits = mask >> shift;
                    // Scales 0..255 to the mask's width with rounding: for mask 0xF800, shift is
                    // 11 and bits is 31, so 128 becomes (128 * 31 + 127) / 255 = 16, placed as
                    // 0x8000.
                    return ((v * bits + 127) / 255) << shift;
                };
                for (int32_t r = 0; r < rows; ++r)
                    for (int32_t c = 0; c < width; ++c) {
                        uint32_t px = strip[size_t(r) * width + c];
                        XPutPixel(image, c, r,
                                  channel((px >> 16) & 0xFF, p.Vis->red_mask) |
                                      channel((px >> 8) & 0xFF, p.Vis->green_mask) |
                                      channel(px & 0xFF, p.Vis->blue_mask));
                    }
            }
        }
        if (!image) return;
        XPutImage(p.Dpy, p.Win, p.Gc, image, 0, 0, x, y + top, width, rows);
        if (direct) image->data = nullptr; // the strip owns the pixels
        XDestroyImage(image);
    }
}

void TForeignWindow::Flush() {
    if (!FImpl->Dpy) return;
    XFlush(FImpl->Dpy);
    // Picks up events that Xlib queued during earlier calls, so callbacks can run inside Flush.
    FImpl->Pump();
}

} // namespace lumadeck
