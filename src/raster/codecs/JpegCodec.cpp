// The parts of the JPEG codec that are the same on every system: recognising a file and the
// sizes of scaled decoding.
#include "raster/codecs/JpegCodec.h"

namespace lumadeck {

const JpegCodec& JpegCodec::instance() {
    static const JpegCodec codec;
    return codec;
}

bool JpegCodec::sniff(std::span<const uint8_t> data) const {
    return data.size() >= 3 && data[0] == 0xFF && data[1] == 0xD8 && data[2] == 0xFF;
}

int JpegCodec::ScaleFor(int32_t width, int32_t height, int32_t minWidth, int32_t minHeight) {
    if (minWidth <= 0 || minHeight <= 0) return 8;
    for (int n = 1; n < 8; ++n) {
        // libjpeg rounds scaled sizes up.
        const int64_t w = (int64_t{width} * n + 7) / 8;
        const int64_t h = (int64_t{height} * n + 7) / 8;
        if (w >= minWidth && h >= minHeight) return n;
    }
    return 8;
}

ImageInfo JpegCodec::decodedSize(const ImageInfo& full, int32_t minWidth, int32_t minHeight) const {
    const int n = ScaleFor(full.Width, full.Height, minWidth, minHeight);
    return ImageInfo{static_cast<int32_t>((int64_t{full.Width} * n + 7) / 8),
                     static_cast<int32_t>((int64_t{full.Height} * n + 7) / 8)};
}

} // namespace lumadeck
