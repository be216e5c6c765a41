#pragma once
// The drop-down window of a colour button: 20 swatches in 4 columns of 5, the "other" swatch
// and the "Other" button. It closes when a colour is chosen, on Escape and when it loses the
// activation (a click anywhere else).
#include "platform/Color.h"

#include <windows.h>

namespace lumadeck {

class TColorButton;

class TColorPaletteWindow {
public:
    // Opens the palette of `owner` below it, or above it when its work area has no room below.
    static TColorPaletteWindow* Open(TColorButton& owner, HFONT font);
    // Closes the window; the object goes with it.
    void Close();
    HWND Handle() const { return FHandle; }
    HWND OtherButton() const { return FOtherButton; }

    // The swatch rectangles in the window's client pixels: index 0..19 the palette column by
    // column, 20 the "other" swatch.
    RECT SwatchRect(int index) const;

private:
    TColorPaletteWindow(TColorButton& owner, HFONT font);
    template <class T> friend LRESULT CALLBACK ObjectWindowProc(HWND, UINT, WPARAM, LPARAM);
    LRESULT WindowProc(UINT message, WPARAM wParam, LPARAM lParam);
    void Paint(HDC dc) const;
    TColor SwatchColor(int index) const;
    int HitTest(POINT at) const;

    TColorButton& FOwner;
    HWND FHandle = nullptr;
    HWND FOtherButton = nullptr;
    int FCurrent = 0; // the swatch the keyboard is on
    bool FClosing = false;
};

} // namespace lumadeck
