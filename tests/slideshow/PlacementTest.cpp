// One picture on the screen: its box, composition, place, fades and what follows it.
#include "SlideShowFixtures.h"
#include "raster/PictureGraphics.h"
#include "raster/WebImage.h"
#include "settings/Registry.h"
#include "util/Random.h"

#include <algorithm>
#include <chrono>
#include <condition_variable>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <gtest/gtest.h>
#include <iterator>
#include <mutex>
#include <set>
#include <thread>

#ifndef _WIN32
#include "AsOrdinaryUser.h"

#include <sys/stat.h>
#include <unistd.h>
#endif

namespace lumadeck {
namespace {

using namespace testing_support;

constexpr uint32_t kBackground = 0x444444;

uint32_t At(const Surface& s, int32_t x, int32_t y) {
    return s.PixelAt(x, y) & 0xFFFFFF;
}
uint32_t At(const TBitmap& b, int32_t x, int32_t y) {
    return b.ScanLine(y)[x] & 0xFFFFFF;
}

// The blend of one channel at a weight: (s * a + b * (256 - a)) shr 8.
int Mix(int s, int b, int a) {
    return (s * a + b * (256 - a)) >> 8;
}
uint32_t Grey(int v) {
    return static_cast<uint32_t>(v * 0x010101);
}

// After a fade to the background a pixel keeps 1/256 of what it showed before.
bool NearBackground(uint32_t p) {
    return std::abs(Red(p) - 68) <= 1 && std::abs(Green(p) - 68) <= 1 &&
           std::abs(Blue(p) - 68) <= 1;
}

// Left half red, right half green.
uint32_t Halves(int32_t x, int32_t) {
    return x < 50 ? 0xFF0000u : 0x00FF00u;
}

TEST(Composition, BoxOfA100x80PictureWithFrame1AndShadow5) {
    TempDir dir;
    WriteBmp(dir / "p.bmp", 100, 80, Halves);
    Rig rig(1024, 768, Props());
    rig.Prepare();
    TSlideShowThread& t = *rig.Thread;
    t.FLoader->Picture.LoadFromFile(dir / "p.bmp");
    t.Compose(106, 86);
    const TBitmap& c = t.FComposition;
    ASSERT_EQ(c.Width(), 106);
    ASSERT_EQ(c.Height(), 86);
    // The frame covers (0, 0, 101, 81); the picture is stretched into (1, 1, 100, 80).
    EXPECT_EQ(At(c, 0, 0), 0xFFFFFFu);
    EXPECT_EQ(At(c, 100, 0), 0xFFFFFFu);
    EXPECT_EQ(At(c, 100, 40), 0xFFFFFFu);
    EXPECT_EQ(At(c, 0, 80), 0xFFFFFFu);
    EXPECT_EQ(At(c, 1, 1), 0xFF0000u);
    EXPECT_EQ(At(c, 99, 79), 0x00FF00u);
    // The shadow fills (5, 5, 106, 86) where the frame does not.
    EXPECT_EQ(At(c, 101, 5), 0u);
    EXPECT_EQ(At(c, 105, 85), 0u);
    EXPECT_EQ(At(c, 5, 81), 0u);
    // The two corners outside frame and shadow keep the key colour.
    for (int32_t y = 0; y < 5; ++y) {
        for (int32_t x = 101; x < 106; ++x)
            EXPECT_EQ(At(c, x, y), 0xFF00FFu) << x << "," << y;
    }
    for (int32_t y = 81; y < 86; ++y) {
        for (int32_t x = 0; x < 5; ++x)
            EXPECT_EQ(At(c, x, y), 0xFF00FFu) << x << "," << y;
    }
}

TEST(Composition, WithoutFrameAndShadowThePictureIsDrawnUnscaled) {
    TempDir dir;
    WriteBmp(dir / "p.bmp", 30, 20, [](int32_t x, int32_t y) {
        return static_cast<uint32_t>(x * 8) << 16 | static_cast<uint32_t>(y * 12) << 8;
    });
    TSlideShowProperties p = Props();
    p.FrameWidth = 0;
    p.Shadow = 0;
    Rig rig(200, 150, p);
    rig.Prepare();
    rig.Thread->FLoader->Picture.LoadFromFile(dir / "p.bmp");
    rig.Thread->Compose(30, 20);
    for (int32_t y = 0; y < 20; ++y) {
        for (int32_t x = 0; x < 30; ++x) {
            ASSERT_EQ(At(rig.Thread->FComposition, x, y),
                      static_cast<uint32_t>(x * 8) << 16 | static_cast<uint32_t>(y * 12) << 8);
        }
    }
}

// The composition painted in one pass where it can be is, pixel for pixel, the key colour, the
// shadow, the frame and the picture painted in turn: with and without frame and shadow, with a
// picture that has transparent pixels, and with boxes no wider than twice the shadow.
TEST(Composition, EqualsKeyShadowFrameAndPicturePaintedInTurn) {
    PixelImage image;
    image.Width = 9;
    image.Height = 7;
    image.HasTransparency = true;
    for (int32_t y = 0; y < image.Height; ++y)
        for (int32_t x = 0; x < image.Width; ++x)
            image.Pixels.push_back((x + y) % 3 == 0 ? 0u : 0xFF000000u | Grey(20 * x + y));
    const PixelGraphic transparent(image);
    image.HasTransparency = false;
    for (uint32_t& p : image.Pixels)
        p |= 0xFF000000u;
    const PixelGraphic opaque(image);
    struct Case {
        uint16_t Frame, Shadow;
        int32_t Width, Height;
    };
    const Case cases[] = {{1, 5, 106, 86}, {0, 5, 40, 30}, {3, 0, 40, 30},  {0, 0, 9, 7},
                          {4, 9, 17, 30},  {2, 6, 13, 12}, {10, 20, 35, 31}};
    for (const Case& k : cases) {
        for (const PixelGraphic* picture : {&transparent, &opaque}) {
            SCOPED_TRACE(testing::Message()
                         << "frame " << k.Frame << ", shadow " << k.Shadow << ", " << k.Width
                         << " x " << k.Height << (picture == &opaque ? ", opaque" : ""));
            TSlideShowProperties p = Props();
            p.FrameWidth = k.Frame;
            p.Shadow = k.Shadow;
            p.FrameColor = 0x3060C0;
            Rig rig(640, 480, p);
            rig.Prepare();
            TBitmap composed;
            rig.Thread->ComposeInto(composed, k.Width, k.Height, *picture);

            TBitmap expected;
            expected.SetSize(k.Width, k.Height);
            Canvas& c = expected.Canvas();
            c.Brush.Style = TBrushStyle::bsSolid;
            auto fill = [&c](TColor color, const TRect& r) {
                c.Pen.Color = color;
                c.Brush.Color = color;
                c.Rectangle(r);
            };
            const int32_t S = k.Shadow, F = k.Frame;
            fill(CompositionKeyColor, Rect(0, 0, k.Width, k.Height));
            if (S != 0) fill(clBlack, Rect(S, S, k.Width, k.Height));
            if (F != 0) fill(p.FrameColor, Rect(0, 0, k.Width - S, k.Height - S));
            c.StretchDraw(Rect(F, F, k.Width - S - F, k.Height - S - F), *picture);

            ASSERT_EQ(composed.Width(), k.Width);
            ASSERT_EQ(composed.Height(), k.Height);
            for (int32_t y = 0; y < k.Height; ++y)
                for (int32_t x = 0; x < k.Width; ++x)
                    ASSERT_EQ(At(composed, x, y), At(expected, x, y)) << x << "," << y;
        }
    }
}

TEST(ShowPicture, TheComposedBoxOnTheScreenWithSoftEdgesAndTransparentCorners) {
    TempDir dir;
    WriteBmp(dir / "p.bmp", 100, 80, Halves);
    TSlideShowProperties p = Props();
    p.Size = 0;
    p.FadeIn = false;
    p.FadeOut = false;
    Rig rig(1024, 768, p);
    rig.Prepare();
    ASSERT_TRUE(rig.Thread->ShowPicture(dir / "p.bmp"));
    const TRect r = rig.Thread->FPictureRect;
    ASSERT_EQ(r.Width(), 106);
    ASSERT_EQ(r.Height(), 86);
    const Surface& s = *rig.TheSurface;
    auto px = [&](int32_t x, int32_t y) { return At(s, r.Left + x, r.Top + y); };
    // Transparent corners show the background untouched.
    EXPECT_EQ(px(103, 2), kBackground);
    EXPECT_EQ(px(2, 83), kBackground);
    // Opaque inside: the last step keeps 1/256 of what was there.
    EXPECT_EQ(px(0, 0), Grey(Mix(255, 68, 255)));  // frame, weight 255 (neighbours wrap)
    EXPECT_EQ(px(105, 50), Grey(Mix(0, 68, 255))); // shadow
    EXPECT_EQ(px(20, 40),
              (static_cast<uint32_t>(Mix(255, 68, 255)) << 16) | (Grey(Mix(0, 68, 255)) & 0xFFFF));
    // Edge pixels next to a transparent corner get the weight 136.
    EXPECT_EQ(px(100, 3), Grey(Mix(255, 68, 136))); // frame beside the top-right corner
    EXPECT_EQ(px(103, 5), Grey(Mix(0, 68, 136)));   // shadow below it
    // Around the box nothing changed.
    EXPECT_EQ(At(s, r.Left - 1, r.Top + 10), kBackground);
    EXPECT_EQ(At(s, r.Right, r.Top + 10), kBackground);
}

TEST(ShowPicture, StackBoxSizes) {
    struct Case {
        int32_t Pw, Ph;
        uint16_t Size;
        TRect Box;
    };
    TSlideShowProperties p = Props();
    Rig rig(1024, 768, p);
    rig.Prepare();
    TSlideShowThread& t = *rig.Thread;
    for (const Case& c :
         {Case{1600, 1200, 500, Rect(0, 0, 499, 375)}, Case{100, 80, 500, Rect(0, 0, 499, 405)},
          Case{800, 600, 0, Rect(0, 0, 806, 606)},
          Case{1022, 500, 0, Rect(0, 0, 1028, 506)}, // up to 1024 + 5 is kept
          Case{1026, 500, 0, Rect(0, 0, 1017, 499)},
          // 65535 wide with frame and shadow is still in range; fitted, it has no height left
          Case{65529, 10, 0, TRect{}}}) {
        t.FSize = c.Size;
        EXPECT_EQ(t.PictureBox(c.Pw, c.Ph), c.Box) << c.Pw << "x" << c.Ph << " Size " << c.Size;
    }
    // One pixel more with frame and shadow is beyond the box sizes, in every mode.
    for (const char* mode : {"stack", "album"}) {
        t.FMode = mode;
        EXPECT_FALSE(t.PictureBox(65530, 10)) << mode;
        EXPECT_FALSE(t.PictureBox(10, 65530)) << mode;
    }
}

// Where a box lands, from the two draws of the generator: y first, then x.
TEST(ShowPicture, StackPositionFollowsTheTwoDrawsAndStaysInItsRange) {
    TempDir dir;
    WriteBmp(dir / "fits.bmp", 800, 600, 0xFFFFFFu);  // box 806 x 606
    WriteBmp(dir / "wide.bmp", 1022, 100, 0xFFFFFFu); // box 1028 x 106, wider than the room
    TSlideShowProperties p = Props();
    p.Size = 0;
    p.FadeIn = false;
    p.FadeOut = false;
    p.Seconds = 0;
    Rig rig(1024, 768, p);
    rig.Prepare();
    std::set<int32_t> xs, ys;
    for (uint32_t seed : {0u, 1u, 12345u, 0x80000000u, 0xFFFFFFFFu, 987654321u, 42u}) {
        SetRandSeed(seed);
        const double r1 = RandomReal();
        const double r2 = RandomReal();
        SetRandSeed(seed);
        ASSERT_TRUE(rig.Thread->ShowPicture(dir / "fits.bmp"));
        const TRect r = rig.Thread->FPictureRect;
        EXPECT_EQ(r.Top, 5 + static_cast<int32_t>((1 - r1) * (768 - 5 - 606)));
        EXPECT_EQ(r.Left, 5 + static_cast<int32_t>((1 - r2) * (1024 - 5 - 806)));
        EXPECT_GE(r.Left, 5);
        EXPECT_LE(r.Left, 218);
        EXPECT_GE(r.Top, 5);
        EXPECT_LE(r.Top, 162);
        xs.insert(r.Left);
        ys.insert(r.Top);

        ASSERT_TRUE(rig.Thread->ShowPicture(dir / "wide.bmp"));
        EXPECT_GE(rig.Thread->FPictureRect.Left, -4);
        EXPECT_LE(rig.Thread->FPictureRect.Left, 5);
        EXPECT_EQ(rig.Thread->FPictureRect.Width(), 1028);
    }
    EXPECT_GT(xs.size(), 3u);
    EXPECT_GT(ys.size(), 3u);
}

// A list of n small pictures, shown by ShowNext in name order.
struct AlbumRun {
    AlbumRun(TSlideShowProperties p, int n, int32_t w = 1024, int32_t h = 768) : Log(nullptr) {
        for (int i = 0; i < n; ++i) {
            char name[16];
            std::snprintf(name, sizeof name, "p%02d.bmp", i);
            WriteBmp(Dir / name, 40, 30, 0xFFFFFFu);
        }
        p.Folder = Dir.Path();
        p.RandomOrder = false;
        R = std::make_unique<Rig>(w, h, p);
        RegWriteString("Software\\Lumadeck", "LastPicture", "");
        R->Prepare();
        R->Thread->FindPictures(p.Folder);
        R->Thread->OrderPictures();
        Log = std::make_unique<ChangeLog>(*R->TheSurface, *R->TheClock);
    }
    int32_t CellOfPicture() const {
        const TRect r = R->Thread->FPictureRect;
        const auto& cells = R->Thread->FCells;
        for (size_t i = 0; i < cells.size(); ++i) {
            if (r.Left >= cells[i].Left && r.Right <= cells[i].Right && r.Top >= cells[i].Top &&
                r.Bottom <= cells[i].Bottom) {
                return static_cast<int32_t>(i);
            }
        }
        return -1;
    }
    TempDir Dir;
    std::unique_ptr<Rig> R;
    std::unique_ptr<ChangeLog> Log;
};

TEST(Album, RandomCellsNeverRepeatWithinAGridAndTheScreenClearsAfterEachGrid) {
    TSlideShowProperties p = Props();
    p.Mode = "album";
    p.Clear = 7; // becomes 12
    AlbumRun run(p, 30);
    const TRect screen = Rect(0, 0, 1024, 768);
    for (int grid = 0; grid < 2; ++grid) {
        std::set<int32_t> cells;
        for (int i = 0; i < 12; ++i) {
            run.Log->Clear();
            run.R->Thread->ShowNext();
            cells.insert(run.CellOfPicture());
            // Only the twelfth picture of a grid is followed by a full-screen fade-out.
            int fullScreen = 0;
            for (const auto& e : run.Log->Entries())
                fullScreen += e.Rect.Width() == screen.Width();
            if (i < 11) {
                EXPECT_EQ(fullScreen, 0) << grid << "/" << i;
            } else {
                EXPECT_GT(fullScreen, 0);
            }
        }
        EXPECT_EQ(cells.size(), 12u) << "grid " << grid;
        EXPECT_FALSE(cells.count(-1));
        EXPECT_EQ(run.R->Thread->FShownSinceClear, 0);
    }
    // After the clear the screen shows the background again (up to the 1/256 remainder).
    EXPECT_TRUE(NearBackground(At(*run.R->TheSurface, 130, 130)));
}

// Random cells: the draw names a cell, and a cell that is taken passes the choice on to the
// next one, from the last cell to the first.
TEST(Album, ATakenCellPassesTheChoiceOnToTheNextFreeOneWrappingAround) {
    TSlideShowProperties p = Props();
    p.Mode = "album";
    AlbumRun run(p, 3);
    const auto n = static_cast<int32_t>(run.R->Thread->FCells.size());
    ASSERT_EQ(n, 12);
    int wrapped = 0;
    for (const uint32_t seed : {1u, 77u, 4711u, 0x9E3779B9u, 0xC0FFEEu, 123456789u}) {
        SetRandSeed(seed);
        const int32_t drawn = Random(n); // the cell draw is the show's first draw
        // Taken: none, the drawn cell, three from it on, all from it to the last cell, and all
        // but the one before it.
        for (const int32_t taken : {0, 1, 3, n - drawn, n - 1}) {
            std::vector<uint8_t> used(static_cast<size_t>(n), 0);
            for (int32_t k = 0; k < taken; ++k)
                used[static_cast<size_t>((drawn + k) % n)] = 1;
            run.R->Thread->FCellUsed = used;
            SetRandSeed(seed);
            run.R->Thread->ShowNext();
            const int32_t expected = (drawn + taken) % n;
            EXPECT_EQ(run.CellOfPicture(), expected)
                << "seed " << seed << ", drawn " << drawn << ", taken " << taken;
            wrapped += drawn + taken >= n;
        }
    }
    EXPECT_GT(wrapped, 3); // the probe went past the last cell several times
}

TEST(Album, CellsInOrderWithoutClearing) {
    TSlideShowProperties p = Props();
    p.Mode = "album";
    p.RandomPos = false;
    AlbumRun run(p, 14);
    for (int i = 0; i < 14; ++i) {
        run.R->Thread->ShowNext();
        EXPECT_EQ(run.CellOfPicture(), i % 12) << i;
    }
    // In-order cells set no flags.
    EXPECT_EQ(run.R->Thread->FCellUsed, std::vector<uint8_t>(12, 0));
}

// Clear 1: from the 13th picture of a pass on, the cell is emptied before the new picture.
TEST(Album, Clear1ReplacesCellsFromTheSecondRoundOfAPass) {
    for (const bool fadeOut : {true, false}) {
        TSlideShowProperties p = Props();
        p.Mode = "album";
        p.Clear = 1;
        p.FadeOut = fadeOut;
        AlbumRun run(p, 30);
        for (int i = 0; i < 30; ++i) {
            const Clock::Tick start = run.R->TheClock->Now();
            run.Log->Clear();
            run.R->Thread->ShowNext();
            const TRect cell = run.R->Thread->FCells[static_cast<size_t>(run.CellOfPicture())];
            // Changes inside the cell: the 16 fade-in blends, and the emptying when it comes
            // first (8 blends, or one copy).
            const size_t changes = run.Log->TimesWithin(cell).size();
            // fade-in 16 x 66 + 1000, and the emptying: 8 x 142 or one wait of 1000
            const Clock::Tick plain = 16 * 66 + 1000;
            const Clock::Tick emptying = fadeOut ? 8 * 142 : 1000;
            if (i < 12) {
                EXPECT_EQ(changes, 16u) << i;
                EXPECT_EQ(run.R->TheClock->Now() - start, plain) << i;
            } else {
                EXPECT_EQ(changes, fadeOut ? 24u : 17u) << i;
                EXPECT_EQ(run.R->TheClock->Now() - start, plain + emptying) << i;
            }
        }
    }
}

TEST(Album, Clear1WithFewerPicturesThanCellsNeverEmptiesACell) {
    TSlideShowProperties p = Props();
    p.Mode = "album";
    p.Clear = 1;
    AlbumRun run(p, 5);
    for (int i = 0; i < 20; ++i) {
        const Clock::Tick start = run.R->TheClock->Now();
        run.R->Thread->ShowNext();
        EXPECT_EQ(run.R->TheClock->Now() - start, 16 * 66 + 1000) << i;
    }
}

TEST(Timing, FadeInSixteenBlends66msApartThenTheIntervalThenTheDimming) {
    TSlideShowProperties p = Props();
    AlbumRun run(p, 1); // stack mode, Clear 0, FadeOut: dimming
    const Clock::Tick t0 = run.R->TheClock->Now();
    run.R->Thread->ShowNext();
    const TRect box = run.R->Thread->FPictureRect;
    const std::vector<Clock::Tick> times = run.Log->TimesWithin(box);
    ASSERT_EQ(times.size(), 16u);
    for (size_t i = 0; i < times.size(); ++i)
        EXPECT_EQ(times[i], t0 + 66 * Clock::Tick(i));
    // After the last blend its own wait, then the display interval, then the dimming at once.
    const auto entries = run.Log->Entries();
    ASSERT_FALSE(entries.empty());
    EXPECT_EQ(entries.back().Rect.Width(), 1024);
    EXPECT_EQ(entries.back().Time, t0 + 16 * 66 + 1000);
    EXPECT_EQ(run.R->TheClock->Now(), t0 + 16 * 66 + 1000);
}

TEST(Timing, WithoutFadeInOneBlendAndOneWaitOfS) {
    TSlideShowProperties p = Props();
    p.FadeIn = false;
    p.FadeOut = false;
    p.Seconds = 3;
    AlbumRun run(p, 1);
    const Clock::Tick t0 = run.R->TheClock->Now();
    run.R->Thread->ShowNext();
    EXPECT_EQ(run.Log->TimesWithin(run.R->Thread->FPictureRect), std::vector<Clock::Tick>{t0});
    EXPECT_EQ(run.R->TheClock->Now(), t0 + 3000 + 3000);
}

TEST(Timing, ClearEveryThirdWithFadeOutEightBlends142msApart) {
    TSlideShowProperties p = Props();
    p.Clear = 3;
    AlbumRun run(p, 4);
    for (int i = 0; i < 2; ++i)
        run.R->Thread->ShowNext();
    run.Log->Clear();
    const Clock::Tick t0 = run.R->TheClock->Now();
    run.R->Thread->ShowNext();
    const Clock::Tick fadeOutStart = t0 + 16 * 66 + 1000;
    std::vector<Clock::Tick> full;
    for (const auto& e : run.Log->Entries()) {
        if (e.Rect.Width() == 1024 && (full.empty() || full.back() != e.Time))
            full.push_back(e.Time);
    }
    ASSERT_EQ(full.size(), 8u);
    for (size_t i = 0; i < 8; ++i)
        EXPECT_EQ(full[i], fadeOutStart + 142 * Clock::Tick(i));
    EXPECT_EQ(run.R->TheClock->Now(), fadeOutStart + 8 * 142);
    EXPECT_EQ(run.R->Thread->FShownSinceClear, 0);
    for (int32_t y = 0; y < 768; y += 3) {
        for (int32_t x = 0; x < 1024; x += 3) {
            ASSERT_TRUE(NearBackground(At(*run.R->TheSurface, x, y))) << x << "," << y;
        }
    }
}

TEST(Timing, ClearEveryThirdWithoutFadeOutCopiesAndWaits) {
    TSlideShowProperties p = Props();
    p.Clear = 3;
    p.FadeOut = false;
    AlbumRun run(p, 4);
    Clock::Tick start = run.R->TheClock->Now();
    for (int i = 0; i < 2; ++i)
        run.R->Thread->ShowNext();
    // No dimming and no clearing for the first two.
    EXPECT_EQ(run.R->TheClock->Now() - start, 2 * (16 * 66 + 1000));
    start = run.R->TheClock->Now();
    run.R->Thread->ShowNext();
    EXPECT_EQ(run.R->TheClock->Now() - start, 16 * 66 + 1000 + 1000);
    for (int32_t y = 0; y < 768; y += 31) {
        for (int32_t x = 0; x < 1024; x += 31) {
            ASSERT_EQ(At(*run.R->TheSurface, x, y), kBackground); // copied back exactly
        }
    }
}

TEST(Timing, LongIntervalsFollowSeconds) {
    TSlideShowProperties p = Props();
    p.Seconds = 300;
    AlbumRun run(p, 1);
    const Clock::Tick t0 = run.R->TheClock->Now();
    run.R->Thread->ShowNext();
    const auto times = run.Log->TimesWithin(run.R->Thread->FPictureRect);
    ASSERT_EQ(times.size(), 16u);
    EXPECT_EQ(times[1] - times[0], 20000);
    EXPECT_EQ(run.R->TheClock->Now(), t0 + 16 * 20000 + 300000);
}

TEST(Timing, DelayCountsFromTheLastReferenceInstant) {
    Rig rig(64, 48, Props());
    rig.Prepare();
    TSlideShowThread& t = *rig.Thread;
    const Clock::Tick t0 = rig.TheClock->Now();
    t.FLastTick = t0;
    rig.TheClock->Advance(40); // loading and drawing took 40 ms
    t.Delay(66);
    EXPECT_EQ(rig.TheClock->Now(), t0 + 66);
    EXPECT_EQ(t.FLastTick, t0 + 66);
    rig.TheClock->Advance(500); // longer than the next interval: no wait at all
    t.Delay(66);
    EXPECT_EQ(rig.TheClock->Now(), t0 + 566);
    EXPECT_EQ(t.FLastTick, t0 + 566);
}

TEST(Fades, DimScreenMovesAQuarterTowardTheBackground) {
    Rig rig(64, 48, Props()); // background grey 68
    rig.Prepare();
    rig.TheSurface->Brush.Color = clWhite;
    rig.TheSurface->FillRect(Rect(0, 0, 64, 48));
    rig.Thread->DimScreen();
    EXPECT_EQ(At(*rig.TheSurface, 0, 0), Grey(208));
    EXPECT_EQ(At(*rig.TheSurface, 63, 47), Grey(208));
    rig.Thread->DimScreen();
    EXPECT_EQ(At(*rig.TheSurface, 10, 10), Grey(Mix(68, 208, 64)));
}

TEST(Fades, FadeOutOfACellEndsOnTheBackgroundAndLeavesTheRestAlone) {
    TSlideShowProperties p = Props();
    p.Mode = "album";
    Rig rig(1024, 768, p);
    rig.Prepare();
    rig.TheSurface->Brush.Color = clWhite;
    rig.TheSurface->FillRect(Rect(0, 0, 1024, 768));
    const TRect cell = rig.Thread->FCells[5];
    rig.Thread->FadeOutRect(cell, 8);
    EXPECT_EQ(At(*rig.TheSurface, cell.Left, cell.Top), Grey(68)); // 255 leaves 1/256 of white
    EXPECT_EQ(At(*rig.TheSurface, cell.Right - 1, cell.Bottom - 1), Grey(68));
    EXPECT_EQ(At(*rig.TheSurface, cell.Left - 1, cell.Top), 0xFFFFFFu);
    EXPECT_EQ(At(*rig.TheSurface, cell.Right, cell.Bottom), 0xFFFFFFu);
}

TEST(Failures, ABrokenFileIsSkippedWithoutAnyWait) {
    TempDir dir;
    WriteFile(dir / "a-broken.jpg", "this is no JPEG");
    WriteFile(dir / "b-broken.bmp", "BMnothing");
    WriteBmp(dir / "c-good.bmp", 20, 20, 0xFFFFFFu);
    RegWriteString("Software\\Lumadeck", "LastPicture", "");
    TSlideShowProperties p = Props();
    p.Folder = dir.Path();
    p.RandomOrder = false;
    Rig rig(320, 240, p);
    rig.Prepare();
    rig.Thread->FindPictures(p.Folder);
    rig.Thread->OrderPictures();
    ChangeLog log(*rig.TheSurface, *rig.TheClock);
    const Clock::Tick t0 = rig.TheClock->Now();
    EXPECT_FALSE(rig.Thread->ShowPicture(dir / "a-broken.jpg"));
    EXPECT_FALSE(rig.Thread->ShowPicture(dir / "b-broken.bmp"));
    EXPECT_EQ(rig.TheClock->Now(), t0);
    EXPECT_TRUE(log.Entries().empty());
    EXPECT_EQ(rig.Thread->FShownThisPass, 0);
    EXPECT_EQ(RegReadString("Software\\Lumadeck", "LastPicture", "?"), "");
    // Through the loop: two skipped, then the good one fades in starting at t0.
    rig.Thread->ShowNext();
    rig.Thread->ShowNext();
    EXPECT_EQ(rig.Thread->FPictureIndex, 2);
    rig.Thread->ShowNext();
    EXPECT_EQ(rig.Thread->FPictureIndex, 0);
    ASSERT_FALSE(log.Entries().empty());
    EXPECT_EQ(log.Entries().front().Time, t0);
    EXPECT_EQ(RegReadString("Software\\Lumadeck", "LastPicture", ""), dir / "c-good.bmp");
}

// A list whose files all fail goes round without a picture; each pass is followed by one
// display interval, counted from the end of the pass, so the worker does not spin.
TEST(Failures, IfEveryFileFailsEachPassIsFollowedByOneDisplayInterval) {
    TempDir dir;
    WriteFile(dir / "a.jpg", "x");
    WriteFile(dir / "b.gif", "y");
    TSlideShowProperties p = Props();
    p.Folder = dir.Path();
    p.Seconds = 3;
    Rig rig(64, 48, p);
    rig.Prepare();
    rig.Thread->FindPictures(p.Folder);
    rig.Thread->OrderPictures();
    const Clock::Tick t0 = rig.TheClock->Now();
    rig.TheClock->Advance(5000); // the pass itself took longer than the interval
    rig.Thread->ShowNext();
    EXPECT_EQ(rig.TheClock->Now(), t0 + 5000); // the first failure of a pass does not wait
    rig.Thread->ShowNext();
    EXPECT_EQ(rig.TheClock->Now(), t0 + 8000); // the pass is over: one full interval
    for (int i = 0; i < 5; ++i)
        rig.Thread->ShowNext();
    EXPECT_EQ(rig.Thread->FPictureIndex, 1);
    EXPECT_EQ(rig.TheClock->Now(), t0 + 8000 + 2 * 3000);
    EXPECT_EQ(rig.TheClock->SleepCount(), 3);
}

// A good picture in the list keeps the pass from counting as a failed one.
TEST(Failures, ASinglePictureShownKeepsTheFailuresWithoutExtraWait) {
    TempDir dir;
    WriteFile(dir / "a.jpg", "x");
    WriteBmp(dir / "b.bmp", 20, 20, 0xFFFFFFu);
    WriteFile(dir / "c.gif", "y");
    TSlideShowProperties p = Props();
    p.Folder = dir.Path();
    p.RandomOrder = false;
    p.FadeIn = false;
    p.FadeOut = false;
    Rig rig(64, 48, p);
    rig.Prepare();
    rig.Thread->FindPictures(p.Folder);
    rig.Thread->OrderPictures();
    rig.Thread->FPictureIndex = 0;
    const Clock::Tick t0 = rig.TheClock->Now();
    for (int i = 0; i < 9; ++i)
        rig.Thread->ShowNext();
    // Three passes, each with the good picture's own two waits of S and nothing else.
    EXPECT_EQ(rig.TheClock->Now(), t0 + 3 * 2 * 1000);
}

// The whole worker on its own thread with a folder of broken files: the number of load
// attempts follows the virtual time (one pass per display interval), not the speed of the
// machine.
TEST(Failures, AFolderOfBrokenFilesIsTriedOncePerInterval) {
    TempDir dir;
    for (int i = 0; i < 4; ++i)
        WriteFile(dir / Numbered("broken", i, ".jpg"), "no picture");
    TSlideShowProperties p = Props();
    p.Folder = dir.Path();
    p.Seconds = 2;
    Rig rig(64, 48, p);
    std::mutex m;
    std::condition_variable reached;
    int attempts = 0;
    Clock::Tick timeAtFortieth = -1;
    rig.Thread->OnShowEvent = [&](TShowEvent e) {
        if (e != TShowEvent::PictureStart) return;
        std::lock_guard lock(m);
        if (++attempts == 40) {
            timeAtFortieth = rig.TheClock->Now();
            rig.Stop->Request();
            reached.notify_all();
        }
    };
    const Clock::Tick t0 = rig.TheClock->Now();
    std::thread worker([&] { rig.Thread->Execute(); });
    {
        std::unique_lock lock(m);
        // A hang guard only; the run itself takes no real time.
        EXPECT_TRUE(
            reached.wait_for(lock, std::chrono::seconds(30), [&] { return attempts >= 40; }));
    }
    rig.Stop->Request();
    worker.join();
    // Ten passes of four files: nine intervals of 2 s lie between them.
    EXPECT_EQ(attempts, 40);
    EXPECT_EQ(timeAtFortieth, t0 + 9 * 2000);
}

TEST(Failures, AStopBeforeOrAfterLoadingDrawsNothing) {
    TempDir dir;
    WriteBmp(dir / "p.bmp", 20, 20, 0xFFFFFFu);
    Rig rig(64, 48, Props());
    rig.Prepare();
    ChangeLog log(*rig.TheSurface, *rig.TheClock);
    rig.Stop->Request();
    EXPECT_TRUE(rig.Thread->ShowPicture(dir / "p.bmp"));
    EXPECT_TRUE(log.Entries().empty());
    EXPECT_EQ(rig.Thread->FShownSinceClear, 0);
}

// The settings file of POSIX systems made unwritable in two ways.
#ifndef _WIN32
// A store that cannot be written costs the resume point, not the picture: it is shown and
// counted, and the next picture tries the write again.
TEST(Failures, LastPictureThatCannotBeStoredStillShowsThePicture) {
    TempDir dir;
    WriteBmp(dir / "p.bmp", 20, 20, 0xFFFFFFu);
    WriteBmp(dir / "q.bmp", 20, 20, 0xFFFFFFu);
    TSlideShowProperties p = Props();
    p.Mode = "album";
    Rig rig(320, 240, p);
    rig.Prepare();
    ChangeLog log(*rig.TheSurface, *rig.TheClock);
    const std::string saved = std::getenv("XDG_CONFIG_HOME");
    RegWriteString("Software\\Lumadeck", "LastPicture", "before");
    setenv("XDG_CONFIG_HOME", "/dev/null/cannot-be-a-folder", 1);
    const bool shown = rig.Thread->ShowPicture(dir / "p.bmp");
    setenv("XDG_CONFIG_HOME", saved.c_str(), 1);
    EXPECT_TRUE(shown);
    EXPECT_FALSE(log.Entries().empty());
    EXPECT_EQ(rig.Thread->FShownSinceClear, 1);
    EXPECT_EQ(rig.Thread->FShownThisPass, 1);
    EXPECT_EQ(RegReadString("Software\\Lumadeck", "LastPicture", ""), "before");
    // The store can be written again: the next picture is its resume point.
    EXPECT_TRUE(rig.Thread->ShowPicture(dir / "q.bmp"));
    EXPECT_EQ(RegReadString("Software\\Lumadeck", "LastPicture", ""), dir / "q.bmp");
}

// A settings folder that belongs to root (as after a "sudo lumadeck" once) and a user who
// cannot write there: every picture is shown, and the stored resume point stays as it was.
TEST(Failures, ASettingsFolderTheUserCannotWriteStillShowsEveryPicture) {
    TempDir dir;
    ASSERT_EQ(chmod(dir.Path().c_str(), 0755), 0);
    MakeFolders(dir / "pictures");
    MakeFolders(dir / "config/lumadeck");
    for (const char* sub : {"pictures", "config", "config/lumadeck"})
        ASSERT_EQ(chmod((dir / sub).c_str(), 0755), 0);
    WriteBmp(dir / "pictures/a.bmp", 20, 20, 0xFF0000u);
    WriteBmp(dir / "pictures/b.bmp", 20, 20, 0x00FF00u);
    const std::string hive = "REGEDIT4\n\n[HKEY_CURRENT_USER\\Software\\Lumadeck]\n"
                             "\"LastPicture\"=\"before\"\n";
    WriteFile(dir / "config/lumadeck/user.reg", hive);
    ASSERT_EQ(chmod((dir / "config/lumadeck/user.reg").c_str(), 0644), 0);

    auto [status, out] = test::RunAsOrdinaryUser([&] {
        setenv("XDG_CONFIG_HOME", (dir / "config").c_str(), 1);
        TSlideShowProperties p = Props();
        p.Folder = dir / "pictures";
        p.RandomOrder = false;
        p.FadeOut = false;
        Rig rig(320, 240, p);
        rig.Prepare();
        rig.Thread->FindPictures(p.Folder);
        rig.Thread->OrderPictures();
        const Clock::Tick t0 = rig.TheClock->Now();
        for (int i = 0; i < 4; ++i)
            rig.Thread->ShowNext();
        // Pictures shown, each with its fade-in (16 waits of 66 ms) and its interval.
        return std::to_string(rig.Thread->FShownSinceClear) + " " +
               std::to_string(rig.TheClock->Now() - t0) + " " +
               RegReadString("Software\\Lumadeck", "LastPicture", "?");
    });
    if (status == test::CannotDropRoot) GTEST_SKIP() << "cannot switch to an ordinary user here";
    EXPECT_EQ(status, 0);
    EXPECT_EQ(out, "4 " + std::to_string(4 * (16 * 66 + 1000)) + " before");
    std::ifstream stored(dir / "config/lumadeck/user.reg", std::ios::binary);
    EXPECT_EQ(std::string(std::istreambuf_iterator<char>(stored), {}), hive);
}
#endif

TEST(ShowPicture, LastPictureIsStoredBeforeTheFadeIn) {
    TempDir dir;
    WriteBmp(dir / "p.bmp", 20, 20, 0xFFFFFFu);
    RegWriteString("Software\\Lumadeck", "LastPicture", "");
    Rig rig(64, 48, Props());
    rig.Prepare();
    std::string storedAtFirstBlend = "?";
    rig.TheSurface->SetChangeListener([&](const TRect&) {
        if (storedAtFirstBlend == "?") {
            storedAtFirstBlend = RegReadString("Software\\Lumadeck", "LastPicture", "");
        }
    });
    ASSERT_TRUE(rig.Thread->ShowPicture(dir / "p.bmp"));
    EXPECT_EQ(storedAtFirstBlend, dir / "p.bmp");
}

TEST(ShowPicture, TinyAlbumCellsOfAPreviewDrawWithoutTrouble) {
    TempDir dir;
    WriteBmp(dir / "p.bmp", 640, 480, 0x808080u);
    TSlideShowProperties p = Props();
    p.Mode = "album";
    p.Rows = 10;
    p.Columns = 10;
    p.FrameWidth = 100;
    p.Shadow = 50;
    for (const auto& size : {std::pair{152, 112}, std::pair{40, 30}}) {
        Rig rig(size.first, size.second, p);
        rig.Prepare();
        for (int i = 0; i < 3; ++i)
            EXPECT_TRUE(rig.Thread->ShowPicture(dir / "p.bmp"));
    }
}

} // namespace
} // namespace lumadeck
