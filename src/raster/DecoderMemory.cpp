#include "raster/DecoderMemory.h"

#include <algorithm>

namespace lumadeck {
namespace {

constexpr int64_t kMiB = int64_t{1} << 20;
constexpr int64_t kFullHdPixels = int64_t{1920} * 1080;
constexpr int64_t kUhdPixels = int64_t{3840} * 2160;

// Peak resident memory, goal and measured show (the whole saver under Xvfb showing JPEGs of
// 1280 x 853 and 2560 x 1707 with fades, stack and album alike, within 1.5 MiB of each other,
// with the codec libraries mapped, as they are once a HEIF picture has been loaded), at the two
// sizes; in between and beyond, each grows in proportion to the surface's pixels.
constexpr int64_t kGoalFullHd = 96 * kMiB, kGoalUhd = 256 * kMiB;
constexpr int64_t kShowFullHd = 62 * kMiB, kShowUhd = 133 * kMiB;

int64_t Between(int64_t atFullHd, int64_t atUhd, int64_t pixels) {
    return atFullHd + (atUhd - atFullHd) * (pixels - kFullHdPixels) / (kUhdPixels - kFullHdPixels);
}

} // namespace

int64_t DecoderMemoryForSurface(int32_t width, int32_t height) {
    const int64_t pixels =
        std::max(int64_t{std::max(width, 0)} * std::max(height, 0), kFullHdPixels);
    // Far beyond any screen the figures would overflow; 64K x 64K is the largest surface.
    const int64_t capped = std::min(pixels, int64_t{65535} * 65535);
    return std::max<int64_t>(1, Between(kGoalFullHd, kGoalUhd, capped) -
                                    Between(kShowFullHd, kShowUhd, capped));
}

} // namespace lumadeck
