#pragma once
// The decoder interface behind the picture loader. A codec turns the bytes of one picture file
// into a PixelImage or throws lumadeck::Error; it keeps no state between calls, so one
// instance serves every thread. Damaged, truncated or oversized data always ends in an Error,
// never in a crash, a hang, a leak or output on the console.
//
// Bounded memory: the loader asks for a picture at the size it will be drawn at
// (DecodeOptions::OutWidth x OutHeight, of which only Part), so a codec must never hold the
// whole picture at its declared size. It hands its rows, as it decodes them, to ScaledRows
// (ScaledRows.h), which keeps only the stretched rows of the part asked for; it keeps at most
// a few rows of its own, gives its library a memory limit where the library buffers more
// (kDecoderMemoryLimit), reports progress (the loader gives up a decode by throwing from
// it), tells the loader through Consumed which file bytes it no longer needs, and reads only
// its headers in probe. A codec that returns the picture at its declared size instead still
// draws correctly, only without that bound.
#include "platform/Geometry.h"
#include "platform/PixelImage.h"

#include <cstdint>
#include <functional>
#include <span>
#include <string_view>

namespace lumadeck {

// No picture has a side longer than this (the slideshow's sizes are 16-bit), and no decode
// works through more pixels than kMaxImagePixels (the picture as the file declares it, at the
// scale it is decoded at) or returns more than kMaxOutputPixels; headers claiming more are
// refused before anything large is allocated.
constexpr int32_t kMaxImageSide = 65535;
constexpr int64_t kMaxImagePixels = int64_t{1} << 30;
constexpr int64_t kMaxOutputPixels = int64_t{1} << 28;
// What a decoding library may allocate for one picture besides the rows it hands out. libjpeg
// keeps all coefficients of a progressive picture (2 bytes per sample: 72 MB for a 24-megapixel
// photo with 4:2:0 colour, 96 MB with 4:2:2); the limit lets such photos through and refuses
// what a header merely claims (805 MB for a progressive 16384 x 16384).
constexpr int64_t kDecoderMemoryLimit = int64_t{128} << 20;
// libjxl (and WIC on Windows) hand out only the whole decoded picture (the RGB(A) buffer and
// the library's own frame, about 5 bytes a pixel), so their pictures are bounded by what
// kDecoderMemoryLimit allows at 5 bytes a pixel: about 26.8 megapixels, which lets the
// 24-megapixel photos of phones and cameras through and refuses what a header merely claims.
// HEIF pictures are bounded by what their decoder is estimated to take (DecodeOptions::
// DecoderMemory), and this limit only when no such budget is given.
constexpr int64_t kWholePictureDecodePixels = kDecoderMemoryLimit / 5;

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
    // When both are set, the upright picture (as decoded for MinWidth x MinHeight) is
    // stretched to OutWidth x OutHeight by nearest neighbour, as the canvas stretches (output
    // index i takes source index i * sourceLength / outputLength), and only Part of that
    // (all of it when Part is empty) is returned.
    int32_t OutWidth = 0;
    int32_t OutHeight = 0;
    TRect Part{};
    // A stricter pixel limit than kMaxImagePixels (fuzzers use it to stay fast).
    int64_t MaxPixels = kMaxImagePixels;
    // The memory, in bytes, a decoding library may take for a picture it can only decode whole
    // (HEIF and AVIF pictures coded in one piece); a picture whose decoder is estimated to need
    // more is refused, by probe already, before anything large is allocated. 0: no budget
    // beyond the pixel limits (kWholePictureDecodePixels). The show sets it from the size of
    // the surface it draws on (DecoderMemoryForSurface).
    int64_t DecoderMemory = 0;
    // Called on the decoding thread while the picture is decoded; may be empty. Throwing from
    // it gives up the decode (the exception comes out of decode).
    DecodeProgress Progress{};
    // Called often while the picture is decoded (with every row, and all through a JPEG's input
    // passes), percent or not; may be empty. Throwing from it gives the decode up, so a caller
    // can stop a long decode within a row's time.
    std::function<void()> Poll{};
    // Called with an offset when the decoder needs no byte before it any more; may be empty.
    std::function<void(size_t offset)> Consumed{};
};

class ImageCodec {
public:
    virtual ~ImageCodec() = default;

    virtual std::string_view name() const = 0;
    // True when data begins the way files of this format begin.
    virtual bool sniff(std::span<const uint8_t> data) const = 0;
    // The picture's upright size, from its headers only (and what is cheap to check);
    // options.Progress and Consumed are used as by decode. The default decodes the picture.
    virtual ImageInfo probe(std::span<const uint8_t> data, const DecodeOptions& options = {}) const;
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

// A picture of the given size with every pixel 0 (transparent black), after CheckImageSize
// with the smaller of maxPixels and kMaxOutputPixels.
PixelImage AllocateImage(int64_t width, int64_t height, int64_t maxPixels = kMaxOutputPixels);

// Reports progress at most once per percent; Starting on construction, Ending on finish().
// With options, every update also calls options.Poll.
class ProgressReporter {
public:
    ProgressReporter(const DecodeProgress& progress, int32_t width, int32_t height);
    ProgressReporter(const DecodeOptions& options, int32_t width, int32_t height);
    void update(int64_t done, int64_t total);
    void finish();

private:
    const DecodeProgress& FProgress;
    const std::function<void()>* FPoll = nullptr;
    ImageInfo FSize;
    int FLastPercent = 0;
};

} // namespace lumadeck
