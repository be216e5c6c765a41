/*
 * Decides which user input ends a running saver. Two free functions judge a single key press or
 * pointer position, and TSaverInputFilter adds the state between events. The filter reports
 * nothing until Install is called; after that, moves are measured from one start position, either
 * passed in or taken from the first pointer event. Events are fed in order because earlier ones
 * can affect later answers.
 */
#include "saverhost/SaverInput.h"

#include <gtest/gtest.h>

using namespace lumadeck;

// Ctrl or AltGr, pressed or held, outweighs the exemption for Alt and F10, so Ctrl+F10 ends the
// run while F10 alone does not. AltGr wins even with Alt reported beside it; otherwise typing with
// AltGr would pass for an Alt combination.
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

// Each axis is compared by itself, not the distance: {95, 205} is about 7 pixels from the start
// but keeps the saver, because both offsets are exactly 5.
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

// A plain key or lost activation would end the run once installed, so these answers come from the
// missing Install alone.
TEST(SaverInputFilter, NothingEndsTheRunBeforeItIsInstalled) {
    TSaverInputFilter filter;
    EXPECT_FALSE(filter.Installed());
    EXPECT_FALSE(filter.PointerMoved({500, 500}));
    EXPECT_FALSE(filter.KeyPressed(TSaverKey::Other, {}));
    EXPECT_FALSE(filter.ActivationLost());
}

TEST(SaverInputFilter, KnownStartPositionKeysAndActivation) {
    TSaverInputFilter filter;
    filter.Install(TPoint{40, 30});
    EXPECT_TRUE(filter.Installed());
    EXPECT_EQ(filter.FStartPos, (TPoint{40, 30}));
    // A move to the start itself, as when the window appears under a resting pointer.
    EXPECT_FALSE(filter.PointerMoved({40, 30}));
    EXPECT_FALSE(filter.PointerMoved({45, 25}));
    EXPECT_FALSE(filter.KeyPressed(TSaverKey::Other, {.Alt = true}));
    EXPECT_FALSE(filter.KeyPressed(TSaverKey::F10, {}));
    EXPECT_TRUE(filter.KeyPressed(TSaverKey::Other, {}));
    EXPECT_TRUE(filter.ActivationLost());
    // Only Y has changed, by 6, which is enough without any movement along X.
    EXPECT_TRUE(filter.PointerMoved({40, 36}));
    EXPECT_EQ(filter.FStartPos, (TPoint{40, 30})); // a move never becomes the start
}

TEST(SaverInputFilter, UnknownStartIsTheFirstPointerEvent) {
    TSaverInputFilter filter;
    filter.Install(std::nullopt);
    EXPECT_FALSE(filter.FStartPosKnown);
    EXPECT_FALSE(filter.PointerMoved({300, 200})); // far from anything before: the start
    EXPECT_TRUE(filter.FStartPosKnown);
    EXPECT_EQ(filter.FStartPos, (TPoint{300, 200}));
    EXPECT_FALSE(filter.PointerMoved({305, 195}));
    EXPECT_TRUE(filter.PointerMoved({306, 200}));
}
