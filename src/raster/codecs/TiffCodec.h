#pragma once
// TIFF pictures through libtiff's RGBA interface: the first page, in any photometric
// interpretation and compression libtiff reads (bilevel, grey, palette, RGB, CMYK, YCbCr,
// ...), transparency from an alpha sample made binary as GIF's is, turned upright as the
// orientation tag says and averaged straight down to the size it is drawn at, a strip (or a
// row of tiles) at a time. Errors end in lumadeck::Error; nothing is printed.
#include "raster/codecs/ImageCodec.h"

namespace lumadeck {

class TiffCodec final : public ImageCodec {
public:
    static const TiffCodec& instance();

    std::string_view name() const override { return "TIFF"; }
    bool sniff(std::span<const uint8_t> data) const override;
    // Reads the first directory only.
    ImageInfo probe(std::span<const uint8_t> data,
                    const DecodeOptions& options = {}) const override;
    PixelImage decode(std::span<const uint8_t> data,
                      const DecodeOptions& options = {}) const override;
    bool decodesScaled() const override { return true; }
    ImageInfo decodedSize(const ImageInfo& full, int32_t minWidth,
                          int32_t minHeight) const override;
};

} // namespace lumadeck
