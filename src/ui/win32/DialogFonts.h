#pragma once
// The fonts and pixel scale of the dialogs. Their layout is given in pixels at 96 dots per
// inch; on a screen with more dots per inch every length grows by the same factor, so the
// dialogs look the same, only sharper.
#include <windows.h>

namespace lumadeck {

enum class TFontStyle { Normal, Bold, BoldUnderlined };

// Tahoma with a character height of 11 pixels (8 points at 96 dots per inch), scaled to
// `dpi`. The fonts live until the program ends and are shared by every window.
HFONT TahomaFont(TFontStyle style, UINT dpi);
// The system's default dialog font at 8 points ("MS Sans Serif" on old systems), scaled.
HFONT DefaultDialogFont(UINT dpi);

// The dots per inch of the window's screen (96 where the system cannot tell).
UINT WindowDpi(HWND window);
// A length of the layout in device pixels.
int Scaled(int pixels, UINT dpi);
RECT ScaledRect(int left, int top, int width, int height, UINT dpi);

} // namespace lumadeck
