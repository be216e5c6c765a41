/*
 * Helpers for a dialog-like window: its class is registered, the window is sized and centred, and
 * a message loop runs for as long as it exists. They keep no state of their own; the loop notices
 * the closing by asking IsWindow before it waits for the next message.
 */
#include "ui/win32/ObjectWindow.h"

namespace lumadeck {

void RegisterObjectClass(const wchar_t* name, WNDPROC procedure, UINT style, HICON icon) {
    WNDCLASSEXW type{};
    if (GetClassInfoExW(GetModuleHandleW(nullptr), name, &type)) return;
    type.cbSize = sizeof type;
    type.style = style;
    type.lpfnWndProc = procedure;
    type.hInstance = GetModuleHandleW(nullptr);
    type.hCursor = LoadCursorA(nullptr, IDC_ARROW);
    type.hbrBackground = reinterpret_cast<HBRUSH>(COLOR_BTNFACE + 1);
    type.hIcon = icon;
    type.lpszClassName = name;
    RegisterClassExW(&type);
}

void PlaceCentred(HWND window, HWND screenOf, int clientWidth, int clientHeight) {
    RECT frame{0, 0, clientWidth, clientHeight};
    AdjustWindowRectEx(&frame, static_cast<DWORD>(GetWindowLongPtrW(window, GWL_STYLE)), FALSE,
                       static_cast<DWORD>(GetWindowLongPtrW(window, GWL_EXSTYLE)));
    // The frame grew outwards from 0,0, so left and top may be negative and the size is the
    // difference.
    const int width = frame.right - frame.left, height = frame.bottom - frame.top;
    MONITORINFO monitor{};
    monitor.cbSize = sizeof monitor;
    GetMonitorInfoW(MonitorFromWindow(screenOf ? screenOf : window, MONITOR_DEFAULTTOPRIMARY),
                    &monitor);
    const RECT& work = monitor.rcWork;
    // Half of the spare space goes before the window: 400 wide on a work area from 0 to 1920
    // starts at 760.
    SetWindowPos(window, nullptr, work.left + (work.right - work.left - width) / 2,
                 work.top + (work.bottom - work.top - height) / 2, width, height,
                 SWP_NOZORDER | SWP_NOACTIVATE);
}

void RunWhileOpen(HWND window, const std::function<bool(MSG&)>& preTranslate) {
    MSG message;
    while (IsWindow(window)) {
        const BOOL got = GetMessageW(&message, nullptr, 0, 0);
        if (got == 0) {
            PostQuitMessage(static_cast<int>(message.wParam));
            return;
        }
        // -1 is an error and leaves no message to dispatch; the window may still be open.
        if (got < 0) return;
        if (preTranslate && preTranslate(message)) continue;
        TranslateMessage(&message);
        DispatchMessageW(&message);
    }
}

} // namespace lumadeck
