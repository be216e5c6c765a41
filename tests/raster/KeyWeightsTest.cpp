// The key-colour weights against a plain scalar reference written here, at widths where the
// vector loops run whole steps and leave tails, with pixels at every edge of the tolerance.
// Each picture row is an allocation of its own that ends at a guard page.
#include "raster/KeyWeights.h"

#include "GuardedBuffer.h"

#include <algorithm>
#include <cstdlib>
#include <gtest/gtest.h>
#include <memory>
#include <random>
#include <vector>

namespace lumadeck {
namespace {

using test_support::Guarded;

// A neighbour's index as TQBitmap::GetPixel reads it: an index outside 0..n - 1 becomes the
// magnitude of its remainder, so -1 reads 1 and n reads 0.
int Wrap(int v, int n) {
    return v >= 0 && v < n ? v : std::abs(v % n);
}

// The rule as it reads: 0 within a summed channel distance of 3 * tolerance of the key (the key
// itself when tolerance is 0), else 255; with smoothing, 136 for a non-zero pixel with a zero
// neighbour above, left, below or right, neighbours outside the picture read as Wrap says.
std::vector<uint8_t> ReferenceWeights(const std::vector<std::vector<uint32_t>>& rows, uint32_t key,
                                      int32_t tolerance, bool smoothing) {
    const int h = static_cast<int>(rows.size()), w = static_cast<int>(rows[0].size());
    std::vector<uint8_t> plain(static_cast<size_t>(w) * h);
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x) {
            const uint32_t p = rows[y][x] & 0xFFFFFF;
            bool opaque;
            if (tolerance == 0) {
                opaque = p != key;
            } else {
                int distance = 0;
                for (int shift : {0, 8, 16})
                    distance += std::abs(static_cast<int>((p >> shift) & 0xFF) -
                                         static_cast<int>((key >> shift) & 0xFF));
                opaque = distance > 3 * tolerance;
            }
            plain[static_cast<size_t>(y) * w + x] = opaque ? 255 : 0;
        }
    if (!smoothing) return plain;
    std::vector<uint8_t> out = plain;
    auto at = [&](int x, int y) { return plain[static_cast<size_t>(Wrap(y, h)) * w + Wrap(x, w)]; };
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x)
            if (at(x, y) != 0 &&
                (at(x, y - 1) == 0 || at(x - 1, y) == 0 || at(x, y + 1) == 0 || at(x + 1, y) == 0))
                out[static_cast<size_t>(y) * w + x] = 136;
    return out;
}

// A pixel whose summed channel distance to the key is as near to `distance` as the channel
// range allows, the channels moving up or down at random; the top byte is random too.
uint32_t PixelAtDistance(uint32_t key, int distance, std::mt19937& rng) {
    int channel[3] = {static_cast<int>((key >> 16) & 0xFF), static_cast<int>((key >> 8) & 0xFF),
                      static_cast<int>(key & 0xFF)};
    int order[3] = {0, 1, 2};
    std::shuffle(order, order + 3, rng);
    int left = distance;
    for (int c : order) {
        const bool up = rng() & 1;
        const int room = up ? 255 - channel[c] : channel[c];
        const int otherRoom = up ? channel[c] : 255 - channel[c];
        const int step = std::min(left, std::max(room, otherRoom));
        const bool goUp = step <= room ? up : !up;
        channel[c] += goUp ? step : -step;
        left -= step;
    }
    return (rng() << 24) | static_cast<uint32_t>(channel[0]) << 16 |
           static_cast<uint32_t>(channel[1]) << 8 | static_cast<uint32_t>(channel[2]);
}

TEST(KeyWeights, VectorLoopsEqualThePlainRuleAtEveryToleranceEdge) {
    std::mt19937 rng(1517);
    const int32_t widths[] = {17, 18, 19, 20, 21, 31, 32, 33, 34, 47, 48, 49, 64, 65, 100};
    const int32_t heights[] = {1, 2, 3, 7};
    const int32_t tolerances[] = {0, 1, 2, 42, 84, 85, 86, 127, 128, 170, 253, 254, 255, 300};
    const uint32_t keys[] = {0xFF00FF, 0x000000, 0xFFFFFF, 0x40A0C0, 0x01FE80};
    int cases = 0;
    for (int32_t tolerance : tolerances)
        for (uint32_t key : keys)
            for (int32_t w : widths) {
                const int32_t h = heights[static_cast<size_t>(cases) % std::size(heights)];
                ++cases;
                // Distances right at, just inside and just outside the limit, the key itself,
                // the farthest colour, and anything.
                const int limit = 3 * tolerance;
                const int distances[] = {limit - 1, limit, limit + 1, 0, 765};
                std::vector<std::vector<uint32_t>> rows(static_cast<size_t>(h));
                std::vector<std::unique_ptr<Guarded<uint32_t>>> memory;
                for (auto& row : rows) {
                    row.resize(static_cast<size_t>(w));
                    for (auto& p : row) {
                        const unsigned pick = rng() % 7;
                        p = pick < 5 ? PixelAtDistance(key, std::max(0, distances[pick]), rng)
                                     : static_cast<uint32_t>(rng());
                    }
                    memory.push_back(std::make_unique<Guarded<uint32_t>>(row.size()));
                    std::copy(row.begin(), row.end(), memory.back()->data());
                }
                const RowReader read = [&](int32_t y, uint32_t*) {
                    return static_cast<const uint32_t*>(memory[static_cast<size_t>(y)]->data());
                };
                for (bool smoothing : {false, true}) {
                    std::vector<uint8_t> weights;
                    BuildKeyWeights(w, h, read, key, tolerance, smoothing, weights);
                    ASSERT_EQ(weights, ReferenceWeights(rows, key, tolerance, smoothing))
                        << "tolerance " << tolerance << " key " << std::hex << key << std::dec
                        << " " << w << " x " << h << (smoothing ? " smoothed" : "");
                }
            }
}

TEST(KeyWeights, AKeyWithBitsAboveTheColourMakesEverythingOpaque) {
    // Only without tolerance: no pixel's colour can equal such a key.
    std::vector<std::vector<uint32_t>> rows(2, std::vector<uint32_t>(19, 0x00FF00FF));
    std::vector<std::unique_ptr<Guarded<uint32_t>>> memory;
    for (const auto& row : rows) {
        memory.push_back(std::make_unique<Guarded<uint32_t>>(row.size()));
        std::copy(row.begin(), row.end(), memory.back()->data());
    }
    std::vector<uint8_t> weights;
    BuildKeyWeights(
        19, 2,
        [&](int32_t y, uint32_t*) {
            return static_cast<const uint32_t*>(memory[static_cast<size_t>(y)]->data());
        },
        0x01FF00FF, 0, true, weights);
    EXPECT_EQ(weights, std::vector<uint8_t>(38, 255));
}

} // namespace
} // namespace lumadeck
