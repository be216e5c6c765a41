#pragma once
// What the picture fuzzers share: a pixel limit that keeps each run fast (the decoders'
// limit checks are the same code at any limit), and a read of every decoded pixel so that
// uninitialised or out-of-bounds results show up.
#include "PixelImage.h"

#include <cstdint>
#include <cstdlib>

namespace lumadeck::fuzz {

constexpr int64_t kMaxPixels = int64_t{1} << 22;

inline void Touch(const PixelImage& image) {
    if (image.Pixels.size() != static_cast<size_t>(image.Width) * image.Height) std::abort();
    uint32_t sum = 0;
    for (uint32_t p : image.Pixels)
        sum += p;
    volatile uint32_t sink = sum;
    (void)sink;
}

} // namespace lumadeck::fuzz
