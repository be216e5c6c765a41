#pragma once
// The drawing surface of the component library: a canvas over 32-bit pixels with a pen, a
// brush and a font. Bitmaps (TBitmap) and the slideshow's surface (Surface) are canvases.
//
// Pixels are 0x00RRGGBB (red in bits 16..23); colours handed to pens, brushes and fonts are
// TColor 0x00BBGGRR, as in the component library. Every operation clips to the canvas.
//
// Change reporting: every drawing method reports the rectangle it touched when it ends. A
// bitmap's canvas turns that into the bitmap's OnChange; the surface hands it to its
// presenter. The raw device operations at the bottom of this file (BitBlt and the 24-bit row
// operations) stand in for the system's raw calls: on a bitmap they announce nothing (the
// holder reacts itself), on the surface they are reported like everything else.
#include "platform/Color.h"
#include "platform/Geometry.h"
#include "platform/Graphic.h"
#include "platform/PixelImage.h"

#include <cstddef>
#include <cstdint>
#include <functional>
#include <string>

namespace lumadeck {

struct TPen {
    TColor Color = clBlack;
    int32_t Width = 1; // outline thickness of Rectangle, drawn inside the rectangle
};

enum class TBrushStyle { bsSolid, bsClear };

struct TBrush {
    TColor Color = clWhite;
    TBrushStyle Style = TBrushStyle::bsSolid; // bsClear: Rectangle and TextOut fill nothing
};

struct TFont {
    std::string Name;  // empty: the platform's default UI font
    int32_t Size = 8;  // points, at 96 dots per inch
    bool Bold = false; // the slideshow's banner sets it
    TColor Color = clBlack;
};

// The platform's button-face colour (the toolkit's, see TextRenderer.h) as a TColor.
TColor SystemButtonFace();

class Canvas {
public:
    Canvas() = default;
    Canvas(const Canvas&) = delete;
    Canvas& operator=(const Canvas&) = delete;
    virtual ~Canvas() = default;

    TPen Pen;
    TBrush Brush;
    TFont Font;

    virtual int32_t Width() const = 0;
    virtual int32_t Height() const = 0;

    // Fills rect with the brush colour (no outline).
    void FillRect(const TRect& rect);
    // Outline in the pen colour (Pen.Width pixels, inside rect) and the inside in the brush
    // colour (unless the brush style is bsClear).
    void Rectangle(const TRect& rect);
    void Rectangle(int32_t left, int32_t top, int32_t right, int32_t bottom) {
        Rectangle(Rect(left, top, right, bottom));
    }

    // Draws the graphic at its natural size with its top-left corner at (x, y).
    void Draw(int32_t x, int32_t y, const TGraphic& graphic);
    // Draws the graphic stretched into rect (plain nearest-neighbour, no smoothing).
    void StretchDraw(const TRect& rect, const TGraphic& graphic);

    // The primitive the graphics call from TGraphic::Draw: stretches the whole image into dest
    // by nearest neighbour (dest column i takes source column i * srcWidth / destWidth, rows
    // likewise); pixels with alpha 0 leave the canvas unchanged, all others are copied opaque.
    void DrawImage(const TRect& dest, const PixelImage& image);

    // Text in Font at (x, y) (top-left of the text cell). With a solid brush the text cell
    // (TextWidth x TextHeight) is filled with the brush colour first. Text is UTF-8.
    // Needs the platform's text (GDI on Windows, elsewhere the renderer the program installed,
    // see TextRenderer.h; throws lumadeck::Error otherwise); any thread may draw.
    void TextOut(int32_t x, int32_t y, const std::string& text);
    int32_t TextWidth(const std::string& text) const;
    int32_t TextHeight(const std::string& text) const;

    // Copies sourceRect of source into dest, stretching by nearest neighbour when the sizes
    // differ. Source pixels outside the source canvas leave the destination unchanged.
    // Reported as a drawing operation (a bitmap's OnChange fires).
    void CopyRect(const TRect& dest, const Canvas& source, const TRect& sourceRect);

    // One pixel, 0x00RRGGBB; 0 outside the canvas. SetPixelAt outside does nothing.
    uint32_t PixelAt(int32_t x, int32_t y) const;
    void SetPixelAt(int32_t x, int32_t y, uint32_t pixel);

protected:
    // A view of the pixels while an operation runs: rows top-down, Stride pixels apart.
    // The top byte of a stored pixel is unspecified; readers mask it off.
    struct PixelAccess {
        uint32_t* Bits = nullptr;
        int32_t Width = 0;
        int32_t Height = 0;
        ptrdiff_t Stride = 0; // in pixels
    };

    // Begin and end one operation on the pixels (the surface locks its mutex here).
    virtual PixelAccess BeginAccess() const = 0;
    virtual void EndAccess() const = 0;
    // Called after EndAccess of the outermost operation with the rectangle it touched (clipped,
    // never empty). raw: the operation was one of the raw device operations.
    virtual void Announce(const TRect& changed, bool raw) = 0;

private:
    friend class CanvasOps;
    int32_t FNesting = 0; // drawing calls in progress (Draw calls DrawImage, for instance)
    TRect FPending;       // union of what they touched
    bool FPendingRaw = true;
};

// --- Raw device operations (BitBlt, SetDIBitsToDevice and GetDIBits on a device) ---------

// BitBlt with SRCCOPY: copies width x height pixels from source at (sx, sy) to dest at (x, y).
// Source pixels outside the source canvas leave the destination unchanged. Overlapping copies
// within one canvas work.
void BitBlt(Canvas& dest, int32_t x, int32_t y, int32_t width, int32_t height, const Canvas& source,
            int32_t sx, int32_t sy);

// SetDIBitsToDevice: draws width x height 24-bit rows (blue, green, red per pixel, top row
// first, stride bytes apart) with the top-left pixel at (x, y), clipped to the canvas.
void DrawRows24(Canvas& canvas, int32_t x, int32_t y, int32_t width, int32_t height,
                const uint8_t* rows, ptrdiff_t stride);

// The reverse: reads the canvas area at (x, y), width x height, as 24-bit rows (BitBlt into a
// bitmap followed by GetDIBits, in one step). Pixels of the area outside the canvas are left
// as they are in rows.
void ReadRows24(const Canvas& canvas, int32_t x, int32_t y, int32_t width, int32_t height,
                uint8_t* rows, ptrdiff_t stride);

// ReadRows24, a change of the rows, and DrawRows24, row by row under one access, so each row
// goes back to the canvas while it is still in the cache. For every row r from 0 to height - 1:
// the part of the area inside the canvas is read into rows + r * stride, then change(r) runs
// (also for rows outside the canvas, whose data stays as it was), then that part is written
// back. The canvas reports the area once, as a raw operation. change must not draw on the
// canvas.
void ModifyRows24(Canvas& canvas, int32_t x, int32_t y, int32_t width, int32_t height,
                  uint8_t* rows, ptrdiff_t stride, const std::function<void(int32_t row)>& change);

// Direct access to the canvas's pixels of an area, under one access: change(row, column, pixels,
// count) runs for every row of the area that lies inside the canvas, where row and column are
// relative to the area's top-left corner and pixels points at count canvas pixels (0x00RRGGBB;
// the top byte reads as anything and may be written as anything). The canvas reports the
// clipped area once, as a raw operation. change must not draw on the canvas.
void ModifyPixels(Canvas& canvas, const TRect& area,
                  const std::function<void(int32_t row, int32_t column, uint32_t* pixels,
                                           int32_t count)>& change);

} // namespace lumadeck
