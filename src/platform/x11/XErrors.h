#pragma once
// Xlib reports errors to one process-wide handler, whose default ends the program. Errors on
// the connections registered here are noted instead (a window that went away is an ordinary
// event for the desktop services); errors on other connections (the toolkit's) go on to the
// handler that was installed before.
#include <X11/Xlib.h>

namespace lumadeck::x11 {

void RegisterConnection(Display* display);
void UnregisterConnection(Display* display);
// True once when a BadWindow or BadDrawable error arrived on display since the last call.
bool TakeWindowFailure(Display* display);

} // namespace lumadeck::x11
