/*
 * Picks the Qt platform from the environment values passed in, reading nothing itself: a set
 * QT_QPA_PLATFORM is judged first, then the Wayland display, and X11 is what remains.
 */
#include "app/qt/PlatformChoice.h"

#include <string_view>

namespace lumadeck {

namespace {

bool Set(const char* value) {
    return value && *value;
}

// Qt takes a list of platforms separated by ';' and uses the first that starts.
std::string_view FirstPlatform(std::string_view list) {
    // Without a ';' find returns npos, so substr keeps the whole text.
    return list.substr(0, list.find(';'));
}

bool StartsWith(std::string_view text, std::string_view prefix) {
    return text.substr(0, prefix.size()) == prefix;
}

} // namespace

TPlatformChoice ChoosePlatform(bool needsX11, const char* qtQpaPlatform, const char* waylandDisplay,
                               const char* display) {
    TPlatformChoice choice;
    if (Set(qtQpaPlatform)) {
        std::string_view first = FirstPlatform(qtQpaPlatform);
        // Matching by prefix also catches variants such as "wayland-egl".
        if (needsX11 && StartsWith(first, "wayland")) {
            choice.Platform = "xcb";
            choice.UsesX11 = true;
            return choice;
        }
        choice.UsesX11 = StartsWith(first, "xcb");
        // A list such as "wayland;xcb" leaves both flags false, so main prepares no failure
        // message of its own.
        choice.WaylandOnly = StartsWith(first, "wayland") &&
                             std::string_view(qtQpaPlatform).find(';') == std::string_view::npos;
        return choice;
    }
    if (!needsX11 && Set(waylandDisplay)) {
        choice.Platform = Set(display) ? "wayland;xcb" : "wayland";
        choice.WaylandOnly = !Set(display);
        return choice;
    }
    choice.Platform = "xcb";
    choice.UsesX11 = true;
    return choice;
}

} // namespace lumadeck
