#pragma once
// The component library's bitmap: a picture in memory with a canvas and a change event.
// A new bitmap is empty (0 x 0). Growing it paints the new area white and keeps the old pixels
// at the top left. Every size change, assignment and drawing through Canvas() fires OnChange
// once; the raw device operations (BitBlt, the 24-bit row operations) fire nothing.
// A bitmap is also a TGraphic, so Canvas::Draw and StretchDraw take it directly.
#include "platform/Canvas.h"
#include "platform/Graphic.h"
#include "platform/PixelImage.h"

#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <vector>

namespace lumadeck {

class TBitmap;

// The canvas of a bitmap; reached through TBitmap::Canvas().
class TBitmapCanvas final : public Canvas {
public:
    explicit TBitmapCanvas(TBitmap& owner) : FOwner(owner) {}
    int32_t Width() const override;
    int32_t Height() const override;

protected:
    PixelAccess BeginAccess() const override;
    void EndAccess() const override {}
    void Announce(const TRect& changed, bool raw) override;

private:
    TBitmap& FOwner;
};

class TBitmap final : public TGraphic {
public:
    // Largest side and largest pixel count a bitmap accepts; larger sizes throw
    // lumadeck::Error before anything is allocated.
    static constexpr int32_t MaxSide = 65535;
    static constexpr int64_t MaxPixels = int64_t{1} << 28;

    TBitmap();
    TBitmap(int32_t width, int32_t height); // white
    TBitmap(const TBitmap&) = delete;
    TBitmap& operator=(const TBitmap&) = delete;
    ~TBitmap() override;

    int32_t Width() const override { return FWidth; }
    int32_t Height() const override { return FHeight; }
    bool Empty() const override { return FWidth <= 0 || FHeight <= 0; }
    // Draws this bitmap stretched into dest (nearest neighbour).
    void Draw(lumadeck::Canvas& canvas, const TRect& dest) const override;

    // Size changes fire OnChange when the size really changes. Negative sizes and sizes over
    // the limits above throw lumadeck::Error.
    void SetWidth(int32_t width);
    void SetHeight(int32_t height);
    void SetSize(int32_t width, int32_t height);

    // Becomes width x height pixels of color, its old pixels dropped: SetSize and a fill of the
    // whole in one pass. Fires OnChange; sizes are checked as by SetSize.
    void Reset(int32_t width, int32_t height, TColor color);

    // Becomes a copy of source (size and pixels); fires OnChange. Assigning itself does nothing.
    void Assign(const TBitmap& source);
    // Becomes the decoded picture: its size, transparent pixels (alpha 0) white.
    void Assign(const PixelImage& image);
    // Becomes what source was (size and pixels) without copying them, and source an empty
    // bitmap; fires OnChange of both. Taking itself does nothing.
    void TakeOver(TBitmap& source);

    lumadeck::Canvas& Canvas() { return FCanvas; }
    const lumadeck::Canvas& Canvas() const { return FCanvas; }

    // Fired after every announced change, on the thread that made it.
    std::function<void()> OnChange;
    // Fires OnChange if assigned.
    void Changed();

    // Direct pixel rows (0x00RRGGBB, top byte unspecified), Width() pixels each, ScanLinePitch()
    // pixels apart. Writing through them announces nothing.
    uint32_t* ScanLine(int32_t y) { return FPixels.data() + static_cast<size_t>(y) * FWidth; }
    const uint32_t* ScanLine(int32_t y) const {
        return FPixels.data() + static_cast<size_t>(y) * FWidth;
    }
    ptrdiff_t ScanLinePitch() const { return FWidth; }

private:
    friend class TBitmapCanvas;
    void Resize(int32_t width, int32_t height);

    int32_t FWidth = 0;
    int32_t FHeight = 0;
    std::vector<uint32_t> FPixels;
    TBitmapCanvas FCanvas{*this};
};

// --- GetDIBits / SetDIBits ------------------------------------------------------------------

// GetDIBits: the bitmap as 24-bit rows (blue, green, red per pixel), top row first, stride
// bytes apart (stride >= 3 * width). Returns the number of rows delivered: 0 for an empty
// bitmap, which writes nothing. rows may be null to probe.
int32_t GetRows24(const TBitmap& bitmap, uint8_t* rows, ptrdiff_t stride);

// SetDIBits: writes width x height 24-bit rows into the bitmap from its top-left corner,
// clipped to the bitmap's size. Announces nothing.
void SetRows24(TBitmap& bitmap, const uint8_t* rows, int32_t width, int32_t height,
               ptrdiff_t stride);

} // namespace lumadeck
