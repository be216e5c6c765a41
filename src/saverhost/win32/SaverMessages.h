#pragma once
// The full-screen saver's input filter in Windows terms: the messages taken from the thread's
// queue, fed to the host's toolkit-free input rules.
#include "platform/Geometry.h"
#include "saverhost/SaverInput.h"

#include <windows.h>

namespace lumadeck {

// The mouse position of a WM_MOUSEMOVE in screen coordinates: the message's client
// coordinates (signed, as monitors left of or above the primary one have negative ones) moved
// by the origin of the window it went to (the saver window, or a cover on another monitor).
TPoint MouseMessageScreenPoint(const MSG& message);

// Device pixels to the logical pixels of the mouse rule, rounded away from zero, so that "more
// than 5" logical pixels is "more than 5 x ratio" device pixels.
int32_t LogicalDistance(int32_t devicePixels, double ratio);

// Feeds one message to the run's input filter; true when it ends the run. The filter counts
// the pointer's logical offset from Start (the pointer's screen position in device pixels when
// the run started), so it is installed at the origin (TPoint{0, 0}); ratio is the device pixels
// per logical pixel. WM_MOUSEMOVE and the key messages count: a key arrives as WM_KEYDOWN, or
// as WM_SYSKEYDOWN when pressed with Alt and for F10, which the rules leave alone. The
// activation is the window procedure's (WM_ACTIVATEAPP is sent, not queued).
bool MessageEndsSaver(TSaverInputFilter& filter, const MSG& message, TPoint start, double ratio);

} // namespace lumadeck
