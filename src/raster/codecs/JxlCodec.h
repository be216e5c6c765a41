#pragma once
// JPEG XL pictures through libjxl: lossy and lossless, grey or colour, with or without alpha
// (made binary as GIF's is); of an animation, the first frame. Turned upright as the
// codestream's orientation says, and averaged down to the size it is drawn at; a lossy picture
// drawn at an eighth of its size or smaller is taken from its DC alone (as JPEG's DCT scaling
// does), without decoding the fine detail. Damaged files end in lumadeck::Error (a file cut
// short within its fine detail still shows when drawn that small); nothing is printed.
#include "raster/codecs/ImageCodec.h"

namespace lumadeck {

class JxlCodec final : public ImageCodec {
public:
    static const JxlCodec& instance();

    std::string_view name() const override { return "JPEG XL"; }
    bool sniff(std::span<const uint8_t> data) const override;
    // Reads the headers only.
    ImageInfo probe(std::span<const uint8_t> data,
                    const DecodeOptions& options = {}) const override;
    PixelImage decode(std::span<const uint8_t> data,
                      const DecodeOptions& options = {}) const override;
    bool decodesScaled() const override { return true; }
    ImageInfo decodedSize(const ImageInfo& full, int32_t minWidth,
                          int32_t minHeight) const override;
};

} // namespace lumadeck
