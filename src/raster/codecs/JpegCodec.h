#pragma once
// JPEG pictures through libjpeg-turbo (on Windows through WIC: codecs/win32/JpegCodec.cpp). Grey,
// RGB/YCbCr and CMYK/YCCK files, baseline and progressive, are decoded to opaque pixels, turned
// upright as their EXIF orientation says, and decoded with DCT scaling when a smaller picture is
// asked for. Library errors and the warnings that mean missing or corrupt data end in
// lumadeck::Error; nothing is printed.
#include "raster/codecs/ImageCodec.h"

namespace lumadeck {

class JpegCodec final : public ImageCodec {
public:
    static const JpegCodec& instance();

    std::string_view name() const override { return "JPEG"; }
    bool sniff(std::span<const uint8_t> data) const override;
    // Reads the headers only; also refuses data that ends before the picture's end marker.
    ImageInfo probe(std::span<const uint8_t> data,
                    const DecodeOptions& options = {}) const override;
    PixelImage decode(std::span<const uint8_t> data,
                      const DecodeOptions& options = {}) const override;
    bool decodesScaled() const override { return true; }
    ImageInfo decodedSize(const ImageInfo& full, int32_t minWidth,
                          int32_t minHeight) const override;

    // The scale n/8 (n = 1..8) that decode uses for a picture of upright size
    // width x height when at least minWidth x minHeight is asked for: the smallest one whose
    // output still covers it, 8 when either minimum is 0 or nothing smaller covers it.
    static int ScaleFor(int32_t width, int32_t height, int32_t minWidth, int32_t minHeight);

    // The most progressive scans a file may have; more only cost time (a few hundred bytes
    // can ask for thousands of passes over the whole picture).
    static constexpr int kMaxScans = 256;
};

} // namespace lumadeck
