#pragma once
// Which of Qt's window-system platforms a start of the program uses. The full-screen saver and
// the dialogs run natively in the session (Wayland or X11); preview and hosted modes draw into
// X windows of other programs, so they always use X11 (XWayland in a Wayland session).
#include <string>

namespace lumadeck {

struct TPlatformChoice {
    // The value for Qt's -platform option; empty: Qt's own QT_QPA_PLATFORM holds.
    std::string Platform;
    // The start talks to an X server (the platform is X11, first or only).
    bool UsesX11 = false;
    // The start needs a Wayland compositor (Wayland is the only platform tried).
    bool WaylandOnly = false;
};

// needsX11: the run mode draws into X windows. The other arguments are the values of
// QT_QPA_PLATFORM, WAYLAND_DISPLAY and DISPLAY (null or empty: not set). QT_QPA_PLATFORM
// decides when it is set, except that a mode that needs X11 never runs on Wayland; otherwise a
// Wayland session (WAYLAND_DISPLAY) runs on Wayland, falling back to X11 when DISPLAY is set
// too, and everything else on X11.
TPlatformChoice ChoosePlatform(bool needsX11, const char* qtQpaPlatform, const char* waylandDisplay,
                               const char* display);

} // namespace lumadeck
