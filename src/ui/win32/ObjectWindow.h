#pragma once
// Windows that belong to C++ objects: the window class whose procedure hands every message to
// the object's WindowProc, the placement of a dialog-like window centred on its screen, and the
// message loop that runs while a window is open.
#include <functional>
#include <windows.h>

namespace lumadeck {

// The window procedure of a class whose windows belong to objects of type T: the object given
// as the last argument of CreateWindowExW is kept with the window (its FHandle set at
// WM_NCCREATE), and every message goes to its WindowProc. An object that lets its window go
// first clears GWLP_USERDATA; messages after that go to DefWindowProcW.
template <class T>
LRESULT CALLBACK ObjectWindowProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
    if (message == WM_NCCREATE) {
        auto* self = static_cast<T*>(reinterpret_cast<CREATESTRUCTW*>(lParam)->lpCreateParams);
        self->FHandle = window;
        SetWindowLongPtrW(window, GWLP_USERDATA, reinterpret_cast<LONG_PTR>(self));
    }
    if (auto* self = reinterpret_cast<T*>(GetWindowLongPtrW(window, GWLP_USERDATA)))
        return self->WindowProc(message, wParam, lParam);
    return DefWindowProcW(window, message, wParam, lParam);
}

// Registers a window class of this program (once; later calls with the same name do nothing),
// with the arrow cursor, the button-face background and the icon, if one is given.
void RegisterObjectClass(const wchar_t* name, WNDPROC procedure, UINT style = 0,
                         HICON icon = nullptr);

// Sizes a window of the given style so that its client area is clientWidth x clientHeight and
// centres it on the work area of the screen of `screenOf` (or of the window itself).
void PlaceCentred(HWND window, HWND screenOf, int clientWidth, int clientHeight);

// Runs the thread's messages while `window` exists. preTranslate may use a message up (true:
// it is not dispatched). A WM_QUIT ends the loop and is posted again for the loop around it.
void RunWhileOpen(HWND window, const std::function<bool(MSG&)>& preTranslate);

} // namespace lumadeck
