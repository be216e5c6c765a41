// Canvas drawing without text: fills, rectangles, the nearest-neighbour stretch, rectangle
// copies and the 24-bit row operations.
#include "platform/Canvas.h"

#include "platform/CanvasOps.h"
#include "platform/PixelRows.h"

#include <algorithm>
#include <cstring>
#include <vector>

namespace lumadeck {

namespace {

using Access = CanvasOps::Access;
using Operation = CanvasOps::Operation;
using PixelAccess = CanvasOps::PixelAccess;

uint32_t* RowOf(const PixelAccess& a, int32_t y) {
    return a.Bits + y * a.Stride;
}

// Only the clipped part is recorded in op; a rectangle wholly outside the canvas writes and
// records nothing.
void Fill(const PixelAccess& a, const TRect& r, uint32_t pixel, Operation& op) {
    TRect c = ClipRect(r, a.Width, a.Height);
    if (c.IsEmpty()) return;
    for (int32_t y = c.Top; y < c.Bottom; ++y)
        std::fill_n(RowOf(a, y) + c.Left, c.Width(), pixel);
    op.Touch(c);
}

// Nearest neighbour: destination index i of destLen takes source srcStart + i * srcLen / destLen.
int32_t SourceIndex(int32_t i, int32_t destLen, int32_t srcStart, int32_t srcLen) {
    // The product is taken in 64 bits before the division rounds down. Stretching 2 columns over 5
    // takes sources 0, 0, 0, 1, 1; shrinking 5 columns to 2 takes 0 and 2.
    return srcStart + static_cast<int32_t>(static_cast<int64_t>(i) * srcLen / destLen);
}

// Copies the stretched sourceRect of src into dest of dst. Source pixels outside src leave
// dst unchanged. src and dst must not be the same pixels unless the sizes agree (then rows
// are moved in a safe order).
void StretchCopy(const PixelAccess& dst, const TRect& dest, const PixelAccess& src,
                 const TRect& sourceRect, Operation& op) {
    const int32_t dw = dest.Width(), dh = dest.Height();
    const int32_t sw = sourceRect.Width(), sh = sourceRect.Height();
    if (dw <= 0 || dh <= 0 || sw <= 0 || sh <= 0) return;

    if (dw == sw && dh == sh) {
        // Plain copy: clip against both canvases at once.
        int32_t dx0 = std::max({dest.Left, 0, dest.Left - sourceRect.Left});
        // The third bound is the source canvas's edge in destination coordinates. With dest.Top 10
        // and sourceRect.Top -3, source row 0 lands on row 13, so dy0 is 13 and rows 10 to 12 keep
        // their pixels.
        int32_t dy0 = std::max({dest.Top, 0, dest.Top - sourceRect.Top});
        int32_t dx1 = std::min({dest.Right, dst.Width, dest.Left + (src.Width - sourceRect.Left)});
        int32_t dy1 = std::min({dest.Bottom, dst.Height, dest.Top + (src.Height - sourceRect.Top)});
        if (dx1 <= dx0 || dy1 <= dy0) return;
        // Adding ox or oy turns a destination coordinate into the matching source coordinate.
        const int32_t ox = sourceRect.Left - dest.Left, oy = sourceRect.Top - dest.Top;
        const size_t bytes = static_cast<size_t>(dx1 - dx0) * sizeof(uint32_t);
        // Within one canvas, a copy downwards runs bottom-up so it never reads a row it wrote.
        const bool upwards = dst.Bits == src.Bits && oy < 0;
        for (int32_t k = 0; k < dy1 - dy0; ++k) {
            int32_t y = upwards ? dy1 - 1 - k : dy0 + k;
            // The row order cannot help when a copy shifts sideways within the same rows (oy is
            // 0); memmove covers that overlap.
            std::memmove(RowOf(dst, y) + dx0, RowOf(src, y + oy) + dx0 + ox, bytes);
        }
        op.Touch(TRect{dx0, dy0, dx1, dy1});
        return;
    }

    std::vector<uint32_t> copy;
    PixelAccess from = src;
    TRect fromRect = sourceRect;
    if (dst.Bits == src.Bits) {
        // Stretching within one canvas: take the source out first.
        TRect c = ClipRect(sourceRect, src.Width, src.Height);
        if (c.IsEmpty()) return;
        copy.resize(static_cast<size_t>(c.Width()) * c.Height());
        for (int32_t y = c.Top; y < c.Bottom; ++y)
            std::memcpy(copy.data() + static_cast<size_t>(y - c.Top) * c.Width(),
                        RowOf(src, y) + c.Left, static_cast<size_t>(c.Width()) * 4);
        from = PixelAccess{copy.data(), c.Width(), c.Height(), c.Width()};
        // Only the origin moves; the size stays that of the unclipped sourceRect, so the scale
        // does not change. A source from -2 to 6 on a canvas 4 wide is copied as columns 0 to 3,
        // while fromRect still runs from -2 to 6 and the loops below recognise the columns that
        // have no source.
        fromRect = TRect{sourceRect.Left - c.Left, sourceRect.Top - c.Top,
                         sourceRect.Right - c.Left, sourceRect.Bottom - c.Top};
    }

    TRect clip = ClipRect(dest, dst.Width, dst.Height);
    if (clip.IsEmpty()) return;
    // The column mapping is the same for every row, so it is worked out once. An entry of -1 marks
    // a column without a source pixel, and allInside lets the row loop drop that test when there
    // is none.
    std::vector<int32_t> cols(static_cast<size_t>(clip.Width()));
    bool allInside = true;
    for (int32_t x = clip.Left; x < clip.Right; ++x) {
        // Counting from dest.Left and not from clip.Left keeps the picture in place when its left
        // part is cut off. With dest.Left -4 and 4 source columns stretched over 8, canvas column
        // 0 is index 4 and takes source column 2.
        int32_t sx = SourceIndex(x - dest.Left, dw, fromRect.Left, sw);
        if (sx < 0 || sx >= from.Width) {
            sx = -1;
            allInside = false;
        }
        cols[x - clip.Left] = sx;
    }
    TRect touched{};
    for (int32_t y = clip.Top; y < clip.Bottom; ++y) {
        int32_t sy = SourceIndex(y - dest.Top, dh, fromRect.Top, sh);
        if (sy < 0 || sy >= from.Height) continue;
        const uint32_t* s = RowOf(from, sy);
        uint32_t* d = RowOf(dst, y) + clip.Left;
        if (allInside) {
            for (size_t i = 0; i < cols.size(); ++i)
                d[i] = s[cols[i]];
        } else {
            for (size_t i = 0; i < cols.size(); ++i)
                if (cols[i] >= 0) d[i] = s[cols[i]];
        }
        // The touched area begins at the first row that had a source and grows down to the last
        // one. It spans the full clip width, even if some columns were skipped.
        if (touched.IsEmpty()) touched = TRect{clip.Left, y, clip.Right, y + 1};
        touched.Bottom = y + 1;
    }
    op.Touch(touched);
}

// Locks two canvases (one lock if they are the same) in a fixed order.
class PairAccess {
public:
    // The order goes by address and not by argument position. Two threads copying between the same
    // canvases in opposite directions therefore begin with the same one and cannot each hold the
    // lock the other needs. For a single canvas both views are equal, which is how StretchCopy
    // notices an overlap.
    PairAccess(const Canvas& a, const Canvas& b) : FA(a), FB(b) {
        if (&a == &b) {
            FPa = FPb = CanvasOps::Begin(a);
        } else if (&a < &b) {
            FPa = CanvasOps::Begin(a);
            try {
                FPb = CanvasOps::Begin(b);
            } catch (...) {
                // The destructor does not run for an object whose constructor throws, so the
                // access already begun has to be ended here.
                CanvasOps::End(a);
                throw;
            }
        } else {
            FPb = CanvasOps::Begin(b);
            try {
                FPa = CanvasOps::Begin(a);
            } catch (...) {
                CanvasOps::End(b);
                throw;
            }
        }
    }
    PairAccess(const PairAccess&) = delete;
    PairAccess& operator=(const PairAccess&) = delete;
    // Ends the accesses in the reverse of the order in which the constructor began them.
    ~PairAccess() {
        if (&FA == &FB) {
            CanvasOps::End(FA);
        } else if (&FA < &FB) {
            CanvasOps::End(FB);
            CanvasOps::End(FA);
        } else {
            CanvasOps::End(FA);
            CanvasOps::End(FB);
        }
    }
    const PixelAccess& First() const { return FPa; }
    const PixelAccess& Second() const { return FPb; }

private:
    const Canvas& FA;
    const Canvas& FB;
    PixelAccess FPa;
    PixelAccess FPb;
};

} // namespace

void Canvas::FillRect(const TRect& rect) {
    // The operation is declared before the access and so destroyed after it: the pixels are
    // released by the time the operation ends and the change can be announced. The other methods
    // that hold both keep this order.
    Operation op(*this, false);
    Access a(*this);
    Fill(*a, rect, ColorToPixel(Brush.Color) & 0xFFFFFF, op);
}

void Canvas::Rectangle(const TRect& rect) {
    if (rect.IsEmpty()) return;
    Operation op(*this, false);
    Access a(*this);
    // A pen width of zero or less counts as 1, so an outline is always drawn.
    const int32_t pw = std::max(Pen.Width, 1);
    const uint32_t pen = ColorToPixel(Pen.Color) & 0xFFFFFF;
    TRect inner{rect.Left + pw, rect.Top + pw, rect.Right - pw, rect.Bottom - pw};
    // The outline leaves no inside: a rectangle 10 wide and 4 high with a pen of 2 has inner.Top
    // equal to inner.Bottom. One fill with the pen colour then covers it all.
    if (inner.IsEmpty()) {
        Fill(*a, rect, pen, op);
        return;
    }
    // The top and bottom strips take the full width and the side strips only the height between
    // them, so no pixel is painted twice.
    Fill(*a, TRect{rect.Left, rect.Top, rect.Right, inner.Top}, pen, op);
    Fill(*a, TRect{rect.Left, inner.Bottom, rect.Right, rect.Bottom}, pen, op);
    Fill(*a, TRect{rect.Left, inner.Top, inner.Left, inner.Bottom}, pen, op);
    Fill(*a, TRect{inner.Right, inner.Top, rect.Right, inner.Bottom}, pen, op);
    if (Brush.Style == TBrushStyle::bsSolid)
        Fill(*a, inner, ColorToPixel(Brush.Color) & 0xFFFFFF, op);
}

void Canvas::Draw(int32_t x, int32_t y, const TGraphic& graphic) {
    if (graphic.Empty()) return;
    StretchDraw(Bounds(x, y, graphic.Width(), graphic.Height()), graphic);
}

void Canvas::StretchDraw(const TRect& rect, const TGraphic& graphic) {
    if (graphic.Empty() || rect.IsEmpty()) return;
    // The graphic draws through DrawImage or CopyRect; their changes are announced once here.
    Operation op(*this, false);
    graphic.Draw(*this, rect);
}

void Canvas::DrawImage(const TRect& dest, const PixelImage& image) {
    if (image.Empty() || dest.IsEmpty()) return;
    // An image with fewer pixels than its size calls for is skipped silently, whereas
    // TBitmap::Assign throws for it.
    if (image.Pixels.size() < static_cast<size_t>(image.Width) * image.Height) return;
    Operation op(*this, false);
    Access acc(*this);
    const PixelAccess& a = *acc;
    TRect clip = ClipRect(dest, a.Width, a.Height);
    if (clip.IsEmpty()) return;

    const int32_t dw = dest.Width(), dh = dest.Height();
    const bool sameWidth = dw == image.Width;
    std::vector<int32_t> cols;
    if (!sameWidth) {
        cols.resize(static_cast<size_t>(clip.Width()));
        for (int32_t x = clip.Left; x < clip.Right; ++x)
            cols[x - clip.Left] = SourceIndex(x - dest.Left, dw, 0, image.Width);
    }
    // Used only when the widths agree; it then equals clip.Left - dest.Left, the number of columns
    // cut off at the left.
    const int32_t firstCol = SourceIndex(clip.Left - dest.Left, dw, 0, image.Width);
    const size_t n = static_cast<size_t>(clip.Width());
    // No source row is -1, so the first pass never takes the repeat branch and previous is set
    // before it is read.
    int32_t previousRow = -1;
    uint32_t* previous = nullptr;
    for (int32_t y = clip.Top; y < clip.Bottom; ++y) {
        const int32_t sy = SourceIndex(y - dest.Top, dh, 0, image.Height);
        uint32_t* d = RowOf(a, y) + clip.Left;
        // Images with transparency are left out, because a finished row also holds canvas pixels
        // that show through, and copying it would carry those into the next row.
        if (sy == previousRow && !image.HasTransparency) {
            // An enlarged picture repeats rows: copy the row just written.
            std::memcpy(d, previous, n * sizeof(uint32_t));
            continue;
        }
        const uint32_t* s = image.Row(sy);
        if (image.HasTransparency) {
            if (sameWidth) {
                s += firstCol;
                for (size_t i = 0; i < n; ++i)
                    if (s[i] >> 24) d[i] = s[i] & 0xFFFFFF;
            } else {
                for (size_t i = 0; i < n; ++i) {
                    uint32_t p = s[cols[i]];
                    if (p >> 24) d[i] = p & 0xFFFFFF;
                }
            }
        } else if (sameWidth) {
            // The top byte of a stored pixel is free, so opaque rows copy as they are.
            std::memcpy(d, s + firstCol, n * sizeof(uint32_t));
        } else {
            for (size_t i = 0; i < n; ++i)
                d[i] = s[cols[i]];
        }
        previousRow = sy;
        previous = d;
    }
    op.Touch(clip);
}

void Canvas::CopyRect(const TRect& dest, const Canvas& source, const TRect& sourceRect) {
    Operation op(*this, false);
    PairAccess pa(*this, source);
    StretchCopy(pa.First(), dest, pa.Second(), sourceRect, op);
}

uint32_t Canvas::PixelAt(int32_t x, int32_t y) const {
    Access acc(*this);
    const PixelAccess& a = *acc;
    if (x < 0 || y < 0 || x >= a.Width || y >= a.Height) return 0;
    return RowOf(a, y)[x] & 0xFFFFFF;
}

void Canvas::SetPixelAt(int32_t x, int32_t y, uint32_t pixel) {
    Operation op(*this, false);
    Access acc(*this);
    const PixelAccess& a = *acc;
    if (x < 0 || y < 0 || x >= a.Width || y >= a.Height) return;
    // The top byte is dropped, so an alpha value in pixel has no effect.
    RowOf(a, y)[x] = pixel & 0xFFFFFF;
    op.Touch(TRect{x, y, x + 1, y + 1});
}

void BitBlt(Canvas& dest, int32_t x, int32_t y, int32_t width, int32_t height, const Canvas& source,
            int32_t sx, int32_t sy) {
    if (width <= 0 || height <= 0) return;
    Operation op(dest, true);
    PairAccess pa(dest, source);
    // Both rectangles have the same size, so StretchCopy takes its plain copy branch, which
    // handles overlaps without a temporary copy.
    StretchCopy(pa.First(), Bounds(x, y, width, height), pa.Second(), Bounds(sx, sy, width, height),
                op);
}

void DrawRows24(Canvas& canvas, int32_t x, int32_t y, int32_t width, int32_t height,
                const uint8_t* rows, ptrdiff_t stride) {
    if (width <= 0 || height <= 0 || rows == nullptr) return;
    Operation op(canvas, true);
    Access acc(canvas);
    const PixelAccess& a = *acc;
    TRect c = ClipRect(Bounds(x, y, width, height), a.Width, a.Height);
    if (c.IsEmpty()) return;
    const size_t n = static_cast<size_t>(c.Width());
    for (int32_t row = c.Top; row < c.Bottom; ++row) {
        // Skips the rows and columns that clipping removed. With x at -2 the canvas begins at the
        // third pixel of each row, 6 bytes in.
        const uint8_t* s = rows + (row - y) * stride + static_cast<ptrdiff_t>(c.Left - x) * 3;
        Expand24To32(s, RowOf(a, row) + c.Left, n);
    }
    op.Touch(c);
}

void ReadRows24(const Canvas& canvas, int32_t x, int32_t y, int32_t width, int32_t height,
                uint8_t* rows, ptrdiff_t stride) {
    if (width <= 0 || height <= 0 || rows == nullptr) return;
    // Reading changes nothing, so there is an access but no Operation, and nothing is reported.
    Access acc(canvas);
    const PixelAccess& a = *acc;
    TRect c = ClipRect(Bounds(x, y, width, height), a.Width, a.Height);
    if (c.IsEmpty()) return;
    const size_t n = static_cast<size_t>(c.Width());
    for (int32_t row = c.Top; row < c.Bottom; ++row) {
        // The same offsets as in DrawRows24 keep each pixel at its place in the full area, so
        // clipping does not shift the data.
        uint8_t* d = rows + (row - y) * stride + static_cast<ptrdiff_t>(c.Left - x) * 3;
        Pack32To24(RowOf(a, row) + c.Left, d, n);
    }
}

void ModifyRows24(Canvas& canvas, int32_t x, int32_t y, int32_t width, int32_t height,
                  uint8_t* rows, ptrdiff_t stride, const std::function<void(int32_t row)>& change) {
    if (width <= 0 || height <= 0 || rows == nullptr) return;
    Operation op(canvas, true);
    Access acc(canvas);
    const PixelAccess& a = *acc;
    // An empty clip does not return early, because change has to run for all height rows even if
    // none lies on the canvas. The width and offset are then unused, as inside stays false.
    const TRect c = ClipRect(Bounds(x, y, width, height), a.Width, a.Height);
    const size_t n = static_cast<size_t>(c.Width());
    const ptrdiff_t offset = static_cast<ptrdiff_t>(c.Left - x) * 3;
    for (int32_t r = 0; r < height; ++r) {
        uint8_t* row = rows + r * stride;
        const int32_t cy = y + r;
        const bool inside = !c.IsEmpty() && cy >= c.Top && cy < c.Bottom;
        // Reading, changing and writing back must follow in this order for each row. Afterwards
        // rows still holds the changed data, so the caller can go on using it.
        if (inside) Pack32To24(RowOf(a, cy) + c.Left, row + offset, n);
        if (change) change(r);
        if (inside) Expand24To32(row + offset, RowOf(a, cy) + c.Left, n);
    }
    op.Touch(c);
}

void ModifyPixels(Canvas& canvas, const TRect& area,
                  const std::function<void(int32_t row, int32_t column, uint32_t* pixels,
                                           int32_t count)>& change) {
    if (!change) return;
    Operation op(canvas, true);
    Access acc(canvas);
    const PixelAccess& a = *acc;
    const TRect c = ClipRect(area, a.Width, a.Height);
    if (c.IsEmpty()) return;
    // Row and column count from the unclipped area. With area.Left at -5 the first canvas column
    // is passed as column 5, so a caller can index its own data for the whole area directly.
    for (int32_t y = c.Top; y < c.Bottom; ++y)
        change(y - area.Top, c.Left - area.Left, RowOf(a, y) + c.Left, c.Width());
    op.Touch(c);
}

} // namespace lumadeck
