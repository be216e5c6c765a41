#pragma once
// A window of the window system, as an opaque number: an X window id, or a Win32 window handle.
#include <cstdint>

namespace lumadeck {

using TWindowHandle = std::uintptr_t; // 0 is no window

} // namespace lumadeck
