#pragma once
// GIF pictures through giflib (on Windows through WIC: codecs/win32/GifCodec.cpp): the first frame,
// composed onto a canvas of the logical screen size, as a still picture. Pixels of the transparent
// colour, and the screen area the first frame does not cover, come out transparent (alpha 0).
// Interlaced frames are put back in row order. Damaged data, colour indices outside the colour
// table and files without a frame end in lumadeck::Error.
#include "raster/codecs/ImageCodec.h"

namespace lumadeck {

class GifCodec final : public ImageCodec {
public:
    static const GifCodec& instance();

    std::string_view name() const override { return "GIF"; }
    bool sniff(std::span<const uint8_t> data) const override;
    // Reads the headers up to the first frame's description.
    ImageInfo probe(std::span<const uint8_t> data,
                    const DecodeOptions& options = {}) const override;
    PixelImage decode(std::span<const uint8_t> data,
                      const DecodeOptions& options = {}) const override;
};

} // namespace lumadeck
