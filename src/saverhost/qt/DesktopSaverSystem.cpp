// The desktop side of the screen-saver host on X11 with Qt.
#include "saverhost/qt/DesktopSaverSystem.h"

#include "saverhost/qt/ForeignWindow.h"

#include <QCoreApplication>
#include <QCursor>
#include <QGuiApplication>
#include <QMessageBox>
#include <QPointer>
#include <QTimer>
#include <QWidget>
#include <QWindow>
#include <X11/Xatom.h>
#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <cmath>
#include <functional>
#include <vector>

namespace lumadeck {

namespace {

bool OnX11() {
    return QGuiApplication::platformName() == QLatin1String("xcb");
}

// Foreign parents stay for the rest of the process: the form's window is their child until the
// form is gone, and deleting a parent would delete that child under the form.
std::vector<QWindow*>& ForeignParents() {
    static std::vector<QWindow*> parents;
    return parents;
}

int IgnoreXError(Display*, XErrorEvent*) {
    return 0;
}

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

class DesktopSaverSystem final : public SaverSystem {
public:
    explicit DesktopSaverSystem(QWidget* form) : FForm(form) {}
    ~DesktopSaverSystem() override {
        if (FDisplay) XCloseDisplay(FDisplay);
    }

    TWindowHandle FindWindow(const std::string& title) override {
        Display* dpy = Dpy();
        if (!dpy) return 0;
        XErrorHandler previous = XSetErrorHandler(IgnoreXError);
        Window w = FindByTitle(dpy, DefaultRootWindow(dpy), title, 2);
        XSync(dpy, False);
        XSetErrorHandler(previous);
        return static_cast<TWindowHandle>(w);
    }

    void EnableWindow(TWindowHandle, bool) override {
        // X has no disabled state for another program's window; the usual case, no display
        // settings window at all, needs nothing either.
    }

    void SetForegroundWindow(TWindowHandle window) override {
        Display* dpy = Dpy();
        if (!dpy || !window) return;
        XErrorHandler previous = XSetErrorHandler(IgnoreXError);
        XEvent ev{};
        ev.xclient.type = ClientMessage;
        ev.xclient.window = window;
        ev.xclient.message_type = XInternAtom(dpy, "_NET_ACTIVE_WINDOW", False);
        ev.xclient.format = 32;
        ev.xclient.data.l[0] = 2; // from a pager: no focus-stealing rules
        XSendEvent(dpy, DefaultRootWindow(dpy), False,
                   SubstructureRedirectMask | SubstructureNotifyMask, &ev);
        XRaiseWindow(dpy, window);
        XSync(dpy, False);
        XSetErrorHandler(previous);
    }

    void SetScreenSaverRunning(bool running) override {
        if (running) {
            FGrabForm = FForm;
            if (!OnX11()) return;
            if (!FGrabTimer) {
                FGrabTimer = std::make_unique<QTimer>();
                FGrabTimer->setInterval(50);
                QObject::connect(FGrabTimer.get(), &QTimer::timeout, [this] { TryGrab(); });
            }
            FGrabTimer->start();
            return;
        }
        if (FGrabTimer) FGrabTimer->stop();
        if (FGrabbed && FGrabForm)
            if (QWindow* w = FGrabForm->windowHandle()) w->setKeyboardGrabEnabled(false);
        FGrabbed = false;
        FGrabForm = nullptr;
    }

    void ShowCursor(bool show) override {
        if (!show) {
            QGuiApplication::setOverrideCursor(QCursor(Qt::BlankCursor));
            ++FHidden;
        } else if (FHidden > 0) {
            QGuiApplication::restoreOverrideCursor();
            --FHidden;
        }
    }

    bool EmbedForm(TWindowHandle parent) override {
        QWidget* form = FForm;
        FParent = form && OnX11() ? TForeignWindow::Open(parent) : nullptr;
        if (!FParent) return false;
        QWindow* foreign = QWindow::fromWinId(parent);
        ForeignParents().push_back(foreign);
        form->setMinimumSize(0, 0);
        form->setMaximumSize(QWIDGETSIZE_MAX, QWIDGETSIZE_MAX);
        form->winId();
        form->windowHandle()->setParent(foreign);
        // The parent's size is in device pixels, the form's geometry in logical ones.
        QPointer<QWidget> guard(form);
        auto fill = [guard](int32_t w, int32_t h) {
            if (!guard) return;
            const double ratio = guard->devicePixelRatioF();
            guard->setGeometry(0, 0, static_cast<int>(std::ceil(w / ratio)),
                               static_cast<int>(std::ceil(h / ratio)));
        };
        fill(FParent->Width(), FParent->Height());
        FParent->OnResize = fill;
        // The window the form lives in is gone, and with it the form's own window: end the
        // program (exit, not quit: quit would wait for windows that cannot close any more).
        FParent->OnGone = [] { QCoreApplication::exit(0); };
        return true;
    }

    void ChangePassword(TWindowHandle) override {
        // There is no password provider on this system: as with a provider library that
        // cannot be loaded, no dialog is shown.
    }

    void ShowInformation(const std::string& text) override {
        QMessageBox box(QMessageBox::Information, QStringLiteral("Information"),
                        QString::fromStdString(text), QMessageBox::Ok);
        box.exec();
    }

    void Terminate() override {
        QTimer::singleShot(0, qApp, [] { QCoreApplication::exit(0); });
    }

private:
    Display* Dpy() {
        if (!FDisplay && OnX11()) FDisplay = XOpenDisplay(nullptr);
        return FDisplay;
    }

    void TryGrab() {
        if (!FGrabForm) {
            FGrabTimer->stop();
            return;
        }
        QWindow* w = FGrabForm->windowHandle();
        if (!w || !w->isExposed()) return;
        if (w->setKeyboardGrabEnabled(true)) {
            FGrabbed = true;
            FGrabTimer->stop();
        }
    }

    QPointer<QWidget> FForm;
    Display* FDisplay = nullptr;
    QPointer<QWidget> FGrabForm;
    std::unique_ptr<QTimer> FGrabTimer;
    bool FGrabbed = false;
    int FHidden = 0;
    std::unique_ptr<TForeignWindow> FParent;
};

} // namespace

std::unique_ptr<SaverSystem> CreateDesktopSaverSystem(QWidget* form) {
    return std::make_unique<DesktopSaverSystem>(form);
}

} // namespace lumadeck
