// Text through GDI: Tahoma at 8 points (11 pixels at 96 dots per inch) by default, and UTF-8
// text handed to the system as UTF-16.
#include "platform/Bitmap.h"
#include "platform/Canvas.h"

#include <gtest/gtest.h>

namespace lumadeck {
namespace {

TEST(GdiText, TahomaEightPointAndTextOutsideLatin1) {
    TBitmap b(200, 30);
    Canvas& c = b.Canvas();
    // The line height of an 11-pixel font, not that of some fallback size.
    EXPECT_GE(c.TextHeight("Ag"), 11);
    EXPECT_LE(c.TextHeight("Ag"), 16);
    // Greek and Cyrillic take as much room as their UTF-16 characters do, not their UTF-8
    // bytes (two each): as wide as the same number of Latin letters, give or take.
    const std::string greek = "\xCE\x91\xCE\x92\xCE\x93\xCE\x94";    // four letters
    const std::string cyrillic = "\xD0\x96\xD0\x96\xD0\x96\xD0\x96"; // four letters
    EXPECT_GT(c.TextWidth(greek), 0);
    EXPECT_LT(c.TextWidth(greek), c.TextWidth("ABCDABCD"));
    EXPECT_LT(c.TextWidth(cyrillic), 2 * c.TextWidth("WWWW") + 1);

    c.Brush.Style = TBrushStyle::bsClear; // text over what is there
    c.Font.Color = clBlack;
    c.TextOut(5, 5, cyrillic);
    int ink = 0;
    for (int32_t y = 0; y < 30; ++y)
        for (int32_t x = 0; x < 200; ++x) {
            if ((c.PixelAt(x, y) & 0xFF) < 0x80) ++ink;
        }
    EXPECT_GT(ink, 10);
    EXPECT_EQ(c.PixelAt(0, 0), 0xFFFFFFu); // nothing drawn outside the text
}

} // namespace
} // namespace lumadeck
