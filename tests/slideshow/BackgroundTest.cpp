// What the worker puts on the screen before the first picture: background, album grid,
// searching banner, and the message for an empty folder.
#include "SlideShowFixtures.h"

#include <gtest/gtest.h>

namespace lumadeck {
namespace {

using namespace testing_support;

TEST(TextureTiles, ColumnsAndRowsIncludeBothBounds) {
    struct Case {
        int32_t Tile;
        int32_t Columns, Rows;
        TPoint Last;
    };
    for (const Case& c :
         {Case{100, 11, 8, TPoint{1000, 700}}, Case{256, 5, 4, TPoint{1024, 768}}}) {
        std::vector<TPoint> tiles;
        ForEachTextureTile(1024, 768, c.Tile, c.Tile, [&](int32_t x, int32_t y) {
            tiles.push_back(TPoint{x, y});
        });
        ASSERT_EQ(tiles.size(), static_cast<size_t>(c.Columns * c.Rows)) << c.Tile;
        // Column by column, each from the top.
        EXPECT_EQ(tiles[0], (TPoint{0, 0}));
        EXPECT_EQ(tiles[1], (TPoint{0, c.Tile}));
        EXPECT_EQ(tiles[static_cast<size_t>(c.Rows)], (TPoint{c.Tile, 0}));
        EXPECT_EQ(tiles.back(), c.Last);
    }
}

// A texture whose top-left pixel is red and everything else blue: every tile origin on the
// surface shows red.
class TexturedBackground : public testing::TestWithParam<int32_t> {};

TEST_P(TexturedBackground, TilesCoverTheSurface) {
    const int32_t tile = GetParam();
    TempDir dir;
    WriteBmp(dir / "texture.bmp", tile, tile,
             [](int32_t x, int32_t y) { return x == 0 && y == 0 ? 0xFF0000u : 0x0000FFu; });
    TSlideShowProperties p = Props();
    p.Texture = dir / "texture.bmp";
    Rig rig(1024, 768, p);
    rig.Prepare();
    int red = 0;
    for (int32_t y = 0; y < 768; ++y) {
        for (int32_t x = 0; x < 1024; ++x) {
            const uint32_t px = rig.TheSurface->PixelAt(x, y) & 0xFFFFFF;
            const bool origin = x % tile == 0 && y % tile == 0;
            ASSERT_EQ(px, origin ? 0xFF0000u : 0x0000FFu) << x << "," << y;
            red += origin;
        }
    }
    EXPECT_EQ(red, (1023 / tile + 1) * (767 / tile + 1));
    // The background copy is exactly what the surface shows.
    EXPECT_EQ(rig.Thread->Background().ScanLine(700)[1000] & 0xFFFFFF,
              rig.TheSurface->PixelAt(1000, 700) & 0xFFFFFF);
    EXPECT_EQ(rig.Thread->FTexture, p.Texture);
}

INSTANTIATE_TEST_SUITE_P(Sizes, TexturedBackground, testing::Values(100, 256));

TEST(Background, UnusableTextureGivesThePlainColourSilently) {
    TempDir dir;
    WriteFile(dir / "broken.jpg", "not a picture");
    for (const std::string& texture : {dir / "missing.bmp", dir / "broken.jpg", dir / "t.png"}) {
        TSlideShowProperties p = Props();
        p.Texture = texture;
        p.Color = 0x00336699; // 0x00BBGGRR: red 0x99, green 0x66, blue 0x33
        Rig rig(64, 48, p);
        rig.Prepare();
        EXPECT_TRUE(rig.Thread->FTexture.empty()) << texture;
        for (const TPoint at : {TPoint{0, 0}, TPoint{63, 47}, TPoint{20, 30}}) {
            EXPECT_EQ(rig.TheSurface->PixelAt(at.X, at.Y) & 0xFFFFFF, 0x996633u) << texture;
            EXPECT_EQ(rig.Thread->Background().ScanLine(at.Y)[at.X] & 0xFFFFFF, 0x996633u);
        }
        EXPECT_TRUE(rig.Bridge->Messages().empty());
    }
}

// A plain colour needs no second full-screen buffer before the first picture: the copy is
// filled when something draws the background again, with exactly the surface's pixels, even
// after pictures have covered the surface.
TEST(Background, ThePlainColoursCopyIsMadeOnFirstUse) {
    TSlideShowProperties p = Props();
    p.Color = 0x00336699;
    Rig rig(64, 48, p);
    rig.Prepare();
    EXPECT_EQ(rig.Thread->FBackground.Width(), 0);
    const uint32_t painted = rig.TheSurface->PixelAt(10, 10);
    rig.TheSurface->Pen.Color = clBlack;
    rig.TheSurface->Brush.Color = clBlack;
    rig.TheSurface->Rectangle(0, 0, 64, 48);
    const TBitmap& copy = rig.Thread->Background();
    ASSERT_EQ(copy.Width(), 64);
    ASSERT_EQ(copy.Height(), 48);
    for (const TPoint at : {TPoint{0, 0}, TPoint{63, 47}, TPoint{20, 30}})
        EXPECT_EQ(copy.ScanLine(at.Y)[at.X], painted);
    // The banner's rectangle comes back from it.
    rig.Thread->EraseBanner(Rect(8, 8, 40, 30));
    EXPECT_EQ(rig.TheSurface->PixelAt(8, 8), painted);
    EXPECT_EQ(rig.TheSurface->PixelAt(39, 29), painted);
    EXPECT_EQ(rig.TheSurface->PixelAt(40, 30) & 0xFFFFFF, 0u);
}

TEST(AlbumGrid, CellsOfA1024x768Surface) {
    TSlideShowProperties p = Props();
    p.Mode = "album";
    Rig rig(1024, 768, p);
    rig.Prepare();
    const TSlideShowThread& t = *rig.Thread;
    EXPECT_EQ(t.FCellWidth, 249);
    EXPECT_EQ(t.FCellHeight, 249);
    ASSERT_EQ(t.FCells.size(), 12u);
    EXPECT_EQ(t.FCells[0], Rect(5, 5, 254, 254));
    EXPECT_EQ(t.FCells[1 * 4 + 2], Rect(513, 259, 762, 508));
    EXPECT_EQ(t.FCells[11], Rect(767, 513, 1016, 762));
    EXPECT_EQ(1024 - t.FCells[11].Right, 8);
    EXPECT_EQ(768 - t.FCells[11].Bottom, 6);
    EXPECT_EQ(t.FCellUsed, std::vector<uint8_t>(12, 0));
}

TEST(AlbumGrid, ClearBecomesTheCellCountExceptZeroAndOne) {
    struct Case {
        std::string Mode;
        uint16_t Clear, Expected;
    };
    for (const Case& c : {Case{"album", 7, 12}, Case{"album", 1, 1}, Case{"album", 0, 0},
                          Case{"album", 50, 12}, Case{"stack", 7, 7}}) {
        TSlideShowProperties p = Props();
        p.Mode = c.Mode;
        p.Clear = c.Clear;
        Rig rig(1024, 768, p);
        rig.Prepare();
        EXPECT_EQ(rig.Thread->FClear, c.Expected) << c.Mode << " " << c.Clear;
    }
}

TEST(AlbumGrid, ASurfaceTooSmallForTheGapsGivesEmptyCells) {
    TSlideShowProperties p = Props();
    p.Mode = "album";
    p.Rows = 10;
    p.Columns = 10;
    Rig rig(40, 30, p);
    rig.Prepare();
    EXPECT_EQ(rig.Thread->FCellWidth, 0);
    EXPECT_EQ(rig.Thread->FCellHeight, 0);
}

TEST(Banner, CentredAndErasedCompletely) {
    TSlideShowProperties p = Props();
    p.Folder = "/srv/Fotos/Urlaub";
    Rig rig(640, 480, p);
    rig.Prepare();
    const TRect banner = rig.Thread->ShowBanner();
    // Centred (the halvings truncate), with room for 10 pixels around the text.
    EXPECT_EQ(banner.Left, (640 - banner.Width()) / 2);
    EXPECT_EQ(banner.Top, (480 - banner.Height()) / 2);
    EXPECT_GT(banner.Width(), 100);
    EXPECT_GT(banner.Height(), 20);
    const Surface& s = *rig.TheSurface;
    // One black outline pixel around a button-face area with black text in it.
    const uint32_t face = ColorToPixel(SystemButtonFace());
    EXPECT_EQ(s.PixelAt(banner.Left, banner.Top) & 0xFFFFFF, 0u);
    EXPECT_EQ(s.PixelAt(banner.Right - 1, banner.Bottom - 1) & 0xFFFFFF, 0u);
    EXPECT_EQ(s.PixelAt(banner.Left + 3, banner.Top + 3) & 0xFFFFFF, face);
    EXPECT_EQ(s.PixelAt(banner.Left - 1, banner.Top) & 0xFFFFFF, 0x444444u);
    int dark = 0;
    for (int32_t y = banner.Top + 10; y < banner.Bottom - 10; ++y) {
        for (int32_t x = banner.Left + 10; x < banner.Right - 10; ++x) {
            dark += (s.PixelAt(x, y) & 0xFFFFFF) != face;
        }
    }
    EXPECT_GT(dark, 50); // the text is there

    rig.Thread->EraseBanner(banner);
    for (int32_t y = 0; y < 480; ++y) {
        for (int32_t x = 0; x < 640; ++x) {
            ASSERT_EQ(s.PixelAt(x, y) & 0xFFFFFF, 0x444444u) << x << "," << y;
        }
    }
}

TEST(Banner, GrowsWithTheDevicePixelRatio) {
    TRect banners[2];
    for (int i = 0; i < 2; ++i) {
        TSlideShowProperties p = Props();
        p.Folder = "/srv/Fotos/Urlaub";
        p.PixelRatio = i + 1.0;
        Rig rig(1280, 960, p);
        rig.Prepare();
        banners[i] = rig.Thread->ShowBanner();
        // Outline and margin grow too: two black pixels, then the face.
        const Surface& s = *rig.TheSurface;
        const TRect& b = banners[i];
        const uint32_t face = ColorToPixel(SystemButtonFace());
        EXPECT_EQ(s.PixelAt(b.Left + i, b.Top + i) & 0xFFFFFF, 0u) << "ratio " << i + 1;
        EXPECT_EQ(s.PixelAt(b.Left + i + 1, b.Top + i + 1) & 0xFFFFFF, face) << "ratio " << i + 1;
    }
    // Text, margins and outline twice as large (the font's own rounding aside: GDI sets 8 pt
    // in 11 pixels and 16 pt in 21, as Windows itself does at 96 and 192 dpi, and hints the
    // glyphs of each size apart).
#ifdef _WIN32
    constexpr double kRounding = 0.15;
#else
    constexpr double kRounding = 0.1;
#endif
    EXPECT_NEAR(banners[1].Width(), 2 * banners[0].Width(), kRounding * banners[0].Width());
    EXPECT_NEAR(banners[1].Height(), 2 * banners[0].Height(), kRounding * banners[0].Height());
}

TEST(Execute, EmptyFolderShowsTheMessageAndLeavesTheBackground) {
    TempDir dir;
    MakeFolders(dir / "Leer/thumbs");
    WriteBmp(dir / "Leer/thumbs/hidden-by-skip.bmp", 4, 4, 0xFFFFFFu);
    TSlideShowProperties p = Props();
    p.Folder = dir / "Leer";
    Rig rig(320, 240, p);
    rig.Thread->Execute();
    const auto messages = rig.Bridge->Messages();
    ASSERT_EQ(messages.size(), 1u);
    EXPECT_EQ(messages[0].Text, "Es konnten keine Bilder gefunden werden.");
    EXPECT_EQ(messages[0].Title, "Fehler");
    EXPECT_EQ(messages[0].Icon, TMsgIcon::Error);
    for (int32_t y = 0; y < 240; y += 7) {
        for (int32_t x = 0; x < 320; x += 7) {
            ASSERT_EQ(rig.TheSurface->PixelAt(x, y) & 0xFFFFFF, 0x444444u);
        }
    }
}

TEST(Execute, StopBeforeTheScanStillAsksForTheMessage) {
    TempDir dir;
    WriteBmp(dir / "a.bmp", 4, 4, 0xFFFFFFu);
    TSlideShowProperties p = Props();
    p.Folder = dir.Path();
    Rig rig(320, 240, p);
    rig.Stop->Request();
    rig.Thread->Execute();
    EXPECT_TRUE(rig.Thread->FPictures.empty());
    EXPECT_EQ(rig.Bridge->Messages().size(), 1u);
}

} // namespace
} // namespace lumadeck
