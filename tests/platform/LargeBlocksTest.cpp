// Large pixel blocks prepared for writing hold what is written, whatever their size and
// however they lie in memory; a vector made through them has its values and keeps a block that
// is large enough.
#include "platform/LargeBlocks.h"

#include <algorithm>
#include <cstdint>
#include <gtest/gtest.h>
#include <memory>
#include <vector>

namespace lumadeck {
namespace {

TEST(LargeBlocks, HoldWhatIsWritten) {
    // Empty, small, just over the large size, a screen's size, and a block that starts in the
    // middle of a page and ends in the middle of a large page.
    const size_t sizes[] = {0, 100, (size_t{1} << 20) + 1, 1920u * 1080u * 4u,
                            (size_t{5} << 20) + 777};
    for (size_t bytes : sizes) {
        SCOPED_TRACE(bytes);
        auto block = std::make_unique<uint8_t[]>(bytes + 4096);
        uint8_t* p = block.get() + 123;
        PrepareLargeBlock(p, bytes);
        for (size_t i = 0; i < bytes; ++i)
            p[i] = static_cast<uint8_t>(i * 7);
        bool same = true;
        for (size_t i = 0; i < bytes; ++i)
            same = same && p[i] == static_cast<uint8_t>(i * 7);
        EXPECT_TRUE(same);
    }
    PrepareLargeBlock(nullptr, size_t{8} << 20);
}

TEST(LargeBlocks, VectorsGetTheirValuesInANewOrTheSameBlock) {
    std::vector<uint32_t> v;
    AssignLargeBlock(v, size_t{3} << 20, 0xFFFFFFu);
    ASSERT_EQ(v.size(), size_t{3} << 20);
    EXPECT_TRUE(std::all_of(v.begin(), v.end(), [](uint32_t p) { return p == 0xFFFFFFu; }));
    const uint32_t* block = v.data();
    // Smaller: the block is kept.
    AssignLargeBlock(v, size_t{1} << 20, 7u);
    EXPECT_EQ(v.data(), block);
    ASSERT_EQ(v.size(), size_t{1} << 20);
    EXPECT_TRUE(std::all_of(v.begin(), v.end(), [](uint32_t p) { return p == 7u; }));
    AssignLargeBlock(v, 0, 1u);
    EXPECT_TRUE(v.empty());
}

} // namespace
} // namespace lumadeck
