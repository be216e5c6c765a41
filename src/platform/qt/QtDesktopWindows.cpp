/*
 * Opens the desktop's window services on Qt's own X11 connection and gives them a factory that
 * watches a descriptor through a QSocketNotifier, so callbacks come only while Qt's event loop
 * runs.
 */
#include "platform/qt/QtDesktopWindows.h"

#include <QGuiApplication>
#include <QSocketNotifier>
#include <QtGui/qguiapplication_platform.h>

namespace lumadeck {

namespace {

class QtSocketWatch final : public TReadableWatch {
public:
    QtSocketWatch(int fd, std::function<void()> onReadable) : FNotifier(fd, QSocketNotifier::Read) {
        // The connection ends with FNotifier, so destroying the watch stops its callbacks.
        QObject::connect(&FNotifier, &QSocketNotifier::activated,
                         [onReadable = std::move(onReadable)] { onReadable(); });
    }

private:
    QSocketNotifier FNotifier;
};

} // namespace

TWatchReadable QtReadableWatch() {
    return [](int fd, std::function<void()> onReadable) -> std::unique_ptr<TReadableWatch> {
        return std::make_unique<QtSocketWatch>(fd, std::move(onReadable));
    };
}

bool QtOnX11() {
    return QGuiApplication::platformName() == QLatin1String("xcb");
}

std::unique_ptr<DesktopWindows> OpenQtDesktopWindows() {
    void* display = nullptr;
    // Without an application, or on another platform, there is no X11 interface and display stays
    // null.
    if (auto* x11 =
            qGuiApp ? qGuiApp->nativeInterface<QNativeInterface::QX11Application>() : nullptr)
        display = x11->display();
    return OpenDesktopWindows(display, QtReadableWatch());
}

} // namespace lumadeck
