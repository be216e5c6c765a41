#pragma once
// The desktop's window services for a Qt program: on the display Qt is connected to, with their
// events read in Qt's event loop.
#include "platform/DesktopWindows.h"
#include "platform/ReadableWatch.h"

#include <memory>

namespace lumadeck {

// Watches file descriptors with Qt's socket notifiers (needs a QCoreApplication).
TWatchReadable QtReadableWatch();

// The window services on the display of Qt's X11 platform, or on the default display when Qt
// runs on another platform.
std::unique_ptr<DesktopWindows> OpenQtDesktopWindows();

// Qt runs on its X11 platform: the program's own windows are X windows.
bool QtOnX11();

} // namespace lumadeck
