#pragma once
// The two kinds of Picture.Graphic the loader hands out: a picture decoded at load time, and
// a picture that keeps its file data and decodes when drawn, only as large as the destination
// needs (for codecs that decode smaller pictures cheaply: JPEG, and the formats whose codecs
// average their rows straight down to the drawn size).
#include "Graphic.h"
#include "PixelImage.h"
#include "codecs/ImageCodec.h"

#include <cstdint>
#include <optional>
#include <vector>

namespace lumadeck {

class PixelGraphic final : public TGraphic {
public:
    explicit PixelGraphic(PixelImage image) : FImage(std::move(image)) {}
    int32_t Width() const override { return FImage.Width; }
    int32_t Height() const override { return FImage.Height; }
    void Draw(Canvas& canvas, const TRect& dest) const override;
    const PixelImage& Image() const { return FImage; }

private:
    PixelImage FImage;
};

class ScaledGraphic final : public TGraphic {
public:
    // info is the upright size the codec's probe reported for data.
    ScaledGraphic(const ImageCodec& codec, std::vector<uint8_t> data, const ImageInfo& info,
                  DecodeProgress progress);
    int32_t Width() const override { return FInfo.Width; }
    int32_t Height() const override { return FInfo.Height; }
    // Decodes at the smallest size covering dest (unless the last decode had that size
    // already) and stretches that into dest. Throws Error on damaged data.
    void Draw(Canvas& canvas, const TRect& dest) const override;

private:
    const ImageCodec& FCodec;
    std::vector<uint8_t> FData;
    ImageInfo FInfo;
    DecodeProgress FProgress;
    mutable std::optional<PixelImage> FDecoded; // the last decode
};

} // namespace lumadeck
