/*
 * Checks how the Qt platform is chosen from the mode and three environment values. Each row of the
 * table is passed to ChoosePlatform, and the platform name and both flags are compared under a
 * label that spells out the row's input.
 */
#include "app/qt/PlatformChoice.h"

#include <gtest/gtest.h>

using namespace lumadeck;

TEST(ChoosePlatform, FollowsTheSessionUnlessQtQpaPlatformSaysOtherwise) {
    const struct {
        bool needsX11;
        // A null pointer is an unset variable and "" one that is set but empty; the rows expect an
        // empty value to count as unset.
        const char* qpa;
        const char* wayland;
        const char* display;
        const char* platform; // "" : Qt's own QT_QPA_PLATFORM holds
        // At most one flag is true in a row. Both are false where either system may be used
        // ("wayland;xcb") or neither is ("offscreen").
        bool usesX11;
        bool waylandOnly;
    } cases[] = {
        // The session decides.
        {false, nullptr, "wayland-1", nullptr, "wayland", false, true},
        {false, nullptr, "wayland-1", ":0", "wayland;xcb", false, false},
        {false, nullptr, nullptr, ":0", "xcb", true, false},
        {false, "", "", "", "xcb", true, false}, // nothing at all: X11 says there is no display
        // Preview and hosted modes draw into X windows: X11 (XWayland) in any session.
        {true, nullptr, "wayland-1", ":0", "xcb", true, false},
        {true, nullptr, "wayland-1", nullptr, "xcb", true, false},
        {true, "wayland", "wayland-1", ":0", "xcb", true, false},
        {true, "wayland-egl;xcb", "wayland-1", ":0", "xcb", true, false},
        // QT_QPA_PLATFORM, when set, holds.
        {false, "xcb", "wayland-1", ":0", "", true, false},
        {false, "wayland", nullptr, ":0", "", false, true},
        {false, "wayland;xcb", "wayland-1", ":0", "", false, false},
        {false, "offscreen", "wayland-1", ":0", "", false, false},
        {true, "offscreen", nullptr, nullptr, "", false, false},
    };
    for (const auto& c : cases) {
        // Prints an unset value as - and an empty one as "", so a failing label tells them apart.
        auto s = [](const char* v) { return v ? std::string("\"") + v + "\"" : std::string("-"); };
        std::string label = std::string(c.needsX11 ? "X11 mode" : "native mode") +
                            " QT_QPA_PLATFORM=" + s(c.qpa) + " WAYLAND_DISPLAY=" + s(c.wayland) +
                            " DISPLAY=" + s(c.display);
        TPlatformChoice choice = ChoosePlatform(c.needsX11, c.qpa, c.wayland, c.display);
        EXPECT_EQ(choice.Platform, c.platform) << label;
        EXPECT_EQ(choice.UsesX11, c.usesX11) << label;
        EXPECT_EQ(choice.WaylandOnly, c.waylandOnly) << label;
    }
}
