#pragma once
// The two kinds of Picture.Graphic the loader hands out: a small picture decoded at load time,
// and a picture that keeps its file and decodes when drawn, only as large as the part of the
// destination that lies on the canvas (JPEG at the smallest DCT scale that covers it, WebP
// through its scaled decoding, every codec streaming its rows through the same
// nearest-neighbour stretch as the canvas).
#include "platform/Graphic.h"
#include "platform/PixelImage.h"
#include "raster/codecs/ImageCodec.h"

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>

namespace lumadeck {

class PictureFile;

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
    // info is the upright size the codec's probe reported for the file's bytes (file is open);
    // decoderMemory goes to every decode (DecodeOptions::DecoderMemory).
    ScaledGraphic(const ImageCodec& codec, std::shared_ptr<PictureFile> file, const ImageInfo& info,
                  DecodeProgress progress, std::function<void()> poll, int64_t decoderMemory = 0);
    ~ScaledGraphic() override;
    int32_t Width() const override { return FInfo.Width; }
    int32_t Height() const override { return FInfo.Height; }
    // Decodes the picture for dest unless the last decode serves already, and draws it: as
    // decoded when that is no larger than the canvas, else stretched to dest by the codec,
    // only the part on the canvas. Throws Error on damaged data.
    void Draw(Canvas& canvas, const TRect& dest) const override;

private:
    struct Decoded {
        bool Stretched = false;        // stretched by the codec (else as decoded)
        int32_t Width = 0, Height = 0; // the size decoded or stretched to
        TRect Part;                    // the part of that it holds
        PixelImage Image;
    };
    const ImageCodec& FCodec;
    std::shared_ptr<PictureFile> FFile;
    ImageInfo FInfo;
    DecodeProgress FProgress;
    std::function<void()> FPoll;
    int64_t FDecoderMemory;
    mutable std::optional<Decoded> FDecoded; // the last decode
};

} // namespace lumadeck
