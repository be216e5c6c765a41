#pragma once
// WebP pictures through libwebp: lossy and lossless still pictures, with or without alpha
// (made binary as GIF's is); of an animation, the first frame on its canvas, as a still
// picture (the demux API finds it). Turned upright as the EXIF chunk says, and decoded by
// libwebp's own scaling straight to the size it is drawn at. Damaged or incomplete files end
// in lumadeck::Error; nothing is printed.
#include "raster/codecs/ImageCodec.h"

namespace lumadeck {

class WebpCodec final : public ImageCodec {
public:
    static const WebpCodec& instance();

    std::string_view name() const override { return "WebP"; }
    bool sniff(std::span<const uint8_t> data) const override;
    // Reads the file's structure and the first frame's header only.
    ImageInfo probe(std::span<const uint8_t> data,
                    const DecodeOptions& options = {}) const override;
    PixelImage decode(std::span<const uint8_t> data,
                      const DecodeOptions& options = {}) const override;
    bool decodesScaled() const override { return true; }
    ImageInfo decodedSize(const ImageInfo& full, int32_t minWidth,
                          int32_t minHeight) const override;
};

} // namespace lumadeck
