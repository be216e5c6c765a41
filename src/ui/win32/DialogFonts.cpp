/*
 * Supplies shared fonts and converts layout lengths to device pixels. A caller asks WindowDpi for
 * the scale and passes it to the other functions; the font functions scale their height with
 * Scaled and keep the result in one cache, guarded by a mutex, so callers must not delete a font
 * they get.
 */
#include "ui/win32/DialogFonts.h"

#include <map>
#include <mutex>
#include <utility>

namespace lumadeck {

namespace {

HFONT MakeFont(const wchar_t* face, int height, bool bold, bool underline) {
    // A negative height asks for the height of the characters; a positive one would mean the whole
    // cell with its internal leading.
    return CreateFontW(-height, 0, 0, 0, bold ? FW_BOLD : FW_NORMAL, FALSE,
                       underline ? TRUE : FALSE, FALSE, DEFAULT_CHARSET, OUT_DEFAULT_PRECIS,
                       CLIP_DEFAULT_PRECIS, DEFAULT_QUALITY, DEFAULT_PITCH | FF_SWISS, face);
}

// Fonts are made once per style and scale and kept for the run: windows keep using the font
// they were given, so it must outlive every window.
HFONT CachedFont(int key, UINT dpi, HFONT (*make)(UINT)) {
    static std::mutex lock;
    static std::map<std::pair<int, UINT>, HFONT> fonts;
    const std::lock_guard guard(lock);
    HFONT& font = fonts[{key, dpi}];
    // A font that could not be made stays null in the map and is tried again on the next call.
    if (!font) font = make(dpi);
    return font;
}

} // namespace

// Each style needs its own cache key; 3 is taken by DefaultDialogFont. At 144 dots per inch the
// height 11 becomes 16.5, which MulDiv rounds to 17.
HFONT TahomaFont(TFontStyle style, UINT dpi) {
    switch (style) {
    case TFontStyle::Normal:
        return CachedFont(0, dpi,
                          [](UINT d) { return MakeFont(L"Tahoma", Scaled(11, d), false, false); });
    case TFontStyle::Bold:
        return CachedFont(1, dpi,
                          [](UINT d) { return MakeFont(L"Tahoma", Scaled(11, d), true, false); });
    case TFontStyle::BoldUnderlined:
        return CachedFont(2, dpi,
                          [](UINT d) { return MakeFont(L"Tahoma", Scaled(11, d), true, true); });
    }
    return nullptr;
}

HFONT DefaultDialogFont(UINT dpi) {
    return CachedFont(
        3, dpi, [](UINT d) { return MakeFont(L"MS Shell Dlg", Scaled(11, d), false, false); });
}

UINT WindowDpi(HWND window) {
    // GetDpiForWindow exists from Windows 10 on; looked up so the program starts on older ones.
    using GetDpiForWindowFunc = UINT(WINAPI*)(HWND);
    static const auto getDpi = reinterpret_cast<GetDpiForWindowFunc>(reinterpret_cast<void*>(
        GetProcAddress(GetModuleHandleW(L"user32.dll"), "GetDpiForWindow")));
    if (getDpi && window) {
        // Zero means the call failed; the screen's value is used then, as it is for a null window.
        if (const UINT dpi = getDpi(window)) return dpi;
    }
    HDC screen = GetDC(nullptr);
    const int dpi = screen ? GetDeviceCaps(screen, LOGPIXELSY) : 96;
    if (screen) ReleaseDC(nullptr, screen);
    return dpi > 0 ? static_cast<UINT>(dpi) : 96;
}

int Scaled(int pixels, UINT dpi) {
    return MulDiv(pixels, static_cast<int>(dpi), 96);
}

// Position and size are rounded separately, so equal widths stay equal wherever they lie: 18
// pixels at 120 dots per inch are 23 at any left edge.
RECT ScaledRect(int left, int top, int width, int height, UINT dpi) {
    const int l = Scaled(left, dpi), t = Scaled(top, dpi);
    return RECT{l, t, l + Scaled(width, dpi), t + Scaled(height, dpi)};
}

} // namespace lumadeck
