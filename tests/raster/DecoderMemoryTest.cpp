// The decoders' share of the memory goal on each surface size.
#include "raster/DecoderMemory.h"

#include <gtest/gtest.h>

namespace lumadeck {
namespace {

constexpr int64_t kMiB = int64_t{1} << 20;

TEST(DecoderMemory, IsWhatTheGoalLeavesBesideTheShow) {
    // 96 MiB less the show's 62 MiB at 1920 x 1080, 256 less 133 MiB at 3840 x 2160.
    EXPECT_EQ(DecoderMemoryForSurface(1920, 1080), 34 * kMiB);
    EXPECT_EQ(DecoderMemoryForSurface(3840, 2160), 123 * kMiB);
    // In between it grows with the surface's pixels.
    const int64_t qhd = DecoderMemoryForSurface(2560, 1440);
    EXPECT_GT(qhd, 34 * kMiB);
    EXPECT_LT(qhd, 123 * kMiB);
}

TEST(DecoderMemory, SmallSurfacesGetTheFullHdShareAndHugeOnesDoNotOverflow) {
    const int64_t fullHd = DecoderMemoryForSurface(1920, 1080);
    struct Case {
        int32_t width, height;
    };
    for (const Case c : {Case{0, 0}, Case{-5, 10}, Case{152, 112}, Case{1024, 768}})
        EXPECT_EQ(DecoderMemoryForSurface(c.width, c.height), fullHd) << c.width << "x" << c.height;
    EXPECT_GT(DecoderMemoryForSurface(7680, 4320), DecoderMemoryForSurface(3840, 2160));
    const int64_t largest = DecoderMemoryForSurface(65535, 65535);
    EXPECT_GT(largest, DecoderMemoryForSurface(7680, 4320));
}

} // namespace
} // namespace lumadeck
