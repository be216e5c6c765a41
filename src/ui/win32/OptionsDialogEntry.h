#pragma once
// The entry of the configuration mode on Windows: the options dialog, filled from the stored
// settings, until the user closes it.
#include <windows.h>

namespace lumadeck {

// Shows the options dialog owned by `owner` (may be null), centred on the screen, and runs it
// until OK, Cancel or the close box ends it. Returns true when OK stored the settings.
bool ShowOptionsDialog(HWND owner);

} // namespace lumadeck
