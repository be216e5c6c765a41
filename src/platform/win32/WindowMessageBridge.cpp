#include "platform/win32/WindowMessageBridge.h"

#include "util/Errors.h"
#include "util/win32/WideText.h"

#include <memory>
#include <windows.h>

namespace lumadeck {

namespace {

constexpr UINT kRunTask = WM_APP + 1;
constexpr wchar_t kWindowClass[] = L"LumadeckUiBridge";

// Each posted message carries one heap-held task; the window procedure takes it over.
LRESULT CALLBACK BridgeWindowProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
    if (message == kRunTask) {
        std::unique_ptr<std::function<void()>> task(
            reinterpret_cast<std::function<void()>*>(lParam));
        (*task)();
        return 0;
    }
    return DefWindowProcW(window, message, wParam, lParam);
}

void RegisterBridgeClass() {
    WNDCLASSW windowClass{};
    windowClass.lpfnWndProc = BridgeWindowProc;
    windowClass.hInstance = GetModuleHandleW(nullptr);
    windowClass.lpszClassName = kWindowClass;
    // A second registration (another bridge) fails harmlessly with "class exists".
    RegisterClassW(&windowClass);
}

UINT IconStyle(TMsgIcon icon) {
    switch (icon) {
    case TMsgIcon::Information:
        return MB_ICONINFORMATION;
    case TMsgIcon::Warning:
        return MB_ICONWARNING;
    case TMsgIcon::Error:
        return MB_ICONERROR;
    case TMsgIcon::Question:
        return MB_ICONQUESTION;
    case TMsgIcon::None:
        break;
    }
    return 0;
}

// Presses OK on the message boxes (dialogs of the system's class) the thread shows.
BOOL CALLBACK CloseBox(HWND window, LPARAM) {
    wchar_t name[16] = {};
    GetClassNameW(window, name, 16);
    if (lstrcmpW(name, L"#32770") == 0) PostMessageW(window, WM_COMMAND, IDOK, 0);
    return TRUE;
}

} // namespace

WindowMessageBridge::WindowMessageBridge() : FThreadId(GetCurrentThreadId()) {
    RegisterBridgeClass();
    const HWND window = CreateWindowExW(0, kWindowClass, L"", 0, 0, 0, 0, 0, HWND_MESSAGE, nullptr,
                                        GetModuleHandleW(nullptr), nullptr);
    if (window == nullptr) throw Error("Fenster für die Oberfläche kann nicht erzeugt werden");
    FWindow = reinterpret_cast<std::uintptr_t>(window);
}

WindowMessageBridge::~WindowMessageBridge() {
    Shutdown();
    const HWND window = reinterpret_cast<HWND>(FWindow);
    // Tasks still queued find their call cancelled; running them now frees them.
    MSG message;
    while (PeekMessageW(&message, window, kRunTask, kRunTask, PM_REMOVE))
        DispatchMessageW(&message);
    DestroyWindow(window);
}

bool WindowMessageBridge::PostToUiThread(std::function<void()> task) {
    auto held = std::make_unique<std::function<void()>>(std::move(task));
    if (!PostMessageW(reinterpret_cast<HWND>(FWindow), kRunTask, 0,
                      reinterpret_cast<LPARAM>(held.get())))
        return false;
    held.release(); // the window procedure owns it now
    return true;
}

void WindowMessageBridge::ExecMessageBox(const std::string& text, const std::string& title,
                                         TMsgIcon icon) {
    FBoxShowing = true;
    // Over a full-screen saver window the box must not end up beneath it.
    MessageBoxW(reinterpret_cast<HWND>(FOwner), WideFromUtf8(text).c_str(),
                WideFromUtf8(title).c_str(), MB_OK | MB_TOPMOST | IconStyle(icon));
    FBoxShowing = false;
}

void WindowMessageBridge::CloseMessageBox() {
    if (FBoxShowing) EnumThreadWindows(FThreadId, CloseBox, 0);
}

} // namespace lumadeck
