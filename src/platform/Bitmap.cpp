/*
 * Keeps a picture as one block of 32-bit pixels, row after row without padding, so the width is
 * also the distance between rows. Operations that set a size or replace the pixels finish the
 * block and both dimensions first and call Changed last, so a handler sees a consistent bitmap.
 * Drawing through the canvas works on the same block and reaches the same event through Announce.
 * The 24-bit row functions convert straight from and to the rows and stay silent.
 */
#include "platform/Bitmap.h"

#include "platform/LargeBlocks.h"
#include "platform/PixelRows.h"
#include "util/Errors.h"

#include <algorithm>
#include <cstring>

namespace lumadeck {

namespace {

constexpr uint32_t White = 0xFFFFFF;

// The sides are tested first, so the product is formed only from sides up to 65535 and cannot
// overflow. 16384 x 16384 is exactly the pixel limit and passes; 16385 x 16384 throws.
void CheckSize(int64_t width, int64_t height) {
    if (width < 0 || height < 0 || width > TBitmap::MaxSide || height > TBitmap::MaxSide ||
        width * height > TBitmap::MaxPixels)
        throw Error("Ungültige Bildgröße " + std::to_string(width) + " × " +
                    std::to_string(height));
}

} // namespace

int32_t TBitmapCanvas::Width() const {
    return FOwner.FWidth;
}
int32_t TBitmapCanvas::Height() const {
    return FOwner.FHeight;
}

Canvas::PixelAccess TBitmapCanvas::BeginAccess() const {
    return PixelAccess{FOwner.FPixels.data(), FOwner.FWidth, FOwner.FHeight, FOwner.FWidth};
}

void TBitmapCanvas::Announce(const TRect&, bool raw) {
    if (!raw) FOwner.Changed();
}

TBitmap::TBitmap() = default;

TBitmap::TBitmap(int32_t width, int32_t height) {
    Resize(width, height);
}

TBitmap::~TBitmap() = default;

void TBitmap::Draw(lumadeck::Canvas& canvas, const TRect& dest) const {
    canvas.CopyRect(dest, FCanvas, TRect{0, 0, FWidth, FHeight});
}

void TBitmap::Resize(int32_t width, int32_t height) {
    CheckSize(width, height);
    if (width == FWidth && height == FHeight) return;
    std::vector<uint32_t> pixels;
    AssignLargeBlock(pixels, static_cast<size_t>(width) * height, White);
    // Going from 4 x 3 to 2 x 5 keeps 2 columns and 3 rows. Old rows start 4 pixels apart and new
    // ones 2, so the rows are copied one by one.
    const int32_t w = std::min(width, FWidth), h = std::min(height, FHeight);
    for (int32_t y = 0; y < h; ++y)
        std::memcpy(pixels.data() + static_cast<size_t>(y) * width, ScanLine(y),
                    static_cast<size_t>(w) * sizeof(uint32_t));
    // The old pixels and size are untouched up to here, so a failed allocation leaves the bitmap
    // as it was.
    FPixels.swap(pixels);
    FWidth = width;
    FHeight = height;
}

void TBitmap::SetWidth(int32_t width) {
    SetSize(width, FHeight);
}

void TBitmap::SetHeight(int32_t height) {
    SetSize(FWidth, height);
}

void TBitmap::SetSize(int32_t width, int32_t height) {
    if (width == FWidth && height == FHeight) {
        CheckSize(width, height);
        return;
    }
    Resize(width, height);
    Changed();
}

void TBitmap::Reset(int32_t width, int32_t height, TColor color) {
    CheckSize(width, height);
    AssignLargeBlock(FPixels, static_cast<size_t>(width) * height, ColorToPixel(color) & 0xFFFFFF);
    FWidth = width;
    FHeight = height;
    Changed();
}

void TBitmap::Assign(const TBitmap& source) {
    if (&source == this) return;
    FPixels = source.FPixels;
    FWidth = source.FWidth;
    FHeight = source.FHeight;
    Changed();
}

void TBitmap::TakeOver(TBitmap& source) {
    if (&source == this) return;
    FPixels = std::move(source.FPixels);
    FWidth = source.FWidth;
    FHeight = source.FHeight;
    // A moved-from vector has unspecified contents; clearing it makes the block match the 0 x 0
    // size.
    source.FPixels = {};
    source.FWidth = 0;
    source.FHeight = 0;
    Changed();
    source.Changed();
}

void TBitmap::Assign(const PixelImage& image) {
    const int32_t w = std::max(image.Width, 0), h = std::max(image.Height, 0);
    CheckSize(w, h);
    if (image.Pixels.size() < static_cast<size_t>(w) * h) throw Error("Bilddaten unvollständig");
    std::vector<uint32_t> pixels;
    AssignLargeBlock(pixels, static_cast<size_t>(w) * h, 0u);
    for (size_t i = 0; i < pixels.size(); ++i) {
        uint32_t p = image.Pixels[i];
        // There is no blending: 0x80FF0000 becomes plain 0xFF0000, and only alpha 0 turns white.
        pixels[i] = (p >> 24) ? (p & 0xFFFFFF) : White;
    }
    FPixels.swap(pixels);
    FWidth = w;
    FHeight = h;
    Changed();
}

void TBitmap::Changed() {
    if (OnChange) OnChange();
}

int32_t GetRows24(const TBitmap& bitmap, uint8_t* rows, ptrdiff_t stride) {
    if (bitmap.Empty()) return 0;
    if (rows != nullptr) {
        for (int32_t y = 0; y < bitmap.Height(); ++y)
            Pack32To24(bitmap.ScanLine(y), rows + y * stride, static_cast<size_t>(bitmap.Width()));
    }
    return bitmap.Height();
}

void SetRows24(TBitmap& bitmap, const uint8_t* rows, int32_t width, int32_t height,
               ptrdiff_t stride) {
    if (rows == nullptr) return;
    const int32_t w = std::min(width, bitmap.Width()), h = std::min(height, bitmap.Height());
    // A negative width must stop here, because the cast to size_t below would make it huge; a
    // negative height just skips the loop.
    if (w <= 0) return;
    for (int32_t y = 0; y < h; ++y)
        Expand24To32(rows + y * stride, bitmap.ScanLine(y), static_cast<size_t>(w));
}

} // namespace lumadeck
