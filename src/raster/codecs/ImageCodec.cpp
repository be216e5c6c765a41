/*
 * Refuses pictures of unusable size, allocates blank ones and passes decoding progress on to the
 * caller. AllocateImage runs the size check before it narrows or allocates anything. A reporter
 * announces the start when built, then expects update calls as work advances and one finish call;
 * exceptions from the callbacks pass through all of these.
 */
#include "raster/codecs/ImageCodec.h"

#include "platform/LargeBlocks.h"
#include "util/Errors.h"

#include <algorithm>
#include <string>

namespace lumadeck {

ImageInfo ImageCodec::probe(std::span<const uint8_t> data, const DecodeOptions& options) const {
    PixelImage image = decode(data, options);
    return ImageInfo{image.Width, image.Height};
}

void CheckImageSize(int64_t width, int64_t height, int64_t maxPixels) {
    if (width <= 0 || height <= 0)
        throw Error("Bild hat keine Pixel (" + std::to_string(width) + " x " +
                    std::to_string(height) + ")");
    // Both sides are at most 65535 here, so the product cannot overflow.
    if (width > kMaxImageSide || height > kMaxImageSide || width * height > kMaxImagePixels ||
        width * height > maxPixels)
        throw Error("Bild ist zu groß (" + std::to_string(width) + " x " + std::to_string(height) +
                    ")");
}

PixelImage AllocateImage(int64_t width, int64_t height, int64_t maxPixels) {
    CheckImageSize(width, height, std::min(maxPixels, kMaxOutputPixels));
    PixelImage image;
    image.Width = static_cast<int32_t>(width);
    image.Height = static_cast<int32_t>(height);
    AssignLargeBlock(image.Pixels, static_cast<size_t>(width * height), 0u);
    return image;
}

// Keeps a reference to progress, not a copy, so the callback must outlive the reporter.
ProgressReporter::ProgressReporter(const DecodeProgress& progress, int32_t width, int32_t height)
    : FProgress(progress), FSize{width, height} {
    if (FProgress) FProgress(DecodeStage::Starting, 0, FSize);
}

ProgressReporter::ProgressReporter(const DecodeOptions& options, int32_t width, int32_t height)
    : ProgressReporter(options.Progress, width, height) {
    // Points into options, which must therefore outlive the reporter too.
    if (options.Poll) FPoll = &options.Poll;
}

void ProgressReporter::update(int64_t done, int64_t total) {
    // Polled before the early return, so a caller can stop a decode that has no progress callback
    // or no known total.
    if (FPoll != nullptr) (*FPoll)();
    if (!FProgress || total <= 0) return;
    int percent = static_cast<int>(done * 100 / total);
    // With a total of 400, done 3 gives 0 and stays silent, 4 reports 1, and 400 gives 100, which
    // is left to finish.
    if (percent > FLastPercent && percent < 100) {
        FLastPercent = percent;
        FProgress(DecodeStage::Running, percent, FSize);
    }
}

void ProgressReporter::finish() {
    if (FProgress) FProgress(DecodeStage::Ending, 100, FSize);
}

} // namespace lumadeck
