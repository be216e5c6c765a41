/*
 * Joins an edit and a push button in one control window and turns their messages into two events:
 * NotifyChange for a new text and ButtonClick for browsing. Button clicks and text changes reach
 * WindowProc as WM_COMMAND, while the shortcut keys are caught in EditProc, which calls the same
 * ButtonClick.
 */
#include "ui/win32/BrowseBox.h"

#include "ui/win32/WindowText.h"

#include <commctrl.h>

namespace lumadeck {

TBrowseBox::TBrowseBox(HWND parent, int id, const RECT& rect, HFONT font)
    : TControlBox(parent, id, rect) {
    const int width = Width(), height = Height();
    // The button is as wide as the box is high: a square at the right end.
    FEdit = CreateWindowExW(
        WS_EX_CLIENTEDGE, L"EDIT", L"", WS_CHILD | WS_VISIBLE | WS_TABSTOP | ES_AUTOHSCROLL, 0, 0,
        width - height, height, Handle(), nullptr, GetModuleHandleW(nullptr), nullptr);
    FButton = CreateWindowExW(
        0, L"BUTTON", L"...", WS_CHILD | WS_VISIBLE | WS_TABSTOP | BS_PUSHBUTTON, width - height, 0,
        height, height, Handle(), nullptr, GetModuleHandleW(nullptr), nullptr);
    for (HWND part : {FEdit, FButton})
        SendMessageW(part, WM_SETFONT, reinterpret_cast<WPARAM>(font), FALSE);
    // Key messages go straight to the edit's own window procedure, so the shortcuts need a
    // subclass; `this` travels along as its reference data.
    SetWindowSubclass(FEdit, &TBrowseBox::EditProc, 1, reinterpret_cast<DWORD_PTR>(this));
}

std::string TBrowseBox::Text() const {
    return WindowTextUtf8(FEdit);
}

void TBrowseBox::SetText(const std::string& text) {
    SetWindowTextUtf8(FEdit, text);
}

void TBrowseBox::SetEnabled(bool enabled) {
    TControlBox::SetEnabled(enabled);
    InvalidateRect(FEdit, nullptr, TRUE);
}

LRESULT TBrowseBox::WindowProc(UINT message, WPARAM wParam, LPARAM lParam) {
    if (message == WM_COMMAND) {
        const auto from = reinterpret_cast<HWND>(lParam);
        if (from == FButton && HIWORD(wParam) == BN_CLICKED) {
            ButtonClick();
            return 0;
        }
        if (from == FEdit) {
            // A single-line edit also sends EN_CHANGE when its text is set by the program, not
            // just for typing.
            if (HIWORD(wParam) == EN_CHANGE) NotifyChange();
            return 0;
        }
    }
    return TControlBox::WindowProc(message, wParam, lParam);
}

LRESULT CALLBACK TBrowseBox::EditProc(HWND edit, UINT message, WPARAM wParam, LPARAM lParam,
                                      UINT_PTR, DWORD_PTR self) {
    auto* box = reinterpret_cast<TBrowseBox*>(self);
    // With Alt held, Down arrives as WM_SYSKEYDOWN. GetKeyState is negative while a key is down,
    // so ">= 0" asks for it to be up; Ctrl+F4, for one, stays with the edit.
    const bool browseKey =
        (message == WM_SYSKEYDOWN && wParam == VK_DOWN && GetKeyState(VK_SHIFT) >= 0 &&
         GetKeyState(VK_CONTROL) >= 0) ||
        (message == WM_KEYDOWN && wParam == VK_F4 && GetKeyState(VK_SHIFT) >= 0 &&
         GetKeyState(VK_CONTROL) >= 0 && GetKeyState(VK_MENU) >= 0);
    // A disabled button must not be reachable by keyboard either.
    if (browseKey && IsWindowEnabled(box->FButton)) {
        box->ButtonClick();
        return 0;
    }
    if (message == WM_NCDESTROY) RemoveWindowSubclass(edit, &TBrowseBox::EditProc, 1);
    return DefSubclassProc(edit, message, wParam, lParam);
}

} // namespace lumadeck
