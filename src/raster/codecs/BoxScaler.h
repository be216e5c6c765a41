#pragma once
// Decoding straight to the size a picture is drawn at, for codecs whose libraries hand out
// full-size pixels: the pixels are fed in as they are decoded and averaged into the smaller
// picture at once (each output pixel is the mean of the source pixels it covers, weighted by
// their alpha), so the full-size picture never exists in memory as a whole. Rows may arrive in
// any order and in pieces; an output row is finished, and its sums freed, as soon as all the
// source pixels it covers are in.
//
// The output follows the PixelImage rules: alpha is 0 or 255 (an averaged alpha of at least
// 128 counts as opaque, as a GIF pixel either is or is not transparent), and colours stay
// unpremultiplied.
#include "ImageCodec.h"

#include <cstdint>
#include <memory>
#include <vector>

namespace lumadeck {

// The size a scaling codec decodes a picture of upright size full to when at least
// minWidth x minHeight is asked for: exactly that, but never larger than the picture; the
// full size when either minimum is 0.
ImageInfo BoxScaledSize(const ImageInfo& full, int32_t minWidth, int32_t minHeight);

// Makes the alpha of every pixel 0 or 255 by the rule above and sets HasTransparency.
void MakeTransparencyBinary(PixelImage& image);

class BoxScaler {
public:
    // A source of sourceWidth x sourceHeight pixels becomes a picture of width x height (each
    // side at most the source's; checked against maxPixels). opaque: every source pixel has
    // alpha 255, which saves the weighting.
    BoxScaler(int32_t sourceWidth, int32_t sourceHeight, int32_t width, int32_t height, bool opaque,
              int64_t maxPixels = kMaxImagePixels);
    BoxScaler(const BoxScaler&) = delete;
    BoxScaler& operator=(const BoxScaler&) = delete;
    ~BoxScaler();

    // count source pixels (0xAARRGGBB, unpremultiplied) of source row y from column x on.
    // Each source pixel must be given exactly once.
    void Add(int32_t y, int32_t x, const uint32_t* pixels, int32_t count);
    void AddRow(int32_t y, const uint32_t* pixels) { Add(y, 0, pixels, FSourceWidth); }

    // Source rows fully given so far, for progress reports (rows given whole only).
    int64_t RowsDone() const { return FRowsDone; }

    // The finished picture. Throws Error when some source pixels were never given.
    PixelImage Finish();

private:
    void FinishRow(int32_t outY);

    int32_t FSourceWidth, FSourceHeight;
    bool FOpaque;
    bool FIdentity; // same size: pixels are copied, nothing is summed
    PixelImage FImage;
    std::vector<int32_t> FColumn;       // output column of each source column
    std::vector<uint32_t> FColumnCount; // source columns per output column
    std::vector<int32_t> FRowOf;        // output row of each source row
    std::vector<uint32_t> FRowCount;    // source rows per output row
    std::vector<int64_t> FMissing;      // source pixels still missing per output row
    // Sums per output row, made when the row's first pixel arrives: blue, green, red
    // (weighted by alpha unless opaque) and alpha, per output pixel.
    std::vector<std::unique_ptr<uint64_t[]>> FSums;
    int64_t FRowsDone = 0;
};

} // namespace lumadeck
