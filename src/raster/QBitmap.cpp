#include "raster/QBitmap.h"

#include <algorithm>
#include <cstring>

namespace lumadeck {

TQBitmap::TQBitmap() = default;

TQBitmap::TQBitmap(int32_t AWidth, int32_t AHeight) : TQBitmap() {
    // A new platform bitmap area is white, so every pixel reads 0xFFFFFF.
    FBitmap.SetWidth(AWidth);
    FBitmap.SetHeight(AHeight);
    LoadFromBitmap(FBitmap);
}

TQBitmap::~TQBitmap() {
    // The handler points at this object; the bitmap dies with it, but be tidy.
    FBitmap.OnChange = nullptr;
}

void TQBitmap::LoadFromBitmap(TBitmap& Source) {
    if (&Source != &FBitmap) FBitmap.Assign(Source); // fires BitmapChanged once installed
    FWidth = Source.Width();
    FHeight = Source.Height();

    FHeader = TBitmapInfoHeader{};
    FHeader.biWidth = FBitmap.Width();
    FHeader.biHeight = -FBitmap.Height();
    FPadding = (FWidth * 3) % 4 == 0 ? 0 : 4 - (FWidth * 3) % 4;
    FStride = FWidth * 3 + FPadding;

    // An empty bitmap delivers no rows: keep the store, its row table and Modified as they are.
    if (GetRows24(FBitmap, nullptr, FStride) == 0) return;

    // TBitmap's size limits keep (Height + 1) * Stride well inside 32 bits.
    FStore.resize(static_cast<size_t>(FHeight + 1) * FStride);
    GetRows24(FBitmap, FStore.data(), FStride);
    FStoreWidth = FWidth;
    FStoreHeight = FHeight;
    FModified = false;
    ++FVersion;
    FBitmap.OnChange = [this] { BitmapChanged(); };

    FRowOffsets.resize(static_cast<size_t>(FHeight) + 1);
    for (int32_t i = 0; i <= FHeight; ++i)
        FRowOffsets[i] = i * FStride;
}

void TQBitmap::BitmapChanged() {
    LoadFromBitmap(FBitmap);
}

void TQBitmap::Draw(Canvas& canvas) const {
    if (FStoreWidth <= 0 || FStoreHeight <= 0) return;
    DrawRows24(canvas, 0, 0, std::min(FWidth, FStoreWidth), std::min(FHeight, FStoreHeight),
               FStore.data(), FStride);
}

uint32_t TQBitmap::GetPixel(int32_t X, int32_t Y) const {
    // Only a load that stopped at the probe leaves Width/Height apart from the store; one of
    // them is 0 then, and nothing is read.
    if (FWidth <= 0 || FHeight <= 0 || FWidth != FStoreWidth || FHeight != FStoreHeight) return 0;
    X = Wrap(X, FWidth);
    Y = Wrap(Y, FHeight);
    const uint8_t* p = FStore.data() + FRowOffsets[Y] + 3 * X;
    return uint32_t{p[2]} << 16 | uint32_t{p[1]} << 8 | p[0];
}

void TQBitmap::SetPixel(int32_t X, int32_t Y, uint32_t Color) {
    if (X < 0 || X >= FWidth || Y < 0 || Y >= FHeight) return;
    if (FWidth != FStoreWidth || FHeight != FStoreHeight) return;
    uint8_t* p = FStore.data() + FRowOffsets[Y] + 3 * X;
    p[0] = static_cast<uint8_t>(Color);
    p[1] = static_cast<uint8_t>(Color >> 8);
    p[2] = static_cast<uint8_t>(Color >> 16);
    FModified = true;
    ++FVersion;
}

void TQBitmap::FlushToBitmap() {
    if (!FModified) return;
    // The bitmap's size follows every load, so these only matter after a load that stopped at
    // the probe; each of them reloads the store through the change event.
    if (FBitmap.Width() != FWidth) FBitmap.SetWidth(FWidth);
    if (FBitmap.Height() != FHeight) FBitmap.SetHeight(FHeight);
    // SetDIBits; drawing the store onto the bitmap's canvas as well would write the same
    // pixels a second time.
    SetRows24(FBitmap, FStore.data(), std::min(FWidth, FStoreWidth),
              std::min(FHeight, FStoreHeight), FStride);
}

void TQBitmap::SetWidth(int32_t W) {
    FlushToBitmap();
    FBitmap.SetWidth(W);
    FWidth = W;
    LoadFromBitmap(FBitmap);
}

void TQBitmap::SetHeight(int32_t H) {
    FlushToBitmap();
    FBitmap.SetHeight(H);
    FHeight = H;
    LoadFromBitmap(FBitmap);
}

TBitmap& TQBitmap::Bitmap() {
    FlushToBitmap();
    return FBitmap;
}

void TQBitmap::Clear() {
    std::fill(FStore.begin(), FStore.end(), uint8_t{0});
    ++FVersion;
}

} // namespace lumadeck
