#pragma once
// Further formats that the Windows Imaging Component decodes out of the box (PNG, TIFF): the
// first frame with its transparency, its rows handed to ScaledRows, so it comes out at the
// drawn size as the other formats beyond the classic three do.
#include "raster/codecs/ImageCodec.h"

namespace lumadeck {

class WicCodec final : public ImageCodec {
public:
    static const WicCodec& png();
    static const WicCodec& tiff();

    std::string_view name() const override { return FName; }
    bool sniff(std::span<const uint8_t> data) const override;
    ImageInfo probe(std::span<const uint8_t> data,
                    const DecodeOptions& options = {}) const override;
    PixelImage decode(std::span<const uint8_t> data,
                      const DecodeOptions& options = {}) const override;
    bool decodesScaled() const override { return true; }

private:
    enum class Kind { Png, Tiff };
    WicCodec(Kind kind, std::string_view name) : FKind(kind), FName(name) {}
    Kind FKind;
    std::string_view FName;
};

} // namespace lumadeck
