/*
 * Turns the form's window into what the run mode letter from the command line asks for, then fires
 * that mode's event. Loaded starts the set-up at once, except for "P", where it only sets FHooked
 * and the set-up waits until FormWindowProcHook sees the form being shown. Each mode's method does
 * its window work only when its own switch is on, but fires its event either way. The switches and
 * events are read while this runs, so they must be set before Loaded is called.
 */
#include "saverhost/win32/ScreenSaverHost.h"

#include "saverhost/SaverCommandLine.h"

#include <windows.h>

namespace lumadeck {

namespace {

HWND Hwnd(TWindowHandle window) {
    return reinterpret_cast<HWND>(window);
}

} // namespace

TScreenSaverHost::TScreenSaverHost(TWindowHandle Form, std::vector<std::string> Args)
    : FForm(Form), FArgs(std::move(Args)) {}

TScreenSaverHost::~TScreenSaverHost() {
    // The window is looked up again by its title, as ActivateConfigBox keeps no handle of it.
    if (RunModeLetter() == "C")
        FSystem.EnableWindow(FSystem.FindWindowByTitle(DisplayPropertiesTitle), true);
    // Whatever the mode was, as the set-up of each mode may have changed them.
    if (SystemKeysDisabled) FSystem.SetScreenSaverRunning(false);
    if (AutoMouseHide) FSystem.ShowCursor(true);
    FHooked = false;
}

std::string TScreenSaverHost::RunModeLetter() const {
    // The namespace is spelled out because the plain name would find this method instead of the
    // free function.
    return lumadeck::RunModeLetter(FArgs);
}

std::optional<uint32_t> TScreenSaverHost::WindowHandle() const {
    return WindowHandleArgument(FArgs);
}

void TScreenSaverHost::Loaded() {
    if (RunModeLetter() == "P")
        FHooked = true;
    else if (AutoEnable)
        ActivateRunMode();
}

void TScreenSaverHost::ActivateRunMode() {
    // The configuration box is the fallback: "C" ends there, and so does any letter other than
    // "P", "S" or "A", an empty one included.
    const std::string letter = RunModeLetter();
    if (letter == "P")
        ActivatePreview();
    else if (letter == "S")
        ActivateMainSaver();
    else if (letter == "A")
        ActivatePasswordSetting();
    else
        ActivateConfigBox();
}

bool TScreenSaverHost::FormWindowProcHook(uint32_t Msg, uintptr_t WParam, intptr_t) {
    if (!FHooked) return true;
    // WParam is zero when the window is being hidden, so hiding the form does not run the set-up.
    if (Msg == WM_SHOWWINDOW && WParam != 0 && AutoEnable) ActivateRunMode();
    return WParam != SC_SCREENSAVE;
}

void TScreenSaverHost::ActivatePreview() {
    if (PreviewWindow) {
        // Without a parent handle in the arguments the form stays a window of its own.
        // FPreviewParent is set only after the embedding succeeds, so PreviewParent() stays 0 on
        // failure.
        if (auto parent = WindowHandle()) {
            FSystem.SetForegroundWindow(FSystem.FindWindowByTitle(DisplayPropertiesTitle));
            if (FSystem.EmbedForm(FForm, *parent)) FPreviewParent = *parent;
        }
    }
    if (OnPreviewActive) OnPreviewActive(*this);
}

void TScreenSaverHost::ActivateMainSaver() {
    if (MainScreenSaver) {
        const HWND form = Hwnd(FForm);
        if (SystemKeysDisabled) FSystem.SetScreenSaverRunning(true);
        // No taskbar button and no place in the task switcher.
        LONG_PTR exStyle = WS_EX_TOOLWINDOW;
        if (AutoOnTop) exStyle |= WS_EX_TOPMOST;
        SetWindowLongPtrW(form, GWL_EXSTYLE, exStyle);
        if (AutoBorderLess) SetWindowLongPtrW(form, GWL_STYLE, WS_POPUP | WS_CLIPCHILDREN);
        if (AutoMaximize) {
            // The primary monitor holds the show; the others are covered in black.
            const TScreenRect m = PrimaryMonitorRect();
            // SWP_FRAMECHANGED makes Windows apply the styles written above, so this call has to
            // come after them.
            SetWindowPos(form, AutoOnTop ? HWND_TOPMOST : HWND_TOP, m.Left, m.Top, m.Right - m.Left,
                         m.Bottom - m.Top, SWP_NOACTIVATE | SWP_FRAMECHANGED);
            FCovers.CoverOtherMonitors();
        } else if (AutoOnTop) {
            SetWindowPos(form, HWND_TOPMOST, 0, 0, 0, 0,
                         SWP_NOMOVE | SWP_NOSIZE | SWP_NOACTIVATE | SWP_FRAMECHANGED);
        }
        // ShowCursor moves a counter rather than setting a flag; the destructor's ShowCursor(true)
        // takes this step back.
        if (AutoMouseHide) FSystem.ShowCursor(false);
    }
    if (OnMainSaverActive) OnMainSaverActive(*this);
}

void TScreenSaverHost::ActivateConfigBox() {
    if (ConfigurationBox) {
        const TWindowHandle display = FSystem.FindWindowByTitle(DisplayPropertiesTitle);
        if (RunModeLetter() == "C") {
            FSystem.EnableWindow(display, false);
            FSystem.SetForegroundWindow(display);
        }
        if (!OnConfigBoxActive) {
            // No dialog of the form's own: an information box, then the program ends.
            RECT area{};
            GetWindowRect(Hwnd(FForm), &area);
            // Puts the form left of the primary monitor while the box is up: a form 800 wide goes
            // to -900, so its right edge is at -100.
            SetWindowPos(Hwnd(FForm), nullptr, -(area.right - area.left) - 100, area.top, 0, 0,
                         SWP_NOSIZE | SWP_NOZORDER | SWP_NOACTIVATE);
            FSystem.ShowInformation(FForm, ConfigurationBoxMessage);
            FSystem.SetForegroundWindow(FSystem.FindWindowByTitle(DisplayPropertiesTitle));
            // This only posts the quit message; the method still returns normally, and the program
            // ends when its message loop reads it.
            FSystem.Terminate();
        }
    }
    if (OnConfigBoxActive) OnConfigBoxActive(*this);
}

void TScreenSaverHost::ActivatePasswordSetting() {
    if (PasswordSetting) {
        ShowWindow(Hwnd(FForm), SW_MINIMIZE);
        // The owner of the system's dialog: the second argument, 0 when it does not parse.
        FSystem.ChangePassword(WindowHandle().value_or(0));
    }
    if (OnPasswordSet) OnPasswordSet(*this);
    // Asked for last, so that the event's handler runs before the message loop is told to end.
    if (PasswordSetting) FSystem.Terminate();
}

} // namespace lumadeck
