#pragma once
// HEIF pictures through libheif: HEIC (HEVC), AVIF (AV1) and other HEIF files. The primary
// picture is shown, with its rotation and mirror transforms (irot, imir) and its cropping
// applied, transparency from an alpha plane made binary as GIF's is, and averaged straight
// down to the size it is drawn at. A grid picture without alpha (as phones write their photos)
// is decoded a row of tiles at a time; an 8-bit HEVC picture in one piece without alpha or
// cropping by libde265 directly, its rows converted as libheif converts them; other pictures
// are decoded whole by libheif. A picture decoded whole whose decoder is estimated to need more
// than DecodeOptions::DecoderMemory is refused by probe and decode before it is decoded.
// Damaged or incomplete files end in lumadeck::Error; nothing is printed.
#include "raster/codecs/ImageCodec.h"

namespace lumadeck {

class HeifCodec final : public ImageCodec {
public:
    static const HeifCodec& instance();

    std::string_view name() const override { return "HEIF"; }
    // Any ISO media file whose brands libheif reads (heic, heix, mif1, avif, ...).
    bool sniff(std::span<const uint8_t> data) const override;
    // Reads the file's boxes only; the picture is not decoded.
    ImageInfo probe(std::span<const uint8_t> data,
                    const DecodeOptions& options = {}) const override;
    PixelImage decode(std::span<const uint8_t> data,
                      const DecodeOptions& options = {}) const override;
    bool decodesScaled() const override { return true; }
    ImageInfo decodedSize(const ImageInfo& full, int32_t minWidth,
                          int32_t minHeight) const override;
};

} // namespace lumadeck
