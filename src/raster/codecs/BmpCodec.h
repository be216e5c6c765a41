#pragma once
// Windows and OS/2 bitmaps, decoded by the program itself. Accepted: the OS/2 core header
// (12 bytes) and the Windows info headers (40, 52, 56, 108 and 124 bytes); 1, 4, 8, 16, 24
// and 32 bits per pixel uncompressed, RLE8 and RLE4, bit-field masks for 16 and 32 bits;
// bottom-up and top-down rows. Anything else, and anything inconsistent (a palette or pixel
// data outside the file, an index outside the palette, a run past a row or the picture),
// ends in lumadeck::Error. Alpha is ignored: bitmaps come out opaque.
//
// Decoded in stages: the headers, then the palette, then the rows, each through the converter
// of its bit depth (RLE rows streamed one at a time), into ScaledRows.
#include "raster/codecs/ImageCodec.h"

namespace lumadeck {

class BmpCodec final : public ImageCodec {
public:
    static const BmpCodec& instance();

    std::string_view name() const override { return "BMP"; }
    bool sniff(std::span<const uint8_t> data) const override;
    // Reads the headers and the palette and checks where the pixels lie.
    ImageInfo probe(std::span<const uint8_t> data,
                    const DecodeOptions& options = {}) const override;
    PixelImage decode(std::span<const uint8_t> data,
                      const DecodeOptions& options = {}) const override;
};

} // namespace lumadeck
