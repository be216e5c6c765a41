// The desktop's windows on X11: look-ups by title and activation through one connection of
// their own, opened when first needed; each foreign window has its own connection.
#include "platform/DesktopWindows.h"

#include "platform/x11/ForeignWindow.h"
#include "platform/x11/XErrors.h"

#include <X11/Xatom.h>
#include <X11/Xlib.h>
#include <X11/Xutil.h>

namespace lumadeck {

namespace {

// Reads a window's title: _NET_WM_NAME (UTF-8) or else WM_NAME.
std::string WindowTitle(Display* dpy, Window w) {
    Atom netName = XInternAtom(dpy, "_NET_WM_NAME", False);
    Atom utf8 = XInternAtom(dpy, "UTF8_STRING", False);
    Atom type = 0;
    int format = 0;
    unsigned long count = 0, after = 0;
    unsigned char* data = nullptr;
    std::string title;
    if (XGetWindowProperty(dpy, w, netName, 0, 1024, False, utf8, &type, &format, &count, &after,
                           &data) == Success &&
        data && type == utf8 && format == 8) {
        title.assign(reinterpret_cast<char*>(data), count);
        XFree(data);
        return title;
    }
    if (data) XFree(data);
    char* name = nullptr;
    if (XFetchName(dpy, w, &name) && name) {
        title = name;
        XFree(name);
    }
    return title;
}

Window FindByTitle(Display* dpy, Window w, const std::string& title, int depth) {
    Window root = 0, parent = 0, *children = nullptr;
    unsigned int n = 0;
    if (!XQueryTree(dpy, w, &root, &parent, &children, &n)) return 0;
    Window found = 0;
    // Top-level windows are the root's children, or one level deeper inside a window
    // manager's frame.
    for (unsigned int i = 0; i < n && !found; ++i)
        if (WindowTitle(dpy, children[i]) == title) found = children[i];
    for (unsigned int i = 0; i < n && !found && depth > 0; ++i)
        found = FindByTitle(dpy, children[i], title, depth - 1);
    if (children) XFree(children);
    return found;
}

class X11DesktopWindows final : public DesktopWindows {
public:
    X11DesktopWindows(std::string displayName, TWatchReadable watch)
        : FDisplayName(std::move(displayName)), FWatch(std::move(watch)) {}

    ~X11DesktopWindows() override {
        if (FDisplay) {
            XCloseDisplay(FDisplay);
            x11::UnregisterConnection(FDisplay);
        }
    }

    std::unique_ptr<TForeignWindow> OpenWindow(TWindowHandle id) override {
        return x11::OpenForeignWindow(FDisplayName, id, FWatch);
    }

    TWindowHandle FindWindow(const std::string& title) override {
        Display* dpy = Dpy();
        if (!dpy) return 0;
        // Windows may go away while the tree is read: their errors are dropped.
        Window w = FindByTitle(dpy, DefaultRootWindow(dpy), title, 2);
        XSync(dpy, False);
        x11::TakeWindowFailure(dpy);
        return static_cast<TWindowHandle>(w);
    }

    void ActivateWindow(TWindowHandle window) override {
        Display* dpy = Dpy();
        if (!dpy || !window) return;
        XEvent ev{};
        ev.xclient.type = ClientMessage;
        ev.xclient.window = static_cast<Window>(window);
        ev.xclient.message_type = XInternAtom(dpy, "_NET_ACTIVE_WINDOW", False);
        ev.xclient.format = 32;
        ev.xclient.data.l[0] = 2; // from a pager: no focus-stealing rules
        XSendEvent(dpy, DefaultRootWindow(dpy), False,
                   SubstructureRedirectMask | SubstructureNotifyMask, &ev);
        XRaiseWindow(dpy, static_cast<Window>(window));
        XSync(dpy, False);
        x11::TakeWindowFailure(dpy);
    }

private:
    Display* Dpy() {
        if (!FDisplay) {
            FDisplay = XOpenDisplay(FDisplayName.empty() ? nullptr : FDisplayName.c_str());
            if (FDisplay) x11::RegisterConnection(FDisplay);
        }
        return FDisplay;
    }

    std::string FDisplayName;
    TWatchReadable FWatch;
    Display* FDisplay = nullptr;
};

} // namespace

std::unique_ptr<DesktopWindows> OpenDesktopWindows(void* nativeDisplay, TWatchReadable watch) {
    // The name the toolkit's connection was opened with, so a -display option or a DISPLAY
    // changed after start cannot make us talk to another server.
    std::string name;
    if (nativeDisplay) name = DisplayString(static_cast<Display*>(nativeDisplay));
    return std::make_unique<X11DesktopWindows>(std::move(name), std::move(watch));
}

} // namespace lumadeck
