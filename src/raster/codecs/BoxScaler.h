#pragma once
// Decoding straight to the size a picture is drawn at, for codecs whose libraries hand out
// full-size rows: each row is averaged into the smaller picture as it comes (each output pixel
// is the mean of the source pixels it covers, weighted by their alpha), and every output row
// goes on to a sink as soon as all the source rows it covers are in. So only the output rows
// in progress are held, never the full-size picture. Rows may come in any order.
//
// The output follows the PixelImage rules: alpha is 0 or 255 (an averaged alpha of at least
// 128 counts as opaque, as a GIF pixel either is or is not transparent), and colours stay
// unpremultiplied.
#include "raster/codecs/ImageCodec.h"
#include "raster/codecs/ScaledRows.h"

#include <cstdint>
#include <functional>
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
    // Gets output row y (width pixels 0xAARRGGBB), once.
    using RowSink = std::function<void(int32_t y, const uint32_t* row)>;

    // A source of sourceWidth x sourceHeight pixels becomes width x height (each side at
    // most the source's). opaque: every source pixel has alpha 255, which saves the weighting.
    BoxScaler(int32_t sourceWidth, int32_t sourceHeight, int32_t width, int32_t height, bool opaque,
              RowSink sink);
    BoxScaler(const BoxScaler&) = delete;
    BoxScaler& operator=(const BoxScaler&) = delete;
    ~BoxScaler();

    // Source row y: sourceWidth pixels 0xAARRGGBB, unpremultiplied. Each row once.
    void AddRow(int32_t y, const uint32_t* pixels);

    // Throws Error when some source rows were never given.
    void Finish();

private:
    void FinishRow(int32_t outY);

    int32_t FSourceWidth, FSourceHeight, FWidth;
    bool FOpaque;
    RowSink FSink;
    std::vector<uint32_t> FOut;         // one output row
    std::vector<int32_t> FColumn;       // output column of each source column
    std::vector<uint32_t> FColumnCount; // source columns per output column
    std::vector<int32_t> FRowOf;        // output row of each source row
    std::vector<uint32_t> FRowCount;    // source rows per output row
    std::vector<uint32_t> FMissing;     // source rows still missing per output row
    std::vector<bool> FGiven;           // source rows given
    // Sums per output row in progress: blue, green, red (weighted by alpha unless opaque)
    // and alpha, per output pixel.
    std::vector<std::unique_ptr<uint64_t[]>> FSums;
};

// The picture a scaling codec makes of full-size rows: the rows as the decoder stores them
// (before the orientation turns them) are averaged down and then turned upright into a picture
// of uprightSize, of which ScaledRows keeps what the options ask for.
class BoxScaledPicture {
public:
    BoxScaledPicture(int32_t storedWidth, int32_t storedHeight, const ImageInfo& uprightSize,
                     int orientation, bool opaque, const DecodeOptions& options);
    BoxScaledPicture(const BoxScaledPicture&) = delete;
    BoxScaledPicture& operator=(const BoxScaledPicture&) = delete;

    // Stored row y, storedWidth pixels 0xAARRGGBB, unpremultiplied. Each row once.
    void AddRow(int32_t y, const uint32_t* row) { FScaler.AddRow(y, row); }
    // The picture, once every row is in (Error when some never came).
    PixelImage Take();

private:
    ScaledRows FRows;
    BoxScaler FScaler;
};

} // namespace lumadeck
