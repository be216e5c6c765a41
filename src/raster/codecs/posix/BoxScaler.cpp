/*
 * Shrinks a picture by averaging the source pixels that fall into each output pixel, and makes its
 * transparency binary. The constructor assigns source columns and rows to output ones; AddRow
 * takes source rows in any order, each once, and sums them until an output row is complete, which
 * FinishRow averages and hands to the sink. Finish comes last and rejects a picture with rows
 * missing. BoxScaledPicture joins the scaler to the step that turns its rows upright.
 */
#include "raster/codecs/BoxScaler.h"

#include "raster/codecs/Orientation.h"
#include "util/Errors.h"

#include <algorithm>
#include <cstring>

namespace lumadeck {
namespace {

// Binary transparency: an alpha of at least half counts as opaque.
inline uint32_t Thresholded(uint32_t pixel) {
    // The colour bits stay as they are: 0x80112233 becomes 0xFF112233, and 0x7F112233 becomes
    // 0x00112233.
    return (pixel >> 24) >= 128 ? (pixel | 0xFF000000u) : (pixel & 0x00FFFFFFu);
}

} // namespace

// Works in place and sets the flag from the pixels as they are afterwards, whatever it said
// before; a picture without pixels ends up without transparency.
void MakeTransparencyBinary(PixelImage& image) {
    bool transparent = false;
    for (uint32_t& p : image.Pixels) {
        p = Thresholded(p);
        transparent |= (p >> 24) == 0;
    }
    image.HasTransparency = transparent;
}

// Each side is capped on its own, so the proportions can change: 4000 x 3000 asked for at 500 x
// 4000 gives 500 x 3000. A side of zero or less asks for the full size.
ImageInfo BoxScaledSize(const ImageInfo& full, int32_t minWidth, int32_t minHeight) {
    if (minWidth <= 0 || minHeight <= 0) return full;
    return ImageInfo{std::min(minWidth, full.Width), std::min(minHeight, full.Height)};
}

BoxScaler::BoxScaler(int32_t sourceWidth, int32_t sourceHeight, int32_t width, int32_t height,
                     bool opaque, RowSink sink)
    : FSourceWidth(sourceWidth), FSourceHeight(sourceHeight), FWidth(width), FOpaque(opaque),
      FSink(std::move(sink)) {
    CheckImageSize(sourceWidth, sourceHeight);
    // Since the output is no larger than the source, each output column and row gets at least one
    // source pixel, and the divisors in FinishRow cannot be zero.
    if (width > sourceWidth || height > sourceHeight || width <= 0 || height <= 0)
        throw Error("Bildgröße für die Verkleinerung ungültig");
    FOut.resize(static_cast<size_t>(width));
    FColumn.resize(static_cast<size_t>(sourceWidth));
    FColumnCount.assign(static_cast<size_t>(width), 0);
    for (int32_t x = 0; x < sourceWidth; ++x) {
        // Multiplied in 64 bits, as the product can exceed 32. Five columns drawn as two go to 0,
        // 0, 0, 1, 1, so the counts are 3 and 2.
        FColumn[x] = static_cast<int32_t>(int64_t{x} * width / sourceWidth);
        ++FColumnCount[FColumn[x]];
    }
    FRowOf.resize(static_cast<size_t>(sourceHeight));
    FRowCount.assign(static_cast<size_t>(height), 0);
    for (int32_t y = 0; y < sourceHeight; ++y) {
        FRowOf[y] = static_cast<int32_t>(int64_t{y} * height / sourceHeight);
        ++FRowCount[FRowOf[y]];
    }
    // FMissing is counted down as rows arrive, while FRowCount stays as the divisor for the
    // averages.
    FMissing = FRowCount;
    FGiven.assign(static_cast<size_t>(sourceHeight), false);
    FSums.resize(static_cast<size_t>(height));
}

BoxScaler::~BoxScaler() = default;

void BoxScaler::AddRow(int32_t y, const uint32_t* pixels) {
    // A row given twice would be summed twice and complete its output row too early.
    if (y < 0 || y >= FSourceHeight || FGiven[y]) throw Error("Bildzeile ungültig");
    FGiven[y] = true;
    const int32_t outY = FRowOf[y];
    // FOpaque is not consulted on this path, so rows of an opaque picture must arrive with alpha
    // 255.
    if (FWidth == FSourceWidth && FRowCount[outY] == 1) {
        // One source row per output row, and no columns to merge: a copy.
        for (int32_t x = 0; x < FWidth; ++x)
            FOut[x] = Thresholded(pixels[x]);
        FMissing[outY] = 0;
        FSink(outY, FOut.data());
        return;
    }
    std::unique_ptr<uint64_t[]>& sums = FSums[outY];
    // Four sums per output pixel (blue, green, red, alpha), zeroed by make_unique. They exist just
    // while their output row is incomplete.
    if (!sums) sums = std::make_unique<uint64_t[]>(static_cast<size_t>(FWidth) * 4);
    const int32_t* column = FColumn.data();
    uint64_t* s = sums.get();
    if (FOpaque) {
        for (int32_t x = 0; x < FSourceWidth; ++x) {
            const uint32_t p = pixels[x];
            uint64_t* t = s + 4 * column[x];
            t[0] += p & 0xFF;
            t[1] += (p >> 8) & 0xFF;
            t[2] += (p >> 16) & 0xFF;
        }
    } else {
        for (int32_t x = 0; x < FSourceWidth; ++x) {
            const uint32_t p = pixels[x];
            const uint32_t a = p >> 24;
            uint64_t* t = s + 4 * column[x];
            // Colours are weighted by alpha, so that the hidden colour of a transparent pixel does
            // not tint its neighbours.
            t[0] += (p & 0xFF) * a;
            t[1] += ((p >> 8) & 0xFF) * a;
            t[2] += ((p >> 16) & 0xFF) * a;
            t[3] += a;
        }
    }
    if (--FMissing[outY] == 0) FinishRow(outY);
}

void BoxScaler::FinishRow(int32_t outY) {
    const uint64_t* s = FSums[outY].get();
    const uint64_t rows = FRowCount[outY];
    for (int32_t x = 0; x < FWidth; ++x, s += 4) {
        // The number of source pixels averaged here; adding half of it rounds to nearest. For 3
        // rows of 2 columns and a sum of 1000, (1000 + 3) / 6 gives 167.
        const uint64_t n = rows * FColumnCount[x];
        uint32_t pixel;
        if (FOpaque) {
            pixel = 0xFF000000u | static_cast<uint32_t>((s[2] + n / 2) / n) << 16 |
                    static_cast<uint32_t>((s[1] + n / 2) / n) << 8 |
                    static_cast<uint32_t>((s[0] + n / 2) / n);
        } else if (s[3] == 0) {
            pixel = 0; // nothing but transparent pixels
        } else {
            // Colour is divided by the alpha sum, alpha by the pixel count. An opaque pixel of red
            // 200 beside a transparent one gives red (51000 + 127) / 255 = 200 and alpha (255 + 1)
            // / 2 = 128, which Thresholded then makes opaque.
            const uint64_t a = s[3];
            const uint32_t alpha = static_cast<uint32_t>((a + n / 2) / n);
            pixel = std::min<uint32_t>(alpha, 255) << 24 |
                    static_cast<uint32_t>((s[2] + a / 2) / a) << 16 |
                    static_cast<uint32_t>((s[1] + a / 2) / a) << 8 |
                    static_cast<uint32_t>((s[0] + a / 2) / a);
        }
        FOut[x] = Thresholded(pixel);
    }
    // The finished row is in FOut, which the next one overwrites: the sink must use it before it
    // returns.
    FSums[outY].reset();
    FSink(outY, FOut.data());
}

void BoxScaler::Finish() {
    for (uint32_t missing : FMissing)
        if (missing != 0) throw Error("Bild ist unvollständig");
}

namespace {

// The stored size of an upright size under an orientation.
ImageInfo StoredSize(const ImageInfo& upright, int orientation) {
    // The scaler works on rows as stored, so a transposing orientation swaps the sides: 300 x 400
    // upright is 400 x 300 here.
    return OrientationTransposes(orientation) ? ImageInfo{upright.Height, upright.Width} : upright;
}

} // namespace

// The sink holds this object's address, so the object must stay where it was built while rows are
// added.
BoxScaledPicture::BoxScaledPicture(int32_t storedWidth, int32_t storedHeight,
                                   const ImageInfo& uprightSize, int orientation, bool opaque,
                                   const DecodeOptions& options)
    : FRows(StoredSize(uprightSize, orientation).Width, StoredSize(uprightSize, orientation).Height,
            orientation, options),
      FScaler(storedWidth, storedHeight, StoredSize(uprightSize, orientation).Width,
              StoredSize(uprightSize, orientation).Height, opaque,
              [this](int32_t y, const uint32_t* row) { FRows.Put(y, row); }) {}

// Finish goes first, so that an incomplete picture throws instead of being returned.
PixelImage BoxScaledPicture::Take() {
    FScaler.Finish();
    return FRows.Take();
}

} // namespace lumadeck
