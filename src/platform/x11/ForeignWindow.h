#pragma once
// Another program's window on an X display, through a connection of its own.
#include "platform/DesktopWindows.h"

#include <string>

namespace lumadeck::x11 {

// The window `id` (0: the root window of the default screen) on the display named displayName
// (empty: $DISPLAY); null when there is no such display or window.
std::unique_ptr<TForeignWindow> OpenForeignWindow(const std::string& displayName, TWindowHandle id,
                                                  const TWatchReadable& watch);

} // namespace lumadeck::x11
