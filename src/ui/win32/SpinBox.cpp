/*
 * Joins an edit and an up-down control into one box whose number exists only as the edit's text,
 * read and parsed anew whenever it is needed. Arrow clicks reach WindowProc as notifications and
 * the Up and Down keys reach EditProc; both end in Step, which rewrites the text. The edit reports
 * text changes back through EN_CHANGE, which WindowProc passes on to NotifyChange.
 */
#include "ui/win32/SpinBox.h"

#include "ui/win32/WindowText.h"

#include <commctrl.h>

namespace lumadeck {

namespace {

constexpr int UpDownWidth = 16;

} // namespace

TSpinBox::TSpinBox(HWND parent, int id, const RECT& rect, HFONT font, const TSpinRange& range)
    : TControlBox(parent, id, rect), FRange(range) {
    const int width = Width(), height = Height();
    FEdit = CreateWindowExW(
        WS_EX_CLIENTEDGE, L"EDIT", L"", WS_CHILD | WS_VISIBLE | WS_TABSTOP | ES_AUTOHSCROLL, 0, 0,
        width - UpDownWidth, height, Handle(), nullptr, GetModuleHandleW(nullptr), nullptr);
    SendMessageW(FEdit, WM_SETFONT, reinterpret_cast<WPARAM>(font), FALSE);
    // The edit's messages reach the box through this raw pointer, so the box must stay at the same
    // address while the subclass is installed.
    SetWindowSubclass(FEdit, &TSpinBox::EditProc, 1, reinterpret_cast<DWORD_PTR>(this));
    // The up-down control keeps a position in the middle of a range of its own; each of its
    // steps is turned into a step of the box, so its limits never stop the arrows.
    FUpDown =
        CreateWindowExW(0, UPDOWN_CLASSW, L"", WS_CHILD | WS_VISIBLE, width - UpDownWidth, 0,
                        UpDownWidth, height, Handle(), nullptr, GetModuleHandleW(nullptr), nullptr);
    SendMessageW(FUpDown, UDM_SETRANGE32, 0, 100);
    SendMessageW(FUpDown, UDM_SETPOS32, 0, 50);
    SetValue(FRange.Min);
}

int TSpinBox::Value() const {
    return SpinValue(Text(), FRange);
}

void TSpinBox::SetValue(int value) {
    const std::string text = SpinText(value, FRange);
    // Writing an identical text would still raise EN_CHANGE and so report a change that did not
    // happen.
    if (text != Text()) SetText(text);
}

std::string TSpinBox::Text() const {
    return WindowTextUtf8(FEdit);
}

void TSpinBox::SetText(const std::string& text) {
    SetWindowTextUtf8(FEdit, text);
}

void TSpinBox::SetEnabled(bool enabled) {
    TControlBox::SetEnabled(enabled);
    InvalidateRect(FEdit, nullptr, TRUE);
}

void TSpinBox::Step(int direction) {
    SetText(SpinStep(Text(), direction, FRange));
    // Selects the whole number, so that the next typed digit replaces it.
    SendMessageW(FEdit, EM_SETSEL, 0, -1);
}

void TSpinBox::ClampText() {
    // Without a replacement text the edit is left alone, and no EN_CHANGE follows.
    if (const auto text = SpinTextOnLeave(Text(), FRange)) SetText(*text);
}

LRESULT TSpinBox::WindowProc(UINT message, WPARAM wParam, LPARAM lParam) {
    if (message == WM_NOTIFY) {
        const auto* header = reinterpret_cast<const NMHDR*>(lParam);
        if (header->hwndFrom == FUpDown && header->code == UDN_DELTAPOS) {
            const auto* change = reinterpret_cast<const NMUPDOWN*>(lParam);
            // With the focus in the edit, leaving the box later raises EN_KILLFOCUS and so runs
            // ClampText.
            if (GetFocus() != FEdit) SetFocus(FEdit);
            // Only the sign counts: a held arrow may report a delta of 5, which is still one step.
            Step(change->iDelta > 0 ? +1 : -1);
            return TRUE; // the up-down control keeps its own position
        }
    } else if (message == WM_VSCROLL) {
        return 0;
    } else if (message == WM_COMMAND && reinterpret_cast<HWND>(lParam) == FEdit) {
        switch (HIWORD(wParam)) {
        case EN_CHANGE:
            NotifyChange();
            return 0;
        case EN_KILLFOCUS:
            ClampText();
            return 0;
        default:
            return 0;
        }
    }
    return TControlBox::WindowProc(message, wParam, lParam);
}

LRESULT CALLBACK TSpinBox::EditProc(HWND edit, UINT message, WPARAM wParam, LPARAM lParam, UINT_PTR,
                                    DWORD_PTR self) {
    auto* box = reinterpret_cast<TSpinBox*>(self);
    switch (message) {
    case WM_KEYDOWN:
        if (wParam == VK_UP || wParam == VK_DOWN) {
            box->Step(wParam == VK_UP ? +1 : -1);
            // Passing the key on would let the edit move its caret and lose the selection made by
            // Step.
            return 0;
        }
        break;
    case WM_CHAR:
        // Control characters (Backspace, Ctrl+C, ...) keep their editing meaning.
        if (wParam >= 0x20 && !IsSpinCharacter(static_cast<char32_t>(wParam))) {
            MessageBeep(MB_OK);
            return 0;
        }
        break;
    case WM_PASTE: {
        // Pasted text keeps to the same characters as typed text.
        std::wstring pasted;
        if (OpenClipboard(edit)) {
            if (HANDLE data = GetClipboardData(CF_UNICODETEXT)) {
                if (const auto* text = static_cast<const wchar_t*>(GlobalLock(data))) {
                    // Copied while the memory is locked, as the pointer must not be used after
                    // GlobalUnlock.
                    pasted = text;
                    GlobalUnlock(data);
                }
            }
            // The edit opens the clipboard itself when it pastes, so it must be closed by then.
            CloseClipboard();
        }
        // One refused character rejects the whole paste: "12a" inserts nothing, not "12".
        for (wchar_t c : pasted) {
            if (!IsSpinCharacter(static_cast<char32_t>(c))) {
                MessageBeep(MB_OK);
                return 0;
            }
        }
        break;
    }
    case WM_NCDESTROY:
        // The procedure and the id 1 must match those given to SetWindowSubclass.
        RemoveWindowSubclass(edit, &TSpinBox::EditProc, 1);
        break;
    default:
        break;
    }
    return DefSubclassProc(edit, message, wParam, lParam);
}

} // namespace lumadeck
