#pragma once
// TQBitmap: fast access to the single pixels of a platform bitmap. It keeps its own copy of the
// pixels as 24-bit rows (blue, green, red; each row padded to a multiple of 4 bytes) plus one
// spare row, and a table of row start offsets. Reads and writes work on that copy; the copy
// goes back into the platform bitmap when Bitmap() is asked for, and is reloaded whenever the
// platform bitmap announces a change (unflushed writes are lost then).
// Pixel values are 0x00RRGGBB. Not thread-safe: one thread uses an instance at a time.
#include "platform/Bitmap.h"

#include <cstdint>
#include <vector>

namespace lumadeck {

// The system's bitmap information header describing the store: 24 bits per pixel, top-down
// (negative height), no compression.
struct TBitmapInfoHeader {
    uint32_t biSize = 40;
    int32_t biWidth = 0;
    int32_t biHeight = 0;
    uint16_t biPlanes = 1;
    uint16_t biBitCount = 24;
    uint32_t biCompression = 0; // BI_RGB
    uint32_t biSizeImage = 0;
    int32_t biXPelsPerMeter = 0;
    int32_t biYPelsPerMeter = 0;
    uint32_t biClrUsed = 0;
    uint32_t biClrImportant = 0;
};

class TQBitmap {
public:
    // Empty: Width and Height 0, empty store, a new empty Bitmap, Modified false.
    TQBitmap();
    // A white AWidth x AHeight pixel bitmap.
    TQBitmap(int32_t AWidth, int32_t AHeight);
    TQBitmap(const TQBitmap&) = delete;
    TQBitmap& operator=(const TQBitmap&) = delete;
    virtual ~TQBitmap();

    // Copies Source into the own bitmap (unless it is the own bitmap) and into the store.
    // An empty source stops after the size is taken: the store keeps its previous state.
    void LoadFromBitmap(TBitmap& Source);
    // Puts all pixels at the canvas's top-left corner (SetDIBitsToDevice).
    void Draw(Canvas& canvas) const;

    // Reads one pixel; coordinates outside wrap (see Wrap). 0 for an empty pixel bitmap.
    uint32_t GetPixel(int32_t X, int32_t Y) const;
    // Writes one pixel; coordinates outside are ignored.
    void SetPixel(int32_t X, int32_t Y, uint32_t Color);

    int32_t Width() const { return FWidth; }
    int32_t Height() const { return FHeight; }
    void SetWidth(int32_t W);
    void SetHeight(int32_t H);

    // Flushes pending pixel writes into the platform bitmap and returns it.
    TBitmap& Bitmap();
    // Every byte of the store, the spare row included, becomes 0.
    void Clear();

    bool Modified() const { return FModified; }
    int32_t Stride() const { return FStride; }
    int32_t Padding() const { return FPadding; }
    const TBitmapInfoHeader& Header() const { return FHeader; }
    // The store: (Height + 1) * Stride bytes after a successful load.
    size_t StoreSize() const { return FStore.size(); }
    // Row table: entry i is i * Stride, for i from 0 to Height.
    const std::vector<int32_t>& RowOffsets() const { return FRowOffsets; }

    // Raw rows of the store for pixel loops. Row y starts at ScanLine(y); writes through it
    // must be followed by MarkModified so that the next Bitmap() flushes them.
    uint8_t* ScanLine(int32_t y) { return FStore.data() + FRowOffsets[y]; }
    const uint8_t* ScanLine(int32_t y) const { return FStore.data() + FRowOffsets[y]; }
    void MarkModified() {
        FModified = true;
        ++FVersion;
    }
    // Counts every change of the store's content (loads, writes, Clear), so holders of data
    // derived from the pixels can tell when it is stale.
    uint64_t Version() const { return FVersion; }

    // The wrap rule of GetPixel: v inside 0..n-1 stays; otherwise |v rem n| (truncating
    // remainder). So -1 becomes 1 and n becomes 0. n must be positive.
    static int32_t Wrap(int32_t v, int32_t n) {
        if (v >= 0 && v < n) return v;
        int32_t r = v % n;
        return r < 0 ? -r : r;
    }

protected:
    void FlushToBitmap();
    void BitmapChanged();

private:
    TBitmap FBitmap;
    std::vector<uint8_t> FStore;
    int32_t FPadding = 0;
    int32_t FStride = 0;
    TBitmapInfoHeader FHeader;
    bool FModified = false;
    int32_t FWidth = 0;
    int32_t FHeight = 0;
    std::vector<int32_t> FRowOffsets;
    // Geometry of what the store holds; differs from Width/Height only after a load that
    // stopped at the probe (an empty bitmap), when pixel access is refused.
    int32_t FStoreWidth = 0;
    int32_t FStoreHeight = 0;
    uint64_t FVersion = 0;
};

} // namespace lumadeck
