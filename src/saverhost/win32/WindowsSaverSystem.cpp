#include "saverhost/win32/WindowsSaverSystem.h"

#include "util/win32/WideText.h"

#include <windows.h>

namespace lumadeck {

namespace {

HWND Hwnd(TWindowHandle window) {
    return reinterpret_cast<HWND>(window);
}

// The provider's entry point: provider name, owner window and two reserved words.
using PwdChangePasswordProc = DWORD(WINAPI*)(LPCSTR, HWND, DWORD, DWORD);

} // namespace

TWindowHandle WindowsSaverSystem::FindWindowByTitle(const std::string& title) {
    return reinterpret_cast<TWindowHandle>(FindWindowW(nullptr, WideFromUtf8(title).c_str()));
}

void WindowsSaverSystem::EnableWindow(TWindowHandle window, bool enable) {
    if (window) ::EnableWindow(Hwnd(window), enable ? TRUE : FALSE);
}

void WindowsSaverSystem::SetForegroundWindow(TWindowHandle window) {
    if (window) ::SetForegroundWindow(Hwnd(window));
}

void WindowsSaverSystem::SetScreenSaverRunning(bool running) {
    UINT scratch = 0;
    SystemParametersInfoW(SPI_SETSCREENSAVERRUNNING, running ? 1 : 0, &scratch, 0);
}

void WindowsSaverSystem::ShowCursor(bool show) {
    ::ShowCursor(show ? TRUE : FALSE);
}

bool WindowsSaverSystem::EmbedForm(TWindowHandle form, TWindowHandle parent) {
    const HWND child = Hwnd(form);
    const HWND host = Hwnd(parent);
    if (!child || !host || !IsWindow(host)) return false;
    // A child takes no input and has no border inside its parent; it fills the parent's
    // client area (the classic preview area is 152 x 112, but any size is served).
    SetWindowLongPtrW(child, GWL_STYLE, WS_CHILD | WS_DISABLED | WS_CLIPSIBLINGS);
    SetWindowLongPtrW(child, GWL_EXSTYLE, 0);
    if (!SetParent(child, host)) return false;
    RECT area{};
    GetClientRect(host, &area);
    SetWindowPos(child, HWND_TOP, 0, 0, area.right - area.left, area.bottom - area.top,
                 SWP_NOACTIVATE | SWP_FRAMECHANGED);
    return true;
}

void WindowsSaverSystem::ShowInformation(TWindowHandle form, const std::string& text) {
    MessageBoxW(Hwnd(form), WideFromUtf8(text).c_str(), L"Information", MB_OK | MB_ICONINFORMATION);
}

void WindowsSaverSystem::ChangePassword(TWindowHandle owner) {
    wchar_t folder[MAX_PATH] = {};
    const UINT length = GetSystemDirectoryW(folder, MAX_PATH);
    if (length == 0 || length >= MAX_PATH) return;
    std::wstring path(folder, length);
    if (path.back() != L'\\') path += L'\\';
    path += L"MPR.DLL";
    const HMODULE library = LoadLibraryW(path.c_str());
    if (!library) return;
    auto change = reinterpret_cast<PwdChangePasswordProc>(
        reinterpret_cast<void*>(GetProcAddress(library, "PwdChangePasswordA")));
    if (change) (void)change("SCRSAVE", Hwnd(owner), 0, 0);
    FreeLibrary(library);
}

void WindowsSaverSystem::Terminate() {
    PostQuitMessage(0);
}

} // namespace lumadeck
