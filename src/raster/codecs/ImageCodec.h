#pragma once
// The decoder interface behind the picture loader. A codec turns the bytes of one picture file
// into a PixelImage or throws lumadeck::Error; it keeps no state between calls, so one
// instance serves every thread. Damaged, truncated or oversized data always ends in an Error,
// never in a crash, a hang, a leak or output on the console.
#include "PixelImage.h"

#include <cstdint>
#include <functional>
#include <span>
#include <string_view>

namespace lumadeck {

// No picture is decoded with a side longer than this or with more pixels than that; headers
// claiming more are refused before anything large is allocated.
constexpr int32_t kMaxImageSide = 16384;
constexpr int64_t kMaxImagePixels = int64_t{1} << 28;

struct ImageInfo {
    int32_t Width = 0; // upright size at full scale
    int32_t Height = 0;
};

enum class DecodeStage { Starting, Running, Ending };
// size is the size of the picture being decoded (as decode returns it).
using DecodeProgress =
    std::function<void(DecodeStage stage, int percentDone, const ImageInfo& size)>;

struct DecodeOptions {
    // The smallest size (upright, as the picture is shown) the caller will draw the picture
    // at; 0 means full size. Codecs that can decode smaller cheaply return the smallest
    // picture that still covers it (JPEG through DCT scaling) or exactly that size (the codecs
    // that average rows down as they come); the others ignore it and return the full picture.
    int32_t MinWidth = 0;
    int32_t MinHeight = 0;
    // A stricter pixel limit than kMaxImagePixels (fuzzers use it to stay fast).
    int64_t MaxPixels = kMaxImagePixels;
    // Called on the decoding thread while the picture is decoded; may be empty.
    DecodeProgress Progress{};
};

class ImageCodec {
public:
    virtual ~ImageCodec() = default;

    virtual std::string_view name() const = 0;
    // True when data begins the way files of this format begin.
    virtual bool sniff(std::span<const uint8_t> data) const = 0;
    // The picture's upright size. The default decodes the whole picture; codecs that decode
    // lazily read only their headers (and check what is cheap to check).
    virtual ImageInfo probe(std::span<const uint8_t> data) const;
    virtual PixelImage decode(std::span<const uint8_t> data,
                              const DecodeOptions& options = {}) const = 0;
    // True when decode gets much cheaper with a smaller MinWidth/MinHeight, so that a caller
    // should keep the file data and decode once it knows the size it draws at.
    virtual bool decodesScaled() const { return false; }
    // The size decode returns for a picture of upright size full when at least
    // minWidth x minHeight is asked for (full itself for codecs that do not scale).
    virtual ImageInfo decodedSize(const ImageInfo& full, int32_t minWidth,
                                  int32_t minHeight) const {
        (void)minWidth, (void)minHeight;
        return full;
    }
};

// Throws Error unless width x height is a picture size within the limits (and maxPixels).
void CheckImageSize(int64_t width, int64_t height, int64_t maxPixels = kMaxImagePixels);

// A picture of the given size with every pixel 0 (transparent black), after CheckImageSize.
PixelImage AllocateImage(int64_t width, int64_t height, int64_t maxPixels = kMaxImagePixels);

// Reports progress at most once per percent; Starting on construction, Ending on finish().
class ProgressReporter {
public:
    ProgressReporter(const DecodeProgress& progress, int32_t width, int32_t height);
    void update(int64_t done, int64_t total);
    void finish();

private:
    const DecodeProgress& FProgress;
    ImageInfo FSize;
    int FLastPercent = 0;
};

} // namespace lumadeck
