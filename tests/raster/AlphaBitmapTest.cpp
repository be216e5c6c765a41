// talphabitmap: mask building and blending.
#include "raster/AlphaBitmap.h"

#include "platform/Surface.h"

#include <cstdint>
#include <gtest/gtest.h>
#include <random>
#include <vector>

namespace lumadeck {
namespace {

constexpr uint32_t Key = 0xFF00FF;

uint32_t Rgb(int r, int g, int b) {
    return static_cast<uint32_t>(r) << 16 | static_cast<uint32_t>(g) << 8 |
           static_cast<uint32_t>(b);
}

uint32_t Grey(int v) {
    return Rgb(v, v, v);
}

// A platform bitmap holding the given pixels (0x00RRGGBB), rows top-down.
std::unique_ptr<TBitmap> Picture(int32_t w, int32_t h, const std::vector<uint32_t>& pixels) {
    auto b = std::make_unique<TBitmap>(w, h);
    for (int32_t y = 0; y < h; ++y)
        for (int32_t x = 0; x < w; ++x)
            b->ScanLine(y)[x] = pixels[static_cast<size_t>(y) * w + x];
    return b;
}

void FillSurface(Surface& s, uint32_t pixel) {
    s.Brush.Color = PixelToColor(pixel);
    s.FillRect(Rect(0, 0, s.Width(), s.Height()));
}

TEST(BuildMask, ToleranceDecidesByChannelDistance) {
    struct Case {
        uint32_t Pixel;
        int32_t Tolerance;
        uint8_t Weight;
    };
    const Case cases[] = {
        {Rgb(255, 0, 255), 64, 0},      {Rgb(200, 50, 200), 64, 0}, // distance 160
        {Rgb(255, 16, 240), 64, 0},                                 // distance 31
        {Rgb(255, 0, 0), 64, 255},                                  // distance 255
        {Rgb(0, 0, 0), 64, 255},                                    // distance 510
        {Rgb(255, 0, 255), 0, 0},       {Rgb(255, 1, 255), 0, 255}, // exact match only
        {Rgb(63, 0, 255), 64, 0},       {Rgb(62, 0, 255), 64, 255}, // distance 192 and 193
        {Rgb(255, 0, 255), -1, 255},                                // below 0: nothing is near
        {Rgb(0, 255, 0), 255, 0},                                   // 255: everything is near
        {Rgb(0, 255, 0), INT32_MAX, 0},                             // 3 * tolerance is not cut
    };
    for (const Case& c : cases) {
        // One pixel: its wrapped neighbours are itself, so it is never an edge pixel.
        auto src = Picture(1, 1, {c.Pixel});
        talphabitmap a(*src, Key, c.Tolerance);
        EXPECT_EQ(a.Mask().GetPixel(0, 0) & 0xFF, c.Weight)
            << std::hex << c.Pixel << " tolerance " << std::dec << c.Tolerance;
    }
    // A key colour with high bits set matches nothing when the tolerance is 0.
    auto src = Picture(1, 1, {Key});
    talphabitmap a(*src, 0xFF000000u | Key, 0);
    EXPECT_EQ(a.Mask().GetPixel(0, 0), 0xFFFFFFu);
}

TEST(BuildMask, EdgesAreMarkedOverWrappedNeighbours) {
    struct Case {
        int32_t W, H;
        std::vector<uint32_t> Pixels; // K: key colour
        std::vector<int> Weights;
    };
    const uint32_t K = Key, P = Grey(100);
    const Case cases[] = {
        // The last pixel's right neighbour wraps to the transparent first one.
        {5, 1, {K, P, P, P, P}, {0, 136, 255, 255, 136}},
        // No transparent pixel: no edges, not even along the border.
        {3, 2, {P, P, P, P, P, P}, {255, 255, 255, 255, 255, 255}},
        // The upper neighbour of row 0 is row 1.
        {1, 3, {P, K, P}, {136, 0, 136}},
        // A transparent centre marks its four neighbours, not the corners.
        {3, 3, {P, P, P, P, K, P, P, P, P}, {255, 136, 255, 136, 0, 136, 255, 136, 255}},
        // Everything transparent.
        {2, 2, {K, K, K, K}, {0, 0, 0, 0}},
    };
    for (const Case& c : cases) {
        auto src = Picture(c.W, c.H, c.Pixels);
        talphabitmap a(*src, Key, 64);
        const TQBitmap& m = a.Mask();
        ASSERT_EQ(m.Width(), c.W);
        ASSERT_EQ(m.Height(), c.H);
        EXPECT_FALSE(m.Modified());
        for (int32_t y = 0; y < c.H; ++y)
            for (int32_t x = 0; x < c.W; ++x) {
                const uint32_t want = Grey(c.Weights[static_cast<size_t>(y) * c.W + x]);
                EXPECT_EQ(m.GetPixel(x, y), want) << c.W << "x" << c.H << " at " << x << "," << y;
            }
    }
}

TEST(BuildMask, WithoutEdgeSmoothingEdgesStayOpaque) {
    auto src = Picture(5, 1, {Key, Grey(100), Grey(100), Grey(100), Grey(100)});
    talphabitmap a;
    a.LoadFromBitmap(*src);
    a.KeyColor = Key;
    a.Tolerance = 64;
    a.EdgeSmoothing = false;
    a.BuildMask();
    const int want[] = {0, 255, 255, 255, 255};
    for (int32_t x = 0; x < 5; ++x)
        EXPECT_EQ(a.Mask().GetPixel(x, 0), Grey(want[x])) << x;
}

TEST(BuildMask, ReachesTheMasksPlatformBitmap) {
    auto src = Picture(3, 1, {Key, Grey(9), Grey(9)});
    talphabitmap a(*src, Key, 64);
    TBitmap& mb = a.Mask().Bitmap();
    EXPECT_EQ(mb.Canvas().PixelAt(0, 0), 0u);
    EXPECT_EQ(mb.Canvas().PixelAt(1, 0), Grey(136));
    EXPECT_EQ(mb.Canvas().PixelAt(2, 0), Grey(136));
}

struct BlendCase {
    const char* Name;
    uint32_t Picture;
    uint32_t Background;
    int32_t Alpha;
    bool EdgePixel; // the picture pixel sits next to a transparent one
    uint32_t Want;
};

TEST(DrawBlended, SinglePixelResults) {
    const BlendCase cases[] = {
        {"white over black, 255", 0xFFFFFF, 0, 255, false, Grey(254)},
        {"white over black, 128", 0xFFFFFF, 0, 128, false, Grey(127)},
        {"edge pixel, 255", 0xFFFFFF, 0, 255, true, Grey(135)},
        {"black over white, 255", 0, 0xFFFFFF, 255, false, 0},
        {"alpha 0", 0xFFFFFF, 0x123456, 0, false, 0x123456},
        {"channels apart", Rgb(200, 100, 0), Rgb(0, 50, 255), 255, false, Rgb(199, 99, 0)},
    };
    for (const BlendCase& c : cases) {
        // Picture: the pixel, plus a transparent key pixel to its left when it is an edge pixel.
        auto src = c.EdgePixel ? Picture(2, 1, {Key, c.Picture}) : Picture(1, 1, {c.Picture});
        talphabitmap a(*src, Key, 64);
        Surface s(4, 3);
        FillSurface(s, c.Background);
        const int32_t x = c.EdgePixel ? 1 : 2;
        a.DrawBlended(s, x, 1, c.Alpha);
        EXPECT_EQ(s.PixelAt(2, 1), c.Want) << c.Name;
        EXPECT_EQ(s.PixelAt(1, 1), c.Background) << c.Name; // transparent or outside
        EXPECT_EQ(s.PixelAt(3, 1), c.Background) << c.Name;
    }
}

TEST(DrawBlended, WeightZeroLeavesTheBackgroundAtEveryAlpha) {
    auto src = Picture(3, 1, {Key, Key, Key});
    talphabitmap a(*src, Key, 64);
    Surface s(3, 1);
    FillSurface(s, 0x345678);
    for (int32_t alpha : {0, 1, 128, 255}) {
        a.DrawBlended(s, 0, 0, alpha);
        for (int32_t x = 0; x < 3; ++x)
            EXPECT_EQ(s.PixelAt(x, 0), 0x345678u) << alpha;
    }
}

TEST(DrawBlended, StepsCompound) {
    talphabitmap a(2, 2); // white picture, fully opaque mask
    Surface s(2, 2);
    a.DrawBlended(s, 0, 0, 128);
    EXPECT_EQ(s.PixelAt(1, 1), Grey(127));
    a.DrawBlended(s, 0, 0, 128);
    EXPECT_EQ(s.PixelAt(1, 1), Grey(191));
}

TEST(DrawBlended, DimsTowardASavedBackground) {
    // The dimming of the stack: a sized alpha bitmap, the saved background assigned through
    // Bitmap, one blend at 64 over the screen.
    talphabitmap a(3, 2);
    TBitmap background(3, 2);
    background.Canvas().Brush.Color = Grey(68);
    background.Canvas().FillRect(Rect(0, 0, 3, 2));
    a.Bitmap().Assign(background);
    EXPECT_EQ(a.GetPixel(2, 1), Grey(68));
    Surface s(3, 2);
    FillSurface(s, 0xFFFFFF);
    a.DrawBlended(s, 0, 0, 64);
    EXPECT_EQ(s.PixelAt(0, 0), Grey(208));
    EXPECT_EQ(s.PixelAt(2, 1), Grey(208));
}

TEST(DrawBlended, AreaPartlyOutsideTheCanvasIsClipped) {
    talphabitmap a(4, 4);
    Surface s(6, 6);
    std::vector<TRect> reported;
    s.SetChangeListener([&](const TRect& r) { reported.push_back(r); });
    a.DrawBlended(s, -2, 4, 255);
    EXPECT_EQ(s.PixelAt(0, 4), Grey(254));
    EXPECT_EQ(s.PixelAt(1, 5), Grey(254));
    EXPECT_EQ(s.PixelAt(2, 4), 0u);
    EXPECT_EQ(s.PixelAt(0, 3), 0u);
    ASSERT_FALSE(reported.empty());
    EXPECT_EQ(reported.back(), Rect(0, 4, 2, 6));

    talphabitmap empty;
    empty.DrawBlended(s, 0, 0, 255); // nothing to draw
    EXPECT_EQ(s.PixelAt(3, 3), 0u);
}

TEST(DrawBlended, WorkFollowsThePictureSize) {
    talphabitmap a(2, 2);
    Surface s(8, 8);
    a.DrawBlended(s, 0, 0, 255);
    EXPECT_EQ(a.Work().Width(), 2);
    TBitmap bigger(5, 3);
    bigger.Canvas().Brush.Color = clBlack;
    bigger.Canvas().FillRect(Rect(0, 0, 5, 3));
    a.Bitmap().Assign(bigger);
    a.Mask().SetWidth(5); // callers keep the mask in step with the picture
    a.Mask().SetHeight(3);
    FillSurface(s, 0xFFFFFF);
    a.DrawBlended(s, 1, 1, 255);
    EXPECT_EQ(a.Work().Width(), 5);
    EXPECT_EQ(a.Work().Height(), 3);
    EXPECT_EQ(s.PixelAt(5, 3), Grey(0));
    EXPECT_EQ(s.PixelAt(6, 3), Grey(255));
    // The result stays in Work as well.
    EXPECT_EQ(a.Work().GetPixel(4, 2), 0u);
}

TEST(DrawBlended, MatchesTheReferenceOnARandomPicture) {
    std::mt19937 rng(7);
    const int32_t w = 77, h = 23;
    std::vector<uint32_t> pixels(static_cast<size_t>(w) * h);
    for (auto& p : pixels)
        p = (rng() & 3) == 0 ? Key : (rng() & 0xFFFFFF);
    auto src = Picture(w, h, pixels);
    talphabitmap a(*src, Key, 64);
    Surface s(w + 10, h + 10);
    for (int32_t y = 0; y < s.Height(); ++y)
        for (int32_t x = 0; x < s.Width(); ++x)
            s.SetPixelAt(x, y, rng() & 0xFFFFFF);
    std::vector<uint32_t> before(static_cast<size_t>(s.Width()) * s.Height());
    s.CopyOut(Rect(0, 0, s.Width(), s.Height()), before.data(), s.Width());
    a.DrawBlended(s, 3, 4, 77);
    for (int32_t y = 0; y < h; ++y)
        for (int32_t x = 0; x < w; ++x) {
            const uint32_t p = a.GetPixel(x, y);
            const uint32_t b = before[static_cast<size_t>(y + 4) * s.Width() + x + 3] & 0xFFFFFF;
            const int32_t m = static_cast<int32_t>(a.Mask().GetPixel(x, y) & 0xFF);
            const int32_t al = m * 77 / 255;
            uint32_t want = 0;
            for (int shift = 0; shift < 24; shift += 8) {
                const int32_t sc = (p >> shift) & 0xFF, bc = (b >> shift) & 0xFF;
                want |= static_cast<uint32_t>((sc * al + bc * (256 - al)) >> 8) << shift;
            }
            ASSERT_EQ(s.PixelAt(x + 3, y + 4), want) << x << "," << y;
        }
    EXPECT_EQ(s.PixelAt(0, 0), before[0] & 0xFFFFFF);
}

} // namespace
} // namespace lumadeck
