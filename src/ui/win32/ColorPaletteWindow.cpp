/*
 * Builds, paints and runs a popup that hands a chosen colour back to its owner button. Open
 * creates the object and the constructor shows the window at once; from there messages drive it,
 * the mouse through HitTest and the keyboard through FCurrent, and both end in the owner's Choose.
 * Painting and hit testing share SwatchRect, so a click lands on what is drawn. The object lives
 * as long as its window: Close destroys the window, and WM_NCDESTROY deletes the object.
 */
#include "ui/win32/ColorPaletteWindow.h"

#include "ui/ColorPalette.h"
#include "ui/win32/ColorButton.h"
#include "ui/win32/DialogFonts.h"
#include "ui/win32/ObjectWindow.h"
#include "ui/win32/WindowText.h"
#include "util/win32/WideText.h"

namespace lumadeck {

namespace {

constexpr wchar_t PaletteClassName[] = L"LumadeckColorPalette";
// Layout at 96 dots per inch.
constexpr int Margin = 4, Swatch = 18, Gap = 2, ButtonHeight = 22;
constexpr int Columns = PaletteColumns, Rows = PaletteRows;
// Follows the palette's own indices 0 to 19; the loops below run up to and including it.
constexpr int OtherIndex = 20;
// With 4 columns this is 8 + 72 + 6 = 86 pixels.
constexpr int PaletteWidth = 2 * Margin + Columns * Swatch + (Columns - 1) * Gap;
// With 5 rows the line lies at 4 + 90 + 8 + 2 = 104, which puts OtherTop at 108 and PaletteHeight
// at 134.
constexpr int SeparatorTop = Margin + Rows * Swatch + (Rows - 1) * Gap + Gap;
constexpr int OtherTop = SeparatorTop + 2 + Gap;
constexpr int PaletteHeight = OtherTop + ButtonHeight + Margin;

} // namespace

TColorPaletteWindow::TColorPaletteWindow(TColorButton& owner, HFONT font) : FOwner(owner) {
    RegisterObjectClass(PaletteClassName, &ObjectWindowProc<TColorPaletteWindow>, CS_DROPSHADOW);

    const UINT dpi = WindowDpi(owner.Handle());
    RECT frame{0, 0, Scaled(PaletteWidth, dpi), Scaled(PaletteHeight, dpi)};
    // The scaled size is that of the client area; this adds the frame, so the styles must match
    // those given to CreateWindowExW.
    AdjustWindowRectEx(&frame, WS_POPUP | WS_DLGFRAME, FALSE, WS_EX_TOOLWINDOW);
    const SIZE size{frame.right - frame.left, frame.bottom - frame.top};
    RECT button{};
    GetWindowRect(owner.Handle(), &button);
    MONITORINFO monitor{};
    monitor.cbSize = sizeof monitor;
    GetMonitorInfoW(MonitorFromWindow(owner.Handle(), MONITOR_DEFAULTTONEAREST), &monitor);
    const RECT& work = monitor.rcWork;
    const TPoint at =
        PalettePosition(Rect(button.left, button.top, button.right, button.bottom), size.cx,
                        size.cy, Rect(work.left, work.top, work.right, work.bottom));

    FHandle = CreateWindowExW(WS_EX_TOOLWINDOW | WS_EX_TOPMOST, PaletteClassName,
                              WideFromUtf8(owner.Caption()).c_str(), WS_POPUP | WS_DLGFRAME, at.X,
                              at.Y, size.cx, size.cy, GetAncestor(owner.Handle(), GA_ROOT), nullptr,
                              GetModuleHandleW(nullptr), this);
    // SwatchRect reads the scale from FHandle, so it can be asked only after the window is
    // created. At 96 dots per inch the swatch ends at 22, and the button runs from 24 to 82.
    const RECT other = SwatchRect(OtherIndex);
    const int left = other.right + Scaled(Gap, dpi);
    FOtherButton = CreateWindowExW(
        0, L"BUTTON", L"", WS_CHILD | WS_VISIBLE | WS_TABSTOP | BS_PUSHBUTTON, left, other.top,
        Scaled(PaletteWidth - Margin, dpi) - left, Scaled(ButtonHeight, dpi), FHandle, nullptr,
        GetModuleHandleW(nullptr), nullptr);
    SetWindowTextUtf8(FOtherButton, owner.OtherBtnCaption());
    SendMessageW(FOtherButton, WM_SETFONT, reinterpret_cast<WPARAM>(font), FALSE);
    ShowWindow(FHandle, SW_SHOW);
    SetForegroundWindow(FHandle);
    // The window itself takes the focus, not the "Other" button, so the arrow keys, Enter and
    // Escape arrive in WindowProc.
    SetFocus(FHandle);
}

TColorPaletteWindow* TColorPaletteWindow::Open(TColorButton& owner, HFONT font) {
    auto* palette = new TColorPaletteWindow(owner, font);
    if (!palette->FHandle) {
        delete palette;
        return nullptr;
    }
    return palette;
}

void TColorPaletteWindow::Close() {
    // DestroyWindow takes the activation away and so sends messages back here before it returns;
    // the flag stops a second close.
    if (FClosing) return;
    FClosing = true;
    DestroyWindow(FHandle); // WM_NCDESTROY deletes the object
}

// Palette indices run down each column first: index 7 is column 1, row 2, so at 96 dots per inch
// its corner is at 4 + 20 = 24 across and 4 + 40 = 44 down.
RECT TColorPaletteWindow::SwatchRect(int index) const {
    const UINT dpi = WindowDpi(FHandle);
    if (index == OtherIndex)
        return ScaledRect(Margin, OtherTop + (ButtonHeight - Swatch) / 2, Swatch, Swatch, dpi);
    const int column = index / Rows, row = index % Rows;
    return ScaledRect(Margin + column * (Swatch + Gap), Margin + row * (Swatch + Gap), Swatch,
                      Swatch, dpi);
}

TColor TColorPaletteWindow::SwatchColor(int index) const {
    return index == OtherIndex ? FOwner.OtherColor()
                               : PaletteColors[static_cast<std::size_t>(index)];
}

// Returns -1 for the margins, the gaps and the separator, where a click does nothing.
int TColorPaletteWindow::HitTest(POINT at) const {
    for (int index = 0; index <= OtherIndex; ++index) {
        const RECT r = SwatchRect(index);
        if (PtInRect(&r, at)) return index;
    }
    return -1;
}

void TColorPaletteWindow::Paint(HDC dc) const {
    for (int index = 0; index <= OtherIndex; ++index) {
        RECT r = SwatchRect(index);
        if (index == FCurrent) DrawEdge(dc, &r, EDGE_SUNKEN, BF_RECT);
        InflateRect(&r, -3, -3);
        // The mask clears the top byte, which would change how Windows reads the COLORREF. Only
        // the drawing is masked: Choose gets the stored value whole.
        HBRUSH brush = CreateSolidBrush(static_cast<COLORREF>(SwatchColor(index) & 0xFFFFFF));
        FillRect(dc, &r, brush);
        DeleteObject(brush);
        FrameRect(dc, &r, GetSysColorBrush(COLOR_BTNSHADOW));
    }
    const UINT dpi = WindowDpi(FHandle);
    RECT line = ScaledRect(Margin, SeparatorTop, PaletteWidth - 2 * Margin, 2, dpi);
    DrawEdge(dc, &line, EDGE_ETCHED, BF_TOP);
}

LRESULT TColorPaletteWindow::WindowProc(UINT message, WPARAM wParam, LPARAM lParam) {
    switch (message) {
    case WM_PAINT: {
        PAINTSTRUCT paint;
        HDC dc = BeginPaint(FHandle, &paint);
        Paint(dc);
        EndPaint(FHandle, &paint);
        return 0;
    }
    case WM_LBUTTONUP: {
        const int index =
            HitTest(POINT{static_cast<short>(LOWORD(lParam)), static_cast<short>(HIWORD(lParam))});
        // Choose closes the palette and so deletes this object; nothing may touch a member after
        // it. The colour is read before the call.
        if (index >= 0) FOwner.Choose(SwatchColor(index));
        return 0;
    }
    case WM_KEYDOWN:
        switch (wParam) {
        case VK_ESCAPE:
            Close();
            return 0;
        case VK_RETURN:
        case VK_SPACE:
            FOwner.Choose(SwatchColor(FCurrent));
            return 0;
        case VK_LEFT:
        case VK_RIGHT:
        case VK_UP:
        case VK_DOWN: {
            // The "other" swatch lies outside the grid: Up leads from it to the bottom of the
            // first column (index 4), the other arrows to index 0.
            if (FCurrent == OtherIndex) {
                FCurrent = wParam == VK_UP ? Rows - 1 : 0;
            } else {
                const int step = wParam == VK_LEFT    ? -Rows
                                 : wParam == VK_RIGHT ? Rows
                                 : wParam == VK_UP    ? -1
                                                      : 1;
                // From 7, Left gives 2 and Right 12. A step off either end, such as Right from 17
                // to 22 or Up from 0 to -1, lands on the "other" swatch, while Down from 4 goes on
                // to 5, the top of the next column.
                const int next = FCurrent + step;
                FCurrent = next < 0 || next >= OtherIndex ? OtherIndex : next;
            }
            // The background is erased too, as Paint draws the sunken edge only for the current
            // swatch and would leave the old one standing.
            InvalidateRect(FHandle, nullptr, TRUE);
            return 0;
        }
        default:
            break;
        }
        break;
    case WM_COMMAND:
        if (reinterpret_cast<HWND>(lParam) == FOtherButton && HIWORD(wParam) == BN_CLICKED) {
            FOwner.ChooseOtherColor(); // closes this window first
            return 0;
        }
        break;
    case WM_ACTIVATE:
        // A click anywhere else closes the palette, as a drop-down list does.
        if (LOWORD(wParam) == WA_INACTIVE && !FClosing) PostMessageW(FHandle, WM_CLOSE, 0, 0);
        break;
    case WM_CLOSE:
        Close();
        return 0;
    case WM_NCDESTROY:
        // No later message may find the object through the window. The owner drops its pointer
        // before the delete, and the return skips DefWindowProcW because FHandle goes with the
        // object.
        SetWindowLongPtrW(FHandle, GWLP_USERDATA, 0);
        FOwner.PaletteClosed();
        delete this;
        return 0;
    default:
        break;
    }
    return DefWindowProcW(FHandle, message, wParam, lParam);
}

} // namespace lumadeck
