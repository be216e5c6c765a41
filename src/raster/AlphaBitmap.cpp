#include "raster/AlphaBitmap.h"

#include "platform/PixelRows.h"
#include "raster/BlendRows.h"
#include "raster/KeyWeights.h"

#include <algorithm>

namespace lumadeck {

talphabitmap::talphabitmap()
    : TQBitmap(), FMask(std::make_unique<TQBitmap>()), FWork(std::make_unique<TQBitmap>()) {}

talphabitmap::talphabitmap(int32_t AWidth, int32_t AHeight)
    : TQBitmap(AWidth, AHeight), FMask(std::make_unique<TQBitmap>(AWidth, AHeight)),
      FWork(std::make_unique<TQBitmap>()) {}

talphabitmap::talphabitmap(TBitmap& Source, uint32_t AKeyColor, int32_t ATolerance)
    : talphabitmap() {
    LoadFromBitmap(Source);
    KeyColor = AKeyColor;
    Tolerance = ATolerance;
    BuildMask();
}

talphabitmap::~talphabitmap() = default;

void talphabitmap::BuildMask() {
    TQBitmap& mask = *FMask;
    if (mask.Width() != Width()) mask.SetWidth(Width());
    if (mask.Height() != Height()) mask.SetHeight(Height());
    mask.Clear();

    const int32_t w = Width(), h = Height();
    if (w <= 0 || h <= 0 || mask.Width() != w || mask.Height() != h) return;

    std::vector<uint8_t> weights;
    BuildKeyWeights(
        w, h,
        [&](int32_t y, uint32_t* scratch) {
            Expand24To32(ScanLine(y), scratch, static_cast<size_t>(w));
            return static_cast<const uint32_t*>(scratch);
        },
        KeyColor, Tolerance, EdgeSmoothing, weights);

    for (int32_t y = 0; y < h; ++y) {
        const uint8_t* in = weights.data() + static_cast<size_t>(y) * w;
        uint8_t* row = mask.ScanLine(y);
        for (int32_t x = 0; x < w; ++x)
            row[3 * x] = row[3 * x + 1] = row[3 * x + 2] = in[x];
    }
    // Bring the mask's platform bitmap up to date (the flush of Bitmap()) and reload the store
    // from it, which leaves the mask's Modified false.
    mask.MarkModified();
    mask.LoadFromBitmap(mask.Bitmap());

    FWeights = std::move(weights);
    FWeightsVersion = mask.Version();
}

void talphabitmap::RefreshWeights() {
    const TQBitmap& mask = *FMask;
    const int32_t w = Width(), h = Height();
    const size_t n = static_cast<size_t>(w) * h;
    if (FWeightsVersion == mask.Version() && FWeights.size() == n) return;
    FWeights.resize(n);
    const bool sameSize = mask.Width() == w && mask.Height() == h;
    for (int32_t y = 0; y < h; ++y) {
        uint8_t* out = FWeights.data() + static_cast<size_t>(y) * w;
        if (sameSize && mask.StoreSize() > 0) {
            const uint8_t* row = mask.ScanLine(y);
            for (int32_t x = 0; x < w; ++x)
                out[x] = row[3 * x];
        } else {
            // A mask of another size: its pixels wrap as GetPixel has it.
            for (int32_t x = 0; x < w; ++x)
                out[x] = mask.GetPixel(x, y) & 0xFF;
        }
    }
    FWeightsVersion = mask.Version();
}

void talphabitmap::DrawBlended(Canvas& canvas, int32_t X, int32_t Y, int32_t Alpha) {
    const int32_t w = Width(), h = Height();
    if (w <= 0 || h <= 0 || StoreSize() == 0) return;
    Alpha = std::clamp(Alpha, 0, 255);

    TQBitmap& work = *FWork;
    if (work.Width() != w) {
        work.SetWidth(w);
        FWorkBitmap = &work.Bitmap();
    }
    if (work.Height() != h) {
        work.SetHeight(h);
        FWorkBitmap = &work.Bitmap();
    }
    RefreshWeights();

    // The background read from the canvas into Work, the blend in Work and the write-back of
    // Work onto the canvas happen in one pass over the canvas's own pixels: each pixel is read,
    // blended and written back while it is in a register, and the result also lands in Work.
    // Parts of the area outside the canvas are neither read nor written; Work keeps what it
    // held there.
    const int32_t workStride = work.Stride();
    uint8_t* const workRows = work.ScanLine(0);
    ModifyPixels(canvas, Bounds(X, Y, w, h),
                 [&](int32_t row, int32_t column, uint32_t* pixels, int32_t count) {
                     blend::BlendScreenRow(
                         pixels, workRows + static_cast<ptrdiff_t>(row) * workStride + 3 * column,
                         ScanLine(row) + 3 * column,
                         FWeights.data() + static_cast<size_t>(row) * w + column,
                         static_cast<size_t>(count), Alpha);
                 });
    // Work holds the result; its bitmap catches up whenever someone asks for it.
    work.MarkModified();
}

} // namespace lumadeck
