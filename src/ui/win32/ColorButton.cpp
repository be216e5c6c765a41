/*
 * Shows the current colour on an owner-drawn button and lets it be replaced from a drop-down
 * palette or the system colour dialog. A click opens the palette through DropDown; Choose and
 * ChooseOtherColor both close it and end in SetColor, which stores the colour, repaints and
 * notifies. FOtherColor is kept apart from FColor and remembers the last colour taken from the
 * dialog.
 */
#include "ui/win32/ColorButton.h"

#include "ui/ColorPalette.h"
#include "ui/win32/ColorPaletteWindow.h"

#include <commdlg.h>

namespace lumadeck {

TColorButton::TColorButton(HWND parent, int id, const RECT& rect, HFONT font)
    : TControlBox(parent, id, rect), FFont(font),
      FOtherColor(static_cast<TColor>(GetSysColor(COLOR_BTNFACE))) {
    FButton =
        CreateWindowExW(0, L"BUTTON", L"", WS_CHILD | WS_VISIBLE | WS_TABSTOP | BS_OWNERDRAW, 0, 0,
                        Width(), Height(), Handle(), nullptr, GetModuleHandleW(nullptr), nullptr);
    SendMessageW(FButton, WM_SETFONT, reinterpret_cast<WPARAM>(font), FALSE);
}

TColorButton::~TColorButton() {
    // The palette was opened with a reference to this button, so it is closed before the button
    // goes away.
    if (FPalette) FPalette->Close();
}

void TColorButton::SetColor(TColor color) {
    // Choosing the colour already shown causes neither a repaint nor a change notice.
    if (color == FColor) return;
    FColor = color;
    InvalidateRect(FButton, nullptr, FALSE);
    NotifyChange();
}

HWND TColorButton::Palette() const {
    return FPalette ? FPalette->Handle() : nullptr;
}

void TColorButton::DropDown() {
    if (FPalette) FPalette->Close();
    FPalette = TColorPaletteWindow::Open(*this, FFont);
}

void TColorButton::Choose(TColor color) {
    if (FPalette) FPalette->Close();
    SetColor(color);
}

void TColorButton::ChooseOtherColor() {
    if (FPalette) FPalette->Close();
    CHOOSECOLORW dialog{};
    dialog.lStructSize = sizeof dialog;
    dialog.hwndOwner = GetAncestor(Handle(), GA_ROOT);
    // The dialog starts at the last colour confirmed in it, at first the button face, and not at
    // FColor. The mask drops the high byte, which is no part of the RGB value.
    dialog.rgbResult = static_cast<COLORREF>(FOtherColor & 0xFFFFFF);
    // The shared custom colours are 0x00BBGGRR numbers, the colour dialog's own format.
    static_assert(sizeof(TColor) == sizeof(COLORREF));
    // The dialog reads and writes 16 entries here, so edited custom colours stay in the shared
    // array.
    dialog.lpCustColors = reinterpret_cast<COLORREF*>(CustomColors().data());
    dialog.Flags = CC_RGBINIT | CC_ANYCOLOR;
    const bool chosen = RunColorDialog ? RunColorDialog(dialog) : ChooseColorW(&dialog) != FALSE;
    // Cancelling leaves both FOtherColor and FColor as they were.
    if (!chosen) return;
    FOtherColor = static_cast<TColor>(dialog.rgbResult);
    SetColor(FOtherColor);
}

LRESULT TColorButton::WindowProc(UINT message, WPARAM wParam, LPARAM lParam) {
    if (message == WM_COMMAND && reinterpret_cast<HWND>(lParam) == FButton) {
        if (HIWORD(wParam) == BN_CLICKED) DropDown();
        return 0;
    }
    // Windows sends WM_DRAWITEM to the parent of an owner-drawn button, which is this box.
    if (message == WM_DRAWITEM) {
        const auto* item = reinterpret_cast<const DRAWITEMSTRUCT*>(lParam);
        if (item->hwndItem == FButton) {
            Draw(*item);
            return TRUE;
        }
    }
    return TControlBox::WindowProc(message, wParam, lParam);
}

void TColorButton::Draw(const DRAWITEMSTRUCT& item) const {
    HDC dc = item.hDC;
    RECT r = item.rcItem;
    const bool pressed = (item.itemState & ODS_SELECTED) != 0;
    const bool disabled = (item.itemState & ODS_DISABLED) != 0;
    DrawFrameControl(dc, &r, DFC_BUTTON, DFCS_BUTTONPUSH | (pressed ? DFCS_PUSHED : 0));

    // The swatch, and a small arrow at the right that tells the button drops something down.
    const int arrow = 9;
    // For a 60 by 21 button the swatch spans x 5 to 45 and y 5 to 16, leaving 15 pixels at the
    // right for arrow and margins.
    RECT swatch{r.left + 5, r.top + 5, r.right - (6 + arrow), r.bottom - 5};
    if (pressed) OffsetRect(&swatch, 1, 1);
    COLORREF fill = static_cast<COLORREF>(FColor & 0xFFFFFF);
    const COLORREF face = GetSysColor(COLOR_BTNFACE);
    // When disabled, one part colour is mixed with two parts button face: a red of 255 on a face
    // of 240 becomes 245.
    if (disabled)
        fill = RGB((GetRValue(fill) + 2 * GetRValue(face)) / 3,
                   (GetGValue(fill) + 2 * GetGValue(face)) / 3,
                   (GetBValue(fill) + 2 * GetBValue(face)) / 3);
    HBRUSH brush = CreateSolidBrush(fill);
    FillRect(dc, &swatch, brush);
    DeleteObject(brush);
    FrameRect(dc, &swatch, GetSysColorBrush(disabled ? COLOR_GRAYTEXT : COLOR_WINDOWTEXT));

    // cx follows the swatch, already shifted when pressed; cy comes from the button's rectangle
    // and needs its own shift.
    const int cx = swatch.right + 2 + arrow / 2, cy = (r.top + r.bottom) / 2 + (pressed ? 1 : 0);
    const POINT triangle[3]{{cx - 3, cy - 1}, {cx + 3, cy - 1}, {cx, cy + 2}};
    HBRUSH arrowBrush = GetSysColorBrush(disabled ? COLOR_GRAYTEXT : COLOR_BTNTEXT);
    HGDIOBJ oldBrush = SelectObject(dc, arrowBrush);
    HGDIOBJ oldPen = SelectObject(dc, GetStockObject(NULL_PEN));
    Polygon(dc, triangle, 3);
    // The device context belongs to the sender of the message, so its own pen and brush are put
    // back.
    SelectObject(dc, oldPen);
    SelectObject(dc, oldBrush);

    if (item.itemState & ODS_FOCUS) {
        RECT focus = r;
        InflateRect(&focus, -3, -3);
        DrawFocusRect(dc, &focus);
    }
}

} // namespace lumadeck
