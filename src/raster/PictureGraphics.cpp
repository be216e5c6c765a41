#include "raster/PictureGraphics.h"

#include "platform/Canvas.h"
#include "raster/PictureFile.h"
#include "util/Errors.h"

#include <algorithm>
#include <cstdint>
#include <utility>

namespace lumadeck {

void PixelGraphic::Draw(Canvas& canvas, const TRect& dest) const {
    if (dest.IsEmpty() || FImage.Empty()) return;
    canvas.DrawImage(dest, FImage);
}

ScaledGraphic::ScaledGraphic(const ImageCodec& codec, std::shared_ptr<PictureFile> file,
                             const ImageInfo& info, DecodeProgress progress,
                             std::function<void()> poll, int64_t decoderMemory)
    : FCodec(codec), FFile(std::move(file)), FInfo(info), FProgress(std::move(progress)),
      FPoll(std::move(poll)), FDecoderMemory(decoderMemory) {}

ScaledGraphic::~ScaledGraphic() = default;

void ScaledGraphic::Draw(Canvas& canvas, const TRect& dest) const {
    // The canvas draws nothing into an empty or inverted rectangle: no need to decode.
    if (dest.IsEmpty()) return;
    const int64_t width = int64_t{dest.Right} - dest.Left;
    const int64_t height = int64_t{dest.Bottom} - dest.Top;
    if (width > kMaxImageSide || height > kMaxImageSide) throw Error("Zielrechteck ist zu groß");
    // The part of dest on the canvas, relative to dest.
    const TRect onCanvas{std::max(dest.Left, 0), std::max(dest.Top, 0),
                         std::min(dest.Right, canvas.Width()),
                         std::min(dest.Bottom, canvas.Height())};
    if (onCanvas.IsEmpty()) return;
    const int64_t canvasPixels = int64_t{canvas.Width()} * canvas.Height();

    // What the codec decodes for dest (JPEG: the smallest DCT scale covering it). When that is
    // no larger than the canvas it is kept as it is and stretched by the canvas, so draws at
    // other sizes it covers (and the tiles of a texture) need no second decode. Otherwise the
    // codec stretches its rows to dest itself and keeps only the part on the canvas.
    const ImageInfo natural =
        FCodec.decodedSize(FInfo, static_cast<int32_t>(width), static_cast<int32_t>(height));
    Decoded want;
    if (int64_t{natural.Width} * natural.Height <= canvasPixels) {
        want.Stretched = false;
        want.Width = natural.Width;
        want.Height = natural.Height;
        want.Part = Rect(0, 0, natural.Width, natural.Height);
    } else {
        want.Stretched = true;
        want.Width = static_cast<int32_t>(width);
        want.Height = static_cast<int32_t>(height);
        want.Part = TRect{onCanvas.Left - dest.Left, onCanvas.Top - dest.Top,
                          onCanvas.Right - dest.Left, onCanvas.Bottom - dest.Top};
    }
    const bool have =
        FDecoded && FDecoded->Stretched == want.Stretched && FDecoded->Width == want.Width &&
        FDecoded->Height == want.Height && FDecoded->Part.Left <= want.Part.Left &&
        FDecoded->Part.Top <= want.Part.Top && FDecoded->Part.Right >= want.Part.Right &&
        FDecoded->Part.Bottom >= want.Part.Bottom;
    if (!have) {
        FDecoded.reset(); // free the old decode before making the new one
        DecodeOptions options;
        options.MinWidth = static_cast<int32_t>(width);
        options.MinHeight = static_cast<int32_t>(height);
        if (want.Stretched) {
            options.OutWidth = want.Width;
            options.OutHeight = want.Height;
            options.Part = want.Part;
        }
        options.Progress = FProgress;
        options.Poll = FPoll;
        options.DecoderMemory = FDecoderMemory;
        PictureFile* file = FFile.get();
        options.Consumed = [file](size_t offset) { file->Release(offset); };
        FFile->Rewind();
        want.Image = FCodec.decode(FFile->Bytes(), options);
        FFile->Release(SIZE_MAX);
        // A codec that does not stretch returns the picture at its own size.
        if (want.Stretched &&
            (want.Image.Width != want.Part.Width() || want.Image.Height != want.Part.Height())) {
            want.Stretched = false;
            want.Part = Rect(0, 0, want.Image.Width, want.Image.Height);
        }
        FDecoded = std::move(want);
    }
    const Decoded& d = *FDecoded;
    if (d.Stretched) {
        canvas.DrawImage(
            Bounds(dest.Left + d.Part.Left, dest.Top + d.Part.Top, d.Part.Width(), d.Part.Height()),
            d.Image);
    } else {
        canvas.DrawImage(dest, d.Image);
    }
}

} // namespace lumadeck
