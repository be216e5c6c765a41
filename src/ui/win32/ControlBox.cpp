#include "ui/win32/ControlBox.h"

namespace lumadeck {

namespace {

constexpr wchar_t BoxClassName[] = L"LumadeckControlBox";

ATOM RegisterBoxClass(WNDPROC procedure) {
    static const ATOM atom = [procedure] {
        WNDCLASSEXW type{};
        type.cbSize = sizeof type;
        type.lpfnWndProc = procedure;
        type.hInstance = GetModuleHandleW(nullptr);
        type.hCursor = LoadCursorA(nullptr, IDC_ARROW);
        type.hbrBackground = reinterpret_cast<HBRUSH>(COLOR_BTNFACE + 1);
        type.lpszClassName = BoxClassName;
        return RegisterClassExW(&type);
    }();
    return atom;
}

BOOL CALLBACK EnablePart(HWND part, LPARAM enabled) {
    EnableWindow(part, enabled != 0);
    return TRUE;
}

} // namespace

TControlBox::TControlBox(HWND parent, int id, const RECT& rect) : FId(id) {
    RegisterBoxClass(&TControlBox::StaticWindowProc);
    FHandle = CreateWindowExW(
        WS_EX_CONTROLPARENT, BoxClassName, L"", WS_CHILD | WS_VISIBLE | WS_CLIPCHILDREN, rect.left,
        rect.top, rect.right - rect.left, rect.bottom - rect.top, parent,
        reinterpret_cast<HMENU>(static_cast<INT_PTR>(id)), GetModuleHandleW(nullptr), this);
}

TControlBox::~TControlBox() {
    if (FHandle && IsWindow(FHandle)) {
        SetWindowLongPtrW(FHandle, GWLP_USERDATA, 0);
        DestroyWindow(FHandle);
    }
}

void TControlBox::SetEnabled(bool enabled) {
    EnableWindow(FHandle, enabled);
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
        return SendMessageW(GetParent(FHandle), message, wParam, lParam);
    default:
        return DefWindowProcW(FHandle, message, wParam, lParam);
    }
}

LRESULT CALLBACK TControlBox::StaticWindowProc(HWND window, UINT message, WPARAM wParam,
                                               LPARAM lParam) {
    if (message == WM_NCCREATE) {
        auto* box =
            static_cast<TControlBox*>(reinterpret_cast<CREATESTRUCTW*>(lParam)->lpCreateParams);
        box->FHandle = window;
        SetWindowLongPtrW(window, GWLP_USERDATA, reinterpret_cast<LONG_PTR>(box));
    }
    if (auto* box = reinterpret_cast<TControlBox*>(GetWindowLongPtrW(window, GWLP_USERDATA)))
        return box->WindowProc(message, wParam, lParam);
    return DefWindowProcW(window, message, wParam, lParam);
}

} // namespace lumadeck
