#include "WebImage.h"

#include "Errors.h"
#include "PictureFile.h"
#include "PictureGraphics.h"
#include "codecs/GifCodec.h"
#include "codecs/JpegCodec.h"
#include "codecs/PictureFormats.h"
#include "codecs/SystemPictureFormats.h"

#include <vector>

namespace lumadeck {
namespace {

TProgressStage StageOf(DecodeStage stage) {
    switch (stage) {
    case DecodeStage::Starting:
        return TProgressStage::psStarting;
    case DecodeStage::Running:
        return TProgressStage::psRunning;
    case DecodeStage::Ending:
        break;
    }
    return TProgressStage::psEnding;
}

} // namespace

TPicture::TPicture(TWebImage& Owner) : FOwner(Owner) {}

TPicture::~TPicture() = default;

void TPicture::LoadFromFile(const std::string& FileName) {
    const std::string extension = PictureFileExtension(FileName);
    const ImageCodec* codec = FindPictureFormat(extension);
    if (codec == nullptr) throw Error("Unbekannte Bilddateierweiterung (." + extension + ")");
    std::vector<uint8_t> data = ReadPictureFile(FileName);

    // The progress event reaches whatever handler the control has when the decoder runs.
    TWebImage* owner = &FOwner;
    std::unique_ptr<TGraphic> graphic;
    if (codec->decodesScaled()) {
        const ImageInfo info = codec->probe(data);
        DecodeProgress progress = [owner](DecodeStage stage, int percent, const ImageInfo& size) {
            owner->Progress(StageOf(stage), static_cast<uint8_t>(percent),
                            Rect(0, 0, size.Width, size.Height));
        };
        graphic =
            std::make_unique<ScaledGraphic>(*codec, std::move(data), info, std::move(progress));
    } else {
        DecodeOptions options;
        options.Progress = [owner](DecodeStage stage, int percent, const ImageInfo& size) {
            owner->Progress(StageOf(stage), static_cast<uint8_t>(percent),
                            Rect(0, 0, size.Width, size.Height));
        };
        graphic = std::make_unique<PixelGraphic>(codec->decode(data, options));
    }
    FGraphic = std::move(graphic);
    FOwner.PictureChanged();
}

TWebImage::TWebImage() : Picture(*this) {
    RegisterPictureFormat("jpg", JpegCodec::instance());
    RegisterPictureFormat("jpeg", JpegCodec::instance());
    RegisterPictureFormat("jpe", JpegCodec::instance());
    RegisterPictureFormat("gif", GifCodec::instance());
    RegisterSystemPictureFormats();
}

TWebImage::~TWebImage() = default;

void TWebImage::PictureChanged() {
    if (!AutoSize) return;
    const int32_t w = Picture.Width(), h = Picture.Height();
    if (w > 0 && h > 0) {
        FWidth = w;
        FHeight = h;
    }
}

void TWebImage::Progress(TProgressStage Stage, uint8_t PercentDone, const TRect& R) {
    if (OnProgress) OnProgress(*this, Stage, PercentDone, false, R, std::string());
}

} // namespace lumadeck
