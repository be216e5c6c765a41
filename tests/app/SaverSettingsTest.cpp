/*
 * Tests how dialog settings reach the slide show properties and how lengths are then scaled to
 * device pixels. Both tests work on plain values and need no window.
 */
#include "app/SaverSettings.h"

#include <cmath>
#include <gtest/gtest.h>

using namespace lumadeck;

// Each value behind a switch differs from what the properties must hold while that switch is off,
// so a value that slips through shows up. The first pass has only the texture switched on; the
// second turns the other switches on and the texture off.
TEST(HandOverSettings, SwitchRules) {
    TSettingsValues v;
    v.Folder = "/pics/";
    v.UseTexture = true;
    v.UseColor = false;
    v.Texture = "/tex.bmp";
    v.Color = 0x112233;
    v.UseFrame = false;
    v.FrameWidth = 9;
    v.FrameColor = 0x0000FF;
    v.UseShadow = false;
    v.Shadow = 7;
    v.Seconds = 300;
    v.RandomOrder = false;
    v.FadeIn = false;
    v.FadeOut = false;
    v.Stack = false;
    v.Album = false;
    v.UseSize = false;
    v.Size = 400;
    v.UseClear = false;
    v.Clear = 10;
    v.Rows = 10;
    v.Columns = 1;
    v.RandomPos = false;
    TSlideShowProperties p;
    HandOverSettings(v, p);
    EXPECT_EQ(p.Folder, "/pics/");
    EXPECT_EQ(p.Texture, "/tex.bmp");
    EXPECT_EQ(p.Color, 0x444444u); // the colour stays the control's default
    EXPECT_EQ(p.FrameWidth, 0);
    EXPECT_EQ(p.FrameColor, 0xFFFFFFu);
    EXPECT_EQ(p.Shadow, 0);
    EXPECT_EQ(p.Seconds, 300);
    EXPECT_FALSE(p.RandomOrder || p.FadeIn || p.FadeOut || p.RandomPos);
    EXPECT_EQ(p.Mode, "album"); // neither radio button checked
    EXPECT_EQ(p.Size, 500);     // not the dialog's 400
    EXPECT_EQ(p.Clear, 0);
    // Rows and columns have no switch in this test and are expected to arrive unchanged.
    EXPECT_EQ(p.Rows, 10);
    EXPECT_EQ(p.Columns, 1);
    EXPECT_EQ(p.Padding, 5);

    v.UseTexture = false;
    v.UseColor = true;
    v.UseFrame = true;
    v.UseShadow = true;
    v.Stack = true;
    v.UseSize = true;
    v.UseClear = true;
    // A fresh object, so nothing from the first pass can satisfy the checks below.
    TSlideShowProperties q;
    HandOverSettings(v, q);
    // The settings still hold /tex.bmp; the switch alone must keep it out.
    EXPECT_EQ(q.Texture, "");
    EXPECT_EQ(q.Color, 0x112233u);
    EXPECT_EQ(q.FrameWidth, 9);
    EXPECT_EQ(q.FrameColor, 0x0000FFu);
    EXPECT_EQ(q.Shadow, 7);
    EXPECT_EQ(q.Mode, "stack");
    EXPECT_EQ(q.Size, 400);
    EXPECT_EQ(q.Clear, 10);
}

TEST(ScaleToDevicePixels, LengthsGrowWithTheRatioAndZeroStaysOff) {
    const struct {
        double ratio;
        uint16_t size, frame, shadow, padding;
        uint16_t wantSize, wantFrame, wantShadow, wantPadding;
        double wantRatio;
    } cases[] = {
        {1.0, 500, 1, 5, 5, 500, 1, 5, 5, 1.0},
        {2.0, 500, 1, 5, 5, 1000, 2, 10, 10, 2.0},
        {1.5, 500, 1, 5, 5, 750, 2, 8, 8, 1.5},
        {2.0, 0, 0, 0, 0, 0, 0, 0, 0, 2.0},           // natural size, no frame, no shadow
        {0.5, 500, 1, 1, 1, 250, 1, 1, 1, 0.5},       // a length that is set stays at least 1
        {3.0, 60000, 1, 5, 5, 65535, 3, 15, 15, 3.0}, // clamped to the 16-bit range
        {0.0, 500, 1, 5, 5, 500, 1, 5, 5, 1.0},       // no ratio known: 1
        {std::nan(""), 500, 1, 5, 5, 500, 1, 5, 5, 1.0},
    };
    for (const auto& c : cases) {
        // Scaling changes the object in place, so each row starts with a new one.
        TSlideShowProperties p;
        p.Size = c.size, p.FrameWidth = c.frame, p.Shadow = c.shadow, p.Padding = c.padding;
        ScaleToDevicePixels(p, c.ratio);
        EXPECT_EQ(p.Size, c.wantSize) << c.ratio;
        EXPECT_EQ(p.FrameWidth, c.wantFrame) << c.ratio;
        EXPECT_EQ(p.Shadow, c.wantShadow) << c.ratio;
        EXPECT_EQ(p.Padding, c.wantPadding) << c.ratio;
        // The NaN row expects 1.0; a NaN left in place would fail, as it equals nothing.
        EXPECT_EQ(p.PixelRatio, c.wantRatio) << c.ratio;
    }
}
