#pragma once
// What the screen-saver host asks of Windows: the display settings window found by its title,
// the running-saver flag that turns the system keys off, the mouse pointer, embedding the form
// into the preview window of the display settings, the information box, the password change
// of the system's password provider, and ending the message loop.
#include <cstdint>
#include <string>

namespace lumadeck {

using TWindowHandle = std::uintptr_t; // an HWND; 0 is no window

class WindowsSaverSystem {
public:
    // The top-level window whose title is exactly `title`; 0 when there is none.
    TWindowHandle FindWindowByTitle(const std::string& title);
    // Both do nothing for window 0.
    void EnableWindow(TWindowHandle window, bool enable);
    void SetForegroundWindow(TWindowHandle window);

    // SPI_SETSCREENSAVERRUNNING: on while a full-screen saver runs (the system keys are off).
    void SetScreenSaverRunning(bool running);
    // ShowCursor, once per call.
    void ShowCursor(bool show);

    // Makes form a disabled child window of `parent` that fills its client area. False when
    // parent is no window.
    bool EmbedForm(TWindowHandle form, TWindowHandle parent);

    // A modal information box with one OK button, owned by form.
    void ShowInformation(TWindowHandle form, const std::string& text);

    // The password dialog of the system's provider: PwdChangePasswordA of MPR.DLL in the
    // system folder, for the provider "SCRSAVE". Nothing happens when the library does not
    // load or has no such entry point.
    void ChangePassword(TWindowHandle owner);

    // Ends the message loop at its next turn (also when it has not started yet).
    void Terminate();
};

} // namespace lumadeck
