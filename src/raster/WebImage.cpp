#include "raster/WebImage.h"

#include "raster/PictureFile.h"
#include "raster/PictureFormats.h"
#include "raster/PictureGraphics.h"
#include "raster/codecs/CodecLibraries.h"
#include "raster/codecs/GifCodec.h"
#include "raster/codecs/JpegCodec.h"
#include "raster/codecs/SystemPictureFormats.h"
#include "util/Errors.h"

#include <memory>

namespace lumadeck {
namespace {

// Pictures up to this many pixels are decoded whole when they are loaded (16 MiB), so their
// damage shows at once; larger ones keep their file and decode when drawn, at the size drawn.
constexpr int64_t kDecodeAtLoadPixels = int64_t{1} << 22;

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
    RequireCodecLibrary(*codec);
    // The format is checked on the first bytes before the file is read.
    auto file = std::make_shared<PictureFile>(FileName);
    if (!codec->sniff(file->Head()))
        throw Error("Datei " + FileName + " ist kein " + std::string(codec->name()) + "-Bild");
    file->Open();

    // The progress event reaches whatever handler the control has when the decoder runs.
    TWebImage* owner = &FOwner;
    DecodeOptions options;
    options.DecoderMemory = FOwner.DecoderMemory;
    // Between the reports of each percent the decoders poll; the handler hears a poll as the
    // last report again, so it can give a long decode up at any row.
    auto last = std::make_shared<std::pair<uint8_t, TRect>>();
    options.Progress = [owner, last](DecodeStage stage, int percent, const ImageInfo& size) {
        *last = {static_cast<uint8_t>(percent), Rect(0, 0, size.Width, size.Height)};
        owner->Progress(StageOf(stage), last->first, last->second);
    };
    options.Poll = [owner, last] {
        owner->Progress(TProgressStage::psRunning, last->first, last->second);
    };
    PictureFile* bytes = file.get();
    options.Consumed = [bytes](size_t offset) { bytes->Release(offset); };
    const ImageInfo info = codec->probe(file->Bytes(), options);
    std::unique_ptr<TGraphic> graphic;
    if (!codec->decodesScaled() && int64_t{info.Width} * info.Height <= kDecodeAtLoadPixels) {
        file->Rewind();
        graphic = std::make_unique<PixelGraphic>(codec->decode(file->Bytes(), options));
    } else {
        graphic = std::make_unique<ScaledGraphic>(*codec, std::move(file), info,
                                                  std::move(options.Progress),
                                                  std::move(options.Poll), options.DecoderMemory);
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
