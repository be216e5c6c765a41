#pragma once
// What the screen-saver host asks of the desktop around its form: the display settings window
// found by its title, the running-saver state, the mouse pointer, embedding the form into a
// foreign window, the password provider, the information box and ending the program. The host
// works only through this interface, so tests give it a recording stand-in. Each system's
// implementation is made for one host form (the form it grabs the keyboard for and embeds).
#include "platform/WindowHandle.h"

#include <string>

namespace lumadeck {

class SaverSystem {
public:
    virtual ~SaverSystem() = default;

    // The top-level window whose title is exactly `title`; 0 when there is none.
    virtual TWindowHandle FindWindow(const std::string& title) = 0;
    // Both do nothing for window 0.
    virtual void EnableWindow(TWindowHandle window, bool enable) = 0;
    virtual void SetForegroundWindow(TWindowHandle window) = 0;

    // Marks a full-screen saver as running on the host form (system keys off; on X11 the
    // keyboard is grabbed for the form as soon as it is on the screen), or no longer running.
    virtual void SetScreenSaverRunning(bool running) = 0;
    // Hides (false) or shows (true) the mouse pointer over the program's windows.
    virtual void ShowCursor(bool show) = 0;

    // Makes the host form a child of the foreign window `parent`, filling it and following its
    // size; when that window goes away, the program ends. False when there is no such window.
    virtual bool EmbedForm(TWindowHandle parent) = 0;

    // Runs the system's password-change dialog owned by window `owner` (0: none). Where the
    // system has no password provider, nothing is shown.
    virtual void ChangePassword(TWindowHandle owner) = 0;

    // A modal information box with one OK button.
    virtual void ShowInformation(const std::string& text) = 0;
    // Tells the program to end: the message loop ends at its next turn (also when it has not
    // started yet).
    virtual void Terminate() = 0;
};

} // namespace lumadeck
