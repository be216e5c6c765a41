#include "saverhost/win32/WindowsSaverSystem.h"

#include "util/win32/WideText.h"

#include <windows.h>
// The host's interface names the look-up after the system's call, which windows.h renames.
#undef FindWindow

namespace lumadeck {

namespace {

HWND Hwnd(TWindowHandle window) {
    return reinterpret_cast<HWND>(window);
}

// The provider's entry point: provider name, owner window and two reserved words.
using PwdChangePasswordProc = DWORD(WINAPI*)(LPCSTR, HWND, DWORD, DWORD);

// How often the embedded form looks at its parent window.
constexpr UINT kWatchMs = 250;

// The one system whose form is embedded (a program has one host form).
WindowsSaverSystem* GEmbedded = nullptr;

void CALLBACK WatchPreviewParent(HWND, UINT, UINT_PTR, DWORD) {
    if (GEmbedded) GEmbedded->FollowPreviewParent();
}

} // namespace

WindowsSaverSystem::WindowsSaverSystem(TWindowHandle Form) : FForm(Form) {}

WindowsSaverSystem::~WindowsSaverSystem() {
    if (GEmbedded == this) {
        KillTimer(Hwnd(FForm), reinterpret_cast<UINT_PTR>(this));
        GEmbedded = nullptr;
    }
}

TWindowHandle WindowsSaverSystem::FindWindow(const std::string& title) {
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

bool WindowsSaverSystem::EmbedForm(TWindowHandle parent) {
    const HWND form = Hwnd(FForm);
    const HWND host = Hwnd(parent);
    if (!form || !host || !IsWindow(host)) return false;
    // A child has no border of its own inside its parent; whether it takes input is the
    // host's choice (the preview's form is disabled).
    const LONG_PTR disabled = GetWindowLongPtrW(form, GWL_STYLE) & WS_DISABLED;
    SetWindowLongPtrW(form, GWL_STYLE, WS_CHILD | WS_CLIPSIBLINGS | disabled);
    SetWindowLongPtrW(form, GWL_EXSTYLE, 0);
    if (!SetParent(form, host)) return false;
    FParent = parent;
    GEmbedded = this;
    SetWindowPos(form, HWND_TOP, 0, 0, 0, 0, SWP_NOSIZE | SWP_NOACTIVATE | SWP_FRAMECHANGED);
    FollowPreviewParent();
    // Nothing tells a child when another program resizes or destroys its parent: it looks.
    SetTimer(form, reinterpret_cast<UINT_PTR>(this), kWatchMs, WatchPreviewParent);
    return true;
}

bool WindowsSaverSystem::FollowPreviewParent() {
    const HWND form = Hwnd(FForm);
    const HWND parent = Hwnd(FParent);
    if (!IsWindow(parent)) {
        // The display settings closed their preview: so does this program.
        KillTimer(form, reinterpret_cast<UINT_PTR>(this));
        Terminate();
        return false;
    }
    RECT wanted{};
    RECT now{};
    GetClientRect(parent, &wanted);
    GetClientRect(form, &now);
    if (wanted.right != now.right || wanted.bottom != now.bottom)
        SetWindowPos(form, nullptr, 0, 0, wanted.right, wanted.bottom,
                     SWP_NOZORDER | SWP_NOACTIVATE | SWP_NOMOVE);
    return true;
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

void WindowsSaverSystem::ShowInformation(const std::string& text) {
    MessageBoxW(Hwnd(FForm), WideFromUtf8(text).c_str(), L"Information",
                MB_OK | MB_ICONINFORMATION);
}

void WindowsSaverSystem::Terminate() {
    PostQuitMessage(0);
}

} // namespace lumadeck
