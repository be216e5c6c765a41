#pragma once
// What the picture fuzzers share: a pixel limit that keeps each run fast (the decoders'
// limit checks are the same code at any limit), a read of every decoded pixel so that
// uninitialised or out-of-bounds results show up, and a check of the offsets a decoder reports
// as consumed.
#include "platform/PixelImage.h"
#include "raster/codecs/ImageCodec.h"
#include "util/Errors.h"

#include <cstdint>
#include <cstdlib>
#include <span>

namespace lumadeck::fuzz {

constexpr int64_t kMaxPixels = int64_t{1} << 22;

// Decodes with codec whole, then stretched into a small part of an odd size, as the loader
// asks for pictures it draws; the probe first. Only lumadeck::Error may come out.
template <class Codec> void DecodeBothWays(const Codec& codec, std::span<const uint8_t> bytes);

inline void Touch(const PixelImage& image) {
    if (image.Pixels.size() != static_cast<size_t>(image.Width) * image.Height) std::abort();
    uint32_t sum = 0;
    for (uint32_t p : image.Pixels)
        sum += p;
    volatile uint32_t sink = sum;
    (void)sink;
}

template <class Codec> void DecodeBothWays(const Codec& codec, std::span<const uint8_t> bytes) {
    DecodeOptions options;
    options.MaxPixels = kMaxPixels;
    // The bytes a decoder says it is done with lie within the file.
    options.Consumed = [size = bytes.size()](size_t offset) {
        if (offset > size) std::abort();
    };
    try {
        codec.probe(bytes, options);
    } catch (const Error&) {
    }
    try {
        Touch(codec.decode(bytes, options));
    } catch (const Error&) {
    }
    options.MinWidth = options.OutWidth = 37;
    options.MinHeight = options.OutHeight = 23;
    options.Part = TRect{3, 2, 30, 21};
    try {
        Touch(codec.decode(bytes, options));
    } catch (const Error&) {
    }
}

} // namespace lumadeck::fuzz
