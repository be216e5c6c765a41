// The fades' pixel work against the alpha blending bitmap it stands for: the same mask and
// the same blended pixels, bit for bit.
#include "slideshow/Blend.h"

#include "platform/Surface.h"
#include "raster/AlphaBitmap.h"

#include <gtest/gtest.h>
#include <random>

namespace lumadeck {
namespace {

// Pixels near the key colour, exactly on it, and anything else, in random places.
void FillRandom(TBitmap& b, std::mt19937& rng) {
    for (int32_t y = 0; y < b.Height(); ++y) {
        for (int32_t x = 0; x < b.Width(); ++x) {
            uint32_t p = rng();
            // One pixel in four is the key itself, one in four lies close to it, and the other
            // half keeps the full random value.
            switch (rng() % 4) {
            case 0:
                p = 0xFF00FF;
                break;
            case 1: // within a few steps of the key: either side of the tolerance
                // Red and blue land in 166..255 and green in 0..89, so with the tests' tolerance
                // of 64 a pixel can fall on either side.
                p = (0xFF - rng() % 90) << 16 | (rng() % 90) << 8 | (0xFF - rng() % 90);
                break;
            default:
                break;
            }
            // A key pixel may thus arrive as 0xABFF00FF, and the key match has to work on the low
            // 24 bits alone.
            b.ScanLine(y)[x] = p | (rng() % 2 ? 0xAB000000u : 0u); // the top byte is noise
        }
    }
}

TEST(Blend, WeightsAreTheMaskOfTheAlphaBitmap) {
    std::mt19937 rng(7);
    // A single pixel, one row and one column are sizes where a pixel has no separate neighbours on
    // at least one axis.
    for (const auto& [w, h] : {std::pair{1, 1}, std::pair{5, 1}, std::pair{1, 7}, std::pair{2, 2},
                               std::pair{17, 3}, std::pair{33, 19}, std::pair{64, 64}}) {
        TBitmap picture(w, h);
        FillRandom(picture, rng);
        std::vector<uint8_t> weights;
        BuildKeyWeights(picture, 0xFF00FF, 64, weights);
        talphabitmap reference(picture, 0xFF00FF, 64);
        for (int32_t y = 0; y < h; ++y) {
            for (int32_t x = 0; x < w; ++x) {
                // The weights lie row after row without padding: in the 17x3 picture, pixel (2, 1)
                // is weight 19.
                ASSERT_EQ(weights[static_cast<size_t>(y * w + x)],
                          reference.Mask().GetPixel(x, y) & 0xFF)
                    << w << "x" << h << " at " << x << "," << y;
            }
        }
    }
}

TEST(Blend, FiveByOneRowWrapsAtItsEnds) {
    TBitmap picture(5, 1);
    for (int32_t x = 0; x < 5; ++x)
        picture.ScanLine(0)[x] = x == 0 ? 0xFF00FF : 0xFF0000;
    std::vector<uint8_t> weights;
    BuildKeyWeights(picture, 0xFF00FF, 64, weights);
    // Pixel 0 is the key and weighs 0. Pixel 1 beside it drops to 136, and so does pixel 4, whose
    // right neighbour wraps round to pixel 0; pixels 2 and 3 touch no key pixel and stay at 255.
    EXPECT_EQ(weights, (std::vector<uint8_t>{0, 136, 255, 255, 136}));
}

TEST(Blend, BlendedPixelsAreThoseOfDrawBlended) {
    std::mt19937 rng(11);
    for (int round = 0; round < 60; ++round) {
        const int32_t w = 1 + static_cast<int32_t>(rng() % 90);
        const int32_t h = 1 + static_cast<int32_t>(rng() % 140);
        // The cast comes before the subtraction because rng() is unsigned: 5 - 30 must give -25,
        // not a huge number. With x in -30..89 and y in -30..129, pictures hang over every edge of
        // the 100x130 screen or miss it entirely.
        const int32_t x = static_cast<int32_t>(rng() % 120) - 30;
        const int32_t y = static_cast<int32_t>(rng() % 160) - 30;
        // The two extreme levels are not left to chance: round 0 is masked at 255, round 1
        // unmasked at 0.
        const int32_t level = round == 0 ? 255 : round == 1 ? 0 : static_cast<int32_t>(rng() % 256);
        const bool masked = round % 2 == 0;

        TBitmap picture(w, h);
        FillRandom(picture, rng);
        TBitmap screenA(100, 130), screenB(100, 130);
        FillRandom(screenA, rng);
        // Both screens must start out equal, since the blend mixes in what is already there and
        // untouched pixels are compared too.
        screenB.Assign(screenA);

        std::vector<uint8_t> weights;
        if (masked) {
            BuildKeyWeights(picture, 0xFF00FF, 64, weights);
            talphabitmap reference(picture, 0xFF00FF, 64);
            reference.DrawBlended(screenA.Canvas(), x, y, level);
        } else {
            // Built from a size alone, the reference gets no key colour; its counterpart below is
            // the null weights pointer.
            talphabitmap reference(w, h);
            reference.Bitmap().Assign(picture);
            reference.DrawBlended(screenA.Canvas(), x, y, level);
        }
        BlendOnto(screenB.Canvas(), x, y, picture, 0, 0, w, h, masked ? weights.data() : nullptr,
                  level);
        // The whole screen is compared, so a write outside the picture's rectangle also fails the
        // test.
        for (int32_t py = 0; py < 130; ++py) {
            for (int32_t px = 0; px < 100; ++px) {
                ASSERT_EQ(screenA.ScanLine(py)[px] & 0xFFFFFF, screenB.ScanLine(py)[px] & 0xFFFFFF)
                    << "round " << round << " at " << px << "," << py;
            }
        }
    }
}

TEST(Blend, AnAreaOfALargerPicture) {
    // The fade-out blends the part of the background under a rectangle.
    TBitmap background(40, 30);
    // Each pixel encodes its own position, red as x * 6 (at most 234) and blue as y * 8 (at most
    // 232), so a wrong source offset changes the colour.
    for (int32_t y = 0; y < 30; ++y) {
        for (int32_t x = 0; x < 40; ++x)
            background.ScanLine(y)[x] = (x * 6) << 16 | (y * 8);
    }
    Surface screen(40, 30);
    // The 12x9 area covers columns 10..21 and rows 5..13; the checks below take its two opposite
    // corners and pixels just outside.
    BlendOnto(screen, 10, 5, background, 10, 5, 12, 9, nullptr, 255);
    EXPECT_EQ(screen.PixelAt(9, 5) & 0xFFFFFF, 0u);
    // Even level 255 scales by 255/256 here: red 60 becomes 59 and blue 40 becomes 39 over the
    // black screen.
    EXPECT_EQ(screen.PixelAt(10, 5) & 0xFFFFFF, static_cast<uint32_t>((60 * 255) >> 8) << 16 |
                                                    static_cast<uint32_t>((40 * 255) >> 8));
    EXPECT_EQ(screen.PixelAt(21, 13) & 0xFFFFFF, static_cast<uint32_t>((126 * 255) >> 8) << 16 |
                                                     static_cast<uint32_t>((104 * 255) >> 8));
    EXPECT_EQ(screen.PixelAt(22, 13) & 0xFFFFFF, 0u);
    EXPECT_EQ(screen.PixelAt(21, 14) & 0xFFFFFF, 0u);
}

} // namespace
} // namespace lumadeck
