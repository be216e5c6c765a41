// Every blend kernel this CPU runs against the plain formula, one channel at a time, on rows
// that end where their memory ends.
#include "raster/BlendRows.h"

#include "GuardedBuffer.h"

#include <gtest/gtest.h>
#include <random>
#include <vector>

namespace lumadeck {
namespace {

uint32_t ReferencePixel(uint32_t screen, uint32_t picture, int32_t weight, int32_t alpha) {
    const int32_t a = weight * alpha / 255;
    uint32_t out = 0;
    for (int shift = 0; shift < 24; shift += 8) {
        const int32_t s = (picture >> shift) & 0xFF, d = (screen >> shift) & 0xFF;
        out |= static_cast<uint32_t>((s * a + d * (256 - a)) >> 8) << shift;
    }
    return out;
}

// Weights as masks hold them: runs of transparent and opaque pixels, edges of 136, and some
// arbitrary values.
uint8_t MaskWeight(std::mt19937& rng) {
    const uint32_t r = rng() & 255;
    return static_cast<uint8_t>(r < 64 ? 0 : r < 160 ? 255 : r < 192 ? 136 : rng());
}

// Row lengths around every vector width and its tail, and long rows.
const size_t Lengths[] = {1,  2,  3,  4,  5,  7,  8,  9,  10,  11,  15,
                          16, 17, 31, 32, 33, 47, 64, 65, 333, 1500};
const int32_t Alphas[] = {0, 1, 64, 128, 254, 255};

// Every row below is an allocation of its own that ends where the row ends, with a guard page
// behind it: a kernel that reads or writes even one pixel past the row faults.
using test_support::Guarded;

TEST(BlendKernels, ScreenRowEqualsTheReference) {
    // The way DrawBlended runs on a canvas's 32-bit pixels with a 24-bit picture: the same bits
    // as the formula on the screen and in the work row, whatever the top byte of a screen pixel
    // holds.
    std::mt19937 rng(99);
    for (int32_t alpha : Alphas) {
        size_t tested = 0;
        for (int round = 0; round < 5; ++round)
            for (size_t n : Lengths) {
                Guarded<uint8_t> src(3 * n), weights(n), work(3 * n);
                Guarded<uint32_t> screen(n);
                for (auto& v : src)
                    v = static_cast<uint8_t>(rng());
                for (auto& v : weights)
                    v = MaskWeight(rng);
                if (round == 1) std::fill(weights.begin(), weights.begin() + n / 2, 0);
                for (auto& p : screen)
                    p = rng(); // random top bytes as well
                const std::vector<uint32_t> before(screen.begin(), screen.end());
                blend::BlendScreenRow(screen.data(), work.data(), src.data(), weights.data(), n,
                                      alpha);
                for (size_t i = 0; i < n; ++i) {
                    const uint32_t want = ReferencePixel(
                        before[i], src[3 * i] | src[3 * i + 1] << 8 | src[3 * i + 2] << 16,
                        weights[i], alpha);
                    ASSERT_EQ(screen[i], want) << "alpha " << alpha << " n " << n << " @" << i;
                    ASSERT_EQ(work[3 * i] | work[3 * i + 1] << 8 | work[3 * i + 2] << 16, want)
                        << "alpha " << alpha << " n " << n << " @" << i;
                }
                tested += n;
            }
        EXPECT_GE(tested, 10000u);
    }
}

TEST(BlendKernels, PixelKernelsEqualTheReference) {
    // The kernels of the fades: a 32-bit picture, with weights or without (all 255). Colours
    // equal the formula; pixels with factor 0 keep their value.
    std::mt19937 rng(20261215);
    for (blend::Kernel kernel : blend::SupportedKernels()) {
        const blend::PixelRowFunction fn = blend::PixelFunction(kernel);
        for (int32_t alpha : Alphas)
            for (bool weighted : {true, false}) {
                size_t tested = 0;
                for (int round = 0; round < 5; ++round)
                    for (size_t n : Lengths) {
                        Guarded<uint32_t> src(n), screen(n);
                        Guarded<uint8_t> weights(n, 255);
                        for (auto& p : src)
                            p = rng(); // the picture's top bytes are ignored
                        if (weighted)
                            for (auto& v : weights)
                                v = MaskWeight(rng);
                        if (weighted && round == 1)
                            std::fill(weights.begin(), weights.begin() + n / 2, 0);
                        for (auto& p : screen)
                            p = rng();
                        const std::vector<uint32_t> before(screen.begin(), screen.end());
                        fn(screen.data(), src.data(), weighted ? weights.data() : nullptr, n,
                           alpha);
                        for (size_t i = 0; i < n; ++i) {
                            const bool untouched = weights[i] * alpha / 255 == 0;
                            ASSERT_EQ(screen[i] & 0xFFFFFF,
                                      untouched
                                          ? before[i] & 0xFFFFFF
                                          : ReferencePixel(before[i], src[i], weights[i], alpha))
                                << blend::Name(kernel) << " alpha " << alpha << " n " << n << " @"
                                << i;
                        }
                        tested += n;
                    }
                EXPECT_GE(tested, 10000u);
            }
    }
}

TEST(BlendKernels, AllWeightAndChannelExtremes) {
    // Every weight against the channel extremes, at every alpha, in the fades' kernels and the
    // 24-bit row.
    Guarded<uint8_t> weights(256);
    for (int i = 0; i < 256; ++i)
        weights[i] = static_cast<uint8_t>(i);
    const uint8_t pairs[][2] = {{255, 0}, {0, 255}, {255, 255}, {0, 0}, {1, 254}, {128, 127}};
    for (int32_t alpha = 0; alpha <= 255; ++alpha)
        for (auto [s, d] : pairs) {
            const uint32_t s32 = s * 0x010101u, d32 = d * 0x010101u;
            Guarded<uint8_t> src24(3 * 256, s), work(3 * 256);
            Guarded<uint32_t> src32(256, s32), viaScreen(256, d32);
            blend::BlendScreenRow(viaScreen.data(), work.data(), src24.data(), weights.data(), 256,
                                  alpha);
            for (int w = 0; w < 256; ++w)
                ASSERT_EQ(viaScreen[w], ReferencePixel(d32, s32, w, alpha)) << "alpha " << alpha;
            for (blend::Kernel kernel : blend::SupportedKernels()) {
                Guarded<uint32_t> viaPixel(256, d32);
                blend::PixelFunction(kernel)(viaPixel.data(), src32.data(), weights.data(), 256,
                                             alpha);
                for (int w = 0; w < 256; ++w)
                    ASSERT_EQ(viaPixel[w], ReferencePixel(d32, s32, w, alpha))
                        << blend::Name(kernel) << " alpha " << alpha;
            }
        }
}

TEST(BlendKernels, TheBestKernelIsSupportedAndServesTheEntryPoints) {
    EXPECT_TRUE(blend::Supported(blend::Best()));
    EXPECT_EQ(blend::SupportedKernels().front(), blend::Kernel::Scalar);
    uint32_t screen = 0;
    uint8_t work[3] = {};
    const uint8_t white[3] = {255, 255, 255}, opaque = 255;
    blend::BlendScreenRow(&screen, work, white, &opaque, 1, 255);
    EXPECT_EQ(screen, 0xFEFEFEu); // white over black at 255 gives 254
    const uint32_t white32 = 0xFFFFFF;
    screen = 0;
    blend::BlendPixelRow(&screen, &white32, nullptr, 1, 128);
    EXPECT_EQ(screen, 0x7F7F7Fu);
}

} // namespace
} // namespace lumadeck
