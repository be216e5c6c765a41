#include "raster/GfxUtils.h"

#include <gtest/gtest.h>
#include <ostream>
#include <random>

namespace lumadeck {

// Readable failure messages for rectangles.
static std::ostream& operator<<(std::ostream& os, const TRect& r) {
    return os << "(" << r.Left << ", " << r.Top << ", " << r.Right << ", " << r.Bottom << ")";
}

namespace {

TEST(ScaleToFit, Table) {
    struct Case {
        uint16_t w, h, maxW, maxH;
        TRect expected;
    };
    const Case cases[] = {
        {800, 600, 400, 400, {0, 0, 400, 300}},
        {600, 800, 400, 400, {0, 0, 300, 400}},
        {100, 50, 400, 400, {0, 0, 400, 200}}, // small pictures are enlarged
        {3, 2, 100, 100, {0, 0, 99, 66}},      // step 1 truncation carries into step 4
        {2, 3, 100, 100, {0, 0, 66, 99}},
        {0, 50, 400, 400, {0, 0, 0, 0}},
        {50, 0, 400, 400, {0, 0, 0, 0}},
        {6603, 100, 1000, 1000, {0, 0, 990, 15}},  // very wide keeps its aspect ratio
        {1606, 1206, 500, 500, {0, 0, 499, 375}},  // a framed 1600 x 1200 picture, Size 500
        {106, 86, 500, 500, {0, 0, 499, 405}},     // a framed 100 x 80 picture, Size 500
        {1032, 606, 1019, 763, {0, 0, 1018, 598}}, // too wide for a 1024 x 768 screen
        {400, 400, 400, 400, {0, 0, 400, 400}},
        {1, 1, 65535, 65535, {0, 0, 65535, 65535}},
        {65535, 1, 65535, 65535, {0, 0, 65535, 1}},
        {1, 65535, 65535, 65535, {0, 0, 1, 65535}},
        {65535, 65535, 1, 1, {0, 0, 1, 1}},
        {65535, 1, 1, 65535, {0, 0, 0, 0}}, // too thin to keep a pixel
        {100, 100, 0, 0, {0, 0, 0, 0}},
        {100, 50, 0, 400, {0, 0, 0, 0}},
    };
    for (const Case& c : cases)
        EXPECT_EQ(ScaleToFit(c.w, c.h, c.maxW, c.maxH), c.expected)
            << "ScaleToFit(" << c.w << ", " << c.h << ", " << c.maxW << ", " << c.maxH << ")";
}

TEST(PlaceInRect, Table) {
    struct Case {
        uint16_t w, h;
        TRect r;
        TRect expected;
    };
    const Case cases[] = {
        {200, 100, {10, 20, 410, 320}, {110, 120, 310, 220}}, // fits: centred unscaled
        {800, 600, {0, 0, 400, 400}, {0, 50, 400, 350}},      // shrunk and centred
        {3, 3, {0, 0, 10, 10}, {3, 3, 6, 6}},                 // odd margins lose the half pixel
        {400, 400, {5, 5, 405, 405}, {5, 5, 405, 405}},       // exactly the cell
        {401, 100, {5, 5, 405, 405}, {7, 155, 403, 254}},     // one pixel too wide: shrunk
        {0, 100, {0, 0, 50, 50}, {0, 0, 0, 0}},               // nothing to fit, too high
        {0, 10, {0, 0, 50, 50}, {25, 20, 25, 30}},            // fits with no width
        {806, 606, {5, 5, 254, 254}, {5, 36, 253, 223}},      // album cell of 249 x 249
        {100, 50, {-60, -30, 40, 70}, {-60, -5, 40, 45}},     // negative coordinates
        {100, 100, {0, 0, 0, 50}, {0, 25, 0, 25}},            // empty box
    };
    for (const Case& c : cases) {
        EXPECT_EQ(PlaceInRect(c.w, c.h, c.r), c.expected)
            << "PlaceInRect(" << c.w << ", " << c.h << ", " << testing::PrintToString(c.r) << ")";
        // CenterInBox is the same before the move into r's coordinates.
        EXPECT_EQ(CenterInBox(c.w, c.h, c.r), MoveRect(c.expected, -c.r.Left, -c.r.Top));
    }
}

TEST(CenterInBox, BoxSizeIsTakenAsSixteenBits) {
    // A cell whose width went negative was stored as a 16-bit size: 65531 wide.
    EXPECT_EQ(CenterInBox(1, 1, TRect{100, 0, 95, 3}), (TRect{32765, 1, 32766, 2}));
    // 65536 + 10 wide is 10 wide.
    EXPECT_EQ(CenterInBox(4, 4, TRect{0, 0, 65546, 10}), (TRect{3, 3, 7, 7}));
}

TEST(MoveRect, Table) {
    struct Case {
        TRect r;
        int32_t dx, dy;
        TRect expected;
    };
    const Case cases[] = {
        {{0, 0, 5, 5}, -2, 3, {-2, 3, 3, 8}},
        {{10, 20, 30, 40}, 0, 0, {10, 20, 30, 40}},
        {{-5, -5, 5, 5}, 5, -5, {0, -10, 10, 0}},
        {{0, 0, 10, 10}, INT32_MAX - 5, 0, {INT32_MAX - 5, 0, INT32_MIN + 4, 10}}, // wraps
    };
    for (const Case& c : cases)
        EXPECT_EQ(MoveRect(c.r, c.dx, c.dy), c.expected);
}

// The fit rule in 64-bit arithmetic: equal results show that no 32-bit step overflows.
TRect WideFit(uint64_t w, uint64_t h, uint64_t bw, uint64_t bh) {
    uint64_t fh = bw * h / w, fw = bh * w / h;
    if (fh > bh) fh = fw * h / w;
    if (fw > bw) fw = fh * w / h;
    return {0, 0, static_cast<int32_t>(fw), static_cast<int32_t>(fh)};
}

TEST(ScaleToFit, StaysInTheBoxAndKeepsTheAspectRatio) {
    std::mt19937 rng(1215);
    auto size = [&rng] {
        // Mix of extremes and ordinary sizes.
        switch (rng() % 4) {
        case 0:
            return static_cast<uint16_t>(1 + rng() % 8);
        case 1:
            return static_cast<uint16_t>(65535 - rng() % 8);
        default:
            return static_cast<uint16_t>(1 + rng() % 65535);
        }
    };
    for (int i = 0; i < 200000; ++i) {
        const uint16_t w = size(), h = size(), bw = size(), bh = size();
        const TRect r = ScaleToFit(w, h, bw, bh);
        ASSERT_EQ(r, WideFit(w, h, bw, bh)) << w << "x" << h << " in " << bw << "x" << bh;
        ASSERT_LE(r.Right, bw);
        ASSERT_LE(r.Bottom, bh);
        // Width over height stays w over h, up to the truncations.
        const int64_t skew = int64_t{r.Right} * h - int64_t{r.Bottom} * w;
        ASSERT_LT(skew < 0 ? -skew : skew, int64_t{w} + h)
            << w << "x" << h << " in " << bw << "x" << bh << " gave " << r;
    }
}

} // namespace
} // namespace lumadeck
