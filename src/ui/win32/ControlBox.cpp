/*
 * Wraps one child window that holds the parts of a compound control and stands between them and
 * the dialog. Parts send their notifications to the box, whose virtual WindowProc lets a derived
 * class act first and otherwise passes them on to the parent.
 */
#include "ui/win32/ControlBox.h"

#include "ui/win32/ObjectWindow.h"

namespace lumadeck {

namespace {

constexpr wchar_t BoxClassName[] = L"LumadeckControlBox";

BOOL CALLBACK EnablePart(HWND part, LPARAM enabled) {
    EnableWindow(part, enabled != 0);
    return TRUE;
}

} // namespace

TControlBox::TControlBox(HWND parent, int id, const RECT& rect) : FId(id) {
    RegisterObjectClass(BoxClassName, &ObjectWindowProc<TControlBox>);
    FHandle = CreateWindowExW(
        WS_EX_CONTROLPARENT, BoxClassName, L"", WS_CHILD | WS_VISIBLE | WS_CLIPCHILDREN, rect.left,
        rect.top, rect.right - rect.left, rect.bottom - rect.top, parent,
        reinterpret_cast<HMENU>(static_cast<INT_PTR>(id)), GetModuleHandleW(nullptr), this);
}

// The parent may already have destroyed the window, hence the IsWindow test. The object pointer is
// cleared first so that messages sent by DestroyWindow can't reach an object whose derived part is
// gone.
TControlBox::~TControlBox() {
    if (FHandle && IsWindow(FHandle)) {
        SetWindowLongPtrW(FHandle, GWLP_USERDATA, 0);
        DestroyWindow(FHandle);
    }
}

void TControlBox::SetEnabled(bool enabled) {
    EnableWindow(FHandle, enabled);
    // Disabling the box alone would block input but leave its parts looking enabled.
    EnumChildWindows(FHandle, EnablePart, enabled ? 1 : 0);
}

bool TControlBox::Enabled() const {
    return IsWindowEnabled(FHandle) != FALSE;
}

int TControlBox::Width() const {
    RECT r{};
    GetClientRect(FHandle, &r);
    return r.right;
}

int TControlBox::Height() const {
    RECT r{};
    GetClientRect(FHandle, &r);
    return r.bottom;
}

void TControlBox::NotifyChange() const {
    SendMessageW(GetParent(FHandle), WM_COMMAND, MAKEWPARAM(FId, EN_CHANGE),
                 reinterpret_cast<LPARAM>(FHandle));
}

LRESULT TControlBox::WindowProc(UINT message, WPARAM wParam, LPARAM lParam) {
    switch (message) {
    case WM_COMMAND:
    case WM_NOTIFY:
    case WM_DRAWITEM:
    case WM_CTLCOLOREDIT:
    case WM_CTLCOLORSTATIC:
    case WM_CTLCOLORBTN:
        // The parent's answer is returned as it is, since the WM_CTLCOLOR messages expect a brush
        // back.
        return SendMessageW(GetParent(FHandle), message, wParam, lParam);
    default:
        return DefWindowProcW(FHandle, message, wParam, lParam);
    }
}

} // namespace lumadeck
