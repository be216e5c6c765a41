#pragma once
// The author's logo of the Info dialog, built into the program (a PNG decoded through the
// Windows Imaging Component).
#include <windows.h>

namespace lumadeck {

// The logo as a 32-bit top-down DIB section, or nullptr when it cannot be decoded. The caller
// deletes it.
HBITMAP LoadLogoBitmap();

} // namespace lumadeck
