#pragma once
// What the screen-saver host asks of the desktop: the display settings window found by its
// title, the running-saver state (a keyboard grab on X11), the mouse pointer, embedding into a
// foreign window, the information box and ending the program. The host works only through
// this interface, so tests give it a recording stand-in; DesktopSaverSystem() is the real one.
#include <cstdint>
#include <memory>
#include <string>

class QWidget;

namespace lumadeck {

using TWindowId = uint32_t; // an X window id; 0 is no window

class SaverSystem {
public:
    virtual ~SaverSystem() = default;

    // The top-level window whose title is exactly `title`; 0 when there is none.
    virtual TWindowId FindWindow(const std::string& title) = 0;
    // Both do nothing for window 0.
    virtual void EnableWindow(TWindowId window, bool enable) = 0;
    virtual void SetForegroundWindow(TWindowId window) = 0;

    // Marks a full-screen saver as running on `form` (system keys off: the keyboard is
    // grabbed for it as soon as it is on the screen), or no longer running (form may be null).
    virtual void SetScreenSaverRunning(QWidget* form, bool running) = 0;
    // Hides (false) or shows (true) the mouse pointer over the program's windows.
    virtual void ShowCursor(bool show) = 0;

    // Makes form a child of the foreign window `parent`, filling it and following its size;
    // when that window goes away, the program ends. False when there is no such window (the
    // program is then already told to end).
    virtual bool EmbedForm(QWidget* form, TWindowId parent) = 0;

    // A modal information box with one OK button.
    virtual void ShowInformation(QWidget* form, const std::string& text) = 0;
    // Tells the program to end: the message loop ends at its next turn (also when it has not
    // started yet).
    virtual void Terminate() = 0;
};

// The X11 and Qt implementation. On platforms without X (offscreen) the window look-ups find
// nothing and embedding fails.
std::unique_ptr<SaverSystem> CreateDesktopSaverSystem();

} // namespace lumadeck
