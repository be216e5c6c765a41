#pragma once
// The full-screen saver's input filter in Windows terms: which messages taken from the thread's
// queue end the saver, by the host's toolkit-free input rules.
#include "platform/Geometry.h"

#include <windows.h>

namespace lumadeck {

// The mouse position of a WM_MOUSEMOVE in screen coordinates: the message's client
// coordinates (signed, as monitors left of or above the primary one have negative ones) moved
// by the origin of the window it went to (the saver window, or a cover on another monitor).
TPoint MouseMessageScreenPoint(const MSG& message);

// Device pixels to the logical pixels of the mouse rule: a distance is rounded up, so that
// "more than 5" logical pixels is "more than 5 x ratio" device pixels.
int32_t LogicalDistance(int32_t devicePixels, double ratio);

// The input filter's decision for one message: WM_MOUSEMOVE more than 5 logical pixels from
// start (device pixels; ratio: device pixels per logical pixel) along either axis, or a key
// that arrives as WM_KEYDOWN. WM_SYSKEYDOWN (Alt combinations, F10), mouse buttons and all
// other messages do not end the saver.
bool MessageEndsSaver(const MSG& message, TPoint start, double ratio);

} // namespace lumadeck
