#include "saverhost/SaverInput.h"

#include <gtest/gtest.h>

using namespace lumadeck;

TEST(KeyPressEndsSaver, OnlyAltCombinationsAndF10KeepTheSaverRunning) {
    using K = TSaverKey;
    const struct {
        K key;
        TSaverKeyState held;
        bool ends;
        const char* what;
    } cases[] = {
        {K::Other, {}, true, "a plain key"},
        {K::Other, {.Alt = true}, false, "Alt+key"},
        {K::Alt, {}, false, "Alt alone"},
        {K::Alt, {.Alt = true}, false, "Alt, reported with its own modifier"},
        {K::F10, {}, false, "F10"},
        {K::F10, {.Alt = true}, false, "Alt+F10"},
        {K::Control, {}, true, "Ctrl alone"},
        {K::Control, {.Alt = true}, true, "Ctrl pressed while Alt is held"},
        {K::Alt, {.Control = true}, true, "Alt pressed while Ctrl is held"},
        {K::Other, {.Alt = true, .Control = true}, true, "Ctrl+Alt+key"},
        {K::F10, {.Control = true}, true, "Ctrl+F10"},
        {K::AltGr, {}, true, "AltGr alone"},
        {K::Other, {.AltGr = true}, true, "AltGr+key"},
        {K::Other, {.Alt = true, .AltGr = true}, true, "AltGr+key with Alt reported as well"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(KeyPressEndsSaver(c.key, c.held), c.ends) << c.what;
}

TEST(MouseMoveEndsSaver, BeyondFivePixelsAlongEitherAxis) {
    const TPoint start{100, 200};
    const struct {
        TPoint now;
        bool ends;
    } cases[] = {
        {{100, 200}, false}, {{105, 200}, false}, {{95, 205}, false},
        {{105, 195}, false}, {{106, 200}, true},  {{94, 200}, true},
        {{100, 206}, true},  {{100, 194}, true},  {{106, 206}, true},
    };
    for (const auto& c : cases)
        EXPECT_EQ(MouseMoveEndsSaver(start, c.now), c.ends) << c.now.X << "," << c.now.Y;
}
