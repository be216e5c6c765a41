#pragma once
// PNG pictures through libpng: every colour type and bit depth (palette, grey, grey with
// alpha, RGB, RGBA, 1 to 16 bits, interlaced or not), transparency from an alpha channel or a
// tRNS chunk made binary as GIF's is, turned upright as an eXIf chunk before the picture data
// says, and decoded straight to the size it is drawn at. libpng's errors, a failed checksum
// and data that ends early end in lumadeck::Error; nothing is printed.
#include "raster/codecs/ImageCodec.h"

namespace lumadeck {

class PngCodec final : public ImageCodec {
public:
    static const PngCodec& instance();

    std::string_view name() const override { return "PNG"; }
    bool sniff(std::span<const uint8_t> data) const override;
    // Reads the chunks before the picture data only.
    ImageInfo probe(std::span<const uint8_t> data,
                    const DecodeOptions& options = {}) const override;
    PixelImage decode(std::span<const uint8_t> data,
                      const DecodeOptions& options = {}) const override;
    bool decodesScaled() const override { return true; }
    ImageInfo decodedSize(const ImageInfo& full, int32_t minWidth,
                          int32_t minHeight) const override;
};

} // namespace lumadeck
