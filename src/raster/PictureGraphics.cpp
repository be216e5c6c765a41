#include "PictureGraphics.h"

#include "Canvas.h"

#include <algorithm>
#include <cstdint>
#include <utility>

namespace lumadeck {
namespace {

// b - a for a < b, at most INT32_MAX (the difference of two int32 may not fit one).
int32_t Extent(int32_t a, int32_t b) {
    return static_cast<int32_t>(std::min<int64_t>(int64_t{b} - a, INT32_MAX));
}

} // namespace

void PixelGraphic::Draw(Canvas& canvas, const TRect& dest) const {
    if (dest.IsEmpty() || FImage.Empty()) return;
    canvas.DrawImage(dest, FImage);
}

ScaledGraphic::ScaledGraphic(const ImageCodec& codec, std::vector<uint8_t> data,
                             const ImageInfo& info, DecodeProgress progress)
    : FCodec(codec), FData(std::move(data)), FInfo(info), FProgress(std::move(progress)) {}

void ScaledGraphic::Draw(Canvas& canvas, const TRect& dest) const {
    // The canvas draws nothing into an empty or inverted rectangle: no need to decode.
    if (dest.IsEmpty()) return;
    const int32_t minWidth = Extent(dest.Left, dest.Right);
    const int32_t minHeight = Extent(dest.Top, dest.Bottom);
    const ImageInfo size = FCodec.decodedSize(FInfo, minWidth, minHeight);
    if (!FDecoded || FDecoded->Width != size.Width || FDecoded->Height != size.Height) {
        FDecoded.reset(); // free the old decode before making the new one
        DecodeOptions options;
        options.MinWidth = minWidth;
        options.MinHeight = minHeight;
        options.Progress = FProgress;
        FDecoded = FCodec.decode(FData, options);
    }
    canvas.DrawImage(dest, *FDecoded);
}

} // namespace lumadeck
