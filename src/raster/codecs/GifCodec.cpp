// The parts of the GIF codec that are the same on every system.
#include "raster/codecs/GifCodec.h"

#include <cstring>

namespace lumadeck {

const GifCodec& GifCodec::instance() {
    static const GifCodec codec;
    return codec;
}

bool GifCodec::sniff(std::span<const uint8_t> data) const {
    return data.size() >= 6 && (std::memcmp(data.data(), "GIF87a", 6) == 0 ||
                                std::memcmp(data.data(), "GIF89a", 6) == 0);
}

} // namespace lumadeck
