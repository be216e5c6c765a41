// Bitmap, canvas and surface: sizes and change events, fills, the nearest-neighbour stretch,
// rectangle copies, the 24-bit row operations, text and the surface's locking.
#include "platform/Bitmap.h"
#include "platform/Canvas.h"
#include "platform/Surface.h"
#include "util/Errors.h"

#include <atomic>
#include <gtest/gtest.h>
#include <thread>
#include <vector>

namespace lumadeck {
namespace {

// Checks drawing by reading back single pixels, counting events and comparing reported rectangles
// with values worked out by hand. Pattern writes a pixel's coordinates into its colour, so after a
// copy or stretch the pixel tells which source position it came from, and PatternAt gives the
// value to expect. Bitmaps announce changes through OnChange, counted by ChangeCounter, while
// surfaces pass the changed rectangle to a listener that collects them. Pixels hold red in bits 16
// to 23, but pen, brush and font colours hold it in the low byte, so the two forms must not be
// mixed.
constexpr uint32_t White = 0xFFFFFF;

// Fills a bitmap with distinct pixels: red = x, green = y, blue = 7.
void Pattern(TBitmap& b) {
    // The coordinates go in unmasked, so x and y must stay below 256 or y would spill into red.
    // Pixel (2, 1) becomes 0x020107.
    for (int32_t y = 0; y < b.Height(); ++y)
        for (int32_t x = 0; x < b.Width(); ++x)
            b.ScanLine(y)[x] = static_cast<uint32_t>(x) << 16 | static_cast<uint32_t>(y) << 8 | 7;
}

// Must stay the same formula as in Pattern, since expected values come from here and not from the
// bitmap.
uint32_t PatternAt(int32_t x, int32_t y) {
    return static_cast<uint32_t>(x) << 16 | static_cast<uint32_t>(y) << 8 | 7;
}

struct ChangeCounter {
    int Count = 0;
    // The handler keeps the counter's address, so the counter must stay where it is for as long as
    // the bitmap can fire. Attaching replaces the handler the bitmap had.
    void Attach(TBitmap& b) {
        b.OnChange = [this] { ++Count; };
    }
};

TEST(TBitmap, GrowingPaintsWhiteAndKeepsOldPixels) {
    TBitmap b(2, 2);
    Pattern(b);
    ChangeCounter changes;
    changes.Attach(b);
    // Each setter that changes a side fires its own event, hence two events here, while one
    // SetSize call that changes both sides fires once.
    b.SetWidth(3);
    b.SetHeight(4);
    EXPECT_EQ(changes.Count, 2);
    EXPECT_EQ(b.Width(), 3);
    EXPECT_EQ(b.Height(), 4);
    // An old pixel from the second row shows that rows keep their place when the width changes. In
    // a packed buffer it has to move from index 3 to index 4.
    EXPECT_EQ(b.Canvas().PixelAt(1, 1), PatternAt(1, 1));
    EXPECT_EQ(b.Canvas().PixelAt(2, 0), White);
    EXPECT_EQ(b.Canvas().PixelAt(0, 3), White);
    b.SetSize(3, 4); // no change, no event
    EXPECT_EQ(changes.Count, 2);
    // Shrinking keeps the top left corner.
    b.SetSize(1, 1);
    EXPECT_EQ(changes.Count, 3);
    EXPECT_EQ(b.Canvas().PixelAt(0, 0), PatternAt(0, 0));
}

TEST(TBitmap, RefusesBadSizesBeforeAllocating) {
    TBitmap b;
    // A negative side, a side one above the limit, and 60000 x 60000, which is 3.6 billion pixels:
    // more than int32_t holds and about 14 GB at four bytes each.
    for (auto [w, h] : std::vector<std::pair<int32_t, int32_t>>{
             {-1, 1}, {1, -1}, {TBitmap::MaxSide + 1, 1}, {60000, 60000}}) {
        EXPECT_THROW(b.SetSize(w, h), Error) << w << " x " << h;
        // A refused size leaves the bitmap as it was, here still empty.
        EXPECT_EQ(b.Width(), 0);
    }
    EXPECT_THROW(Surface(-1, 5), Error);
}

TEST(TBitmap, AssignCopiesAndFiresOnce) {
    TBitmap a(3, 2), b;
    Pattern(a);
    ChangeCounter changes;
    changes.Attach(b);
    b.Assign(a);
    // Size and pixels both change, yet listeners hear of it once.
    EXPECT_EQ(changes.Count, 1);
    EXPECT_EQ(b.Width(), 3);
    EXPECT_EQ(b.Canvas().PixelAt(2, 1), PatternAt(2, 1));
    b.Assign(b); // itself: nothing
    EXPECT_EQ(changes.Count, 1);
}

TEST(TBitmap, TakeOverMovesThePixelsAndEmptiesTheSource) {
    TBitmap a(3, 2), b(5, 5);
    Pattern(a);
    // Taken before the move, so that the same address found in b later proves the pixel block
    // itself changed hands.
    const uint32_t* pixels = a.ScanLine(0);
    ChangeCounter toB, toA;
    toB.Attach(b);
    toA.Attach(a);
    b.TakeOver(a);
    EXPECT_EQ(toB.Count, 1);
    // The source fires too, because losing its pixels changes it.
    EXPECT_EQ(toA.Count, 1);
    EXPECT_EQ(b.Width(), 3);
    EXPECT_EQ(b.Height(), 2);
    EXPECT_EQ(b.ScanLine(0), pixels); // not copied
    EXPECT_EQ(b.Canvas().PixelAt(2, 1), PatternAt(2, 1));
    EXPECT_TRUE(a.Empty());
    EXPECT_EQ(a.Width(), 0);
    // The emptied source works as any bitmap again.
    a.SetSize(2, 2);
    // Growing from empty paints white again. The mask leaves the top byte out of the comparison.
    EXPECT_EQ(a.Canvas().PixelAt(1, 1) & 0xFFFFFF, 0xFFFFFFu);
    b.TakeOver(b); // itself: nothing
    EXPECT_EQ(toB.Count, 1);
    EXPECT_EQ(b.Width(), 3);
}

TEST(TBitmap, AssignPictureMakesTransparentPixelsWhite) {
    PixelImage img;
    img.Width = 2;
    img.Height = 1;
    img.HasTransparency = true;
    // The top byte is alpha. The second pixel has alpha 0, so its colour 0xABCDEF is dropped and
    // white takes its place.
    img.Pixels = {0xFF123456, 0x00ABCDEF};
    TBitmap b;
    b.Assign(img);
    EXPECT_EQ(b.Canvas().PixelAt(0, 0), 0x123456u);
    EXPECT_EQ(b.Canvas().PixelAt(1, 0), White);

    // One pixel is left for a 2 x 1 picture. Assign has to throw here instead of reading past the
    // end of the vector.
    img.Pixels.pop_back(); // fewer pixels than the size claims
    EXPECT_THROW(b.Assign(img), Error);
}

TEST(Canvas, FillRectAndRectangleClipAndUseTheirColours) {
    TBitmap b(6, 5);
    Canvas& c = b.Canvas();
    c.Brush.Color = 0x0000FF; // red in the component library's order
    // Right and bottom edges are exclusive: clipped, this fills columns 0 and 1 of rows 0 and 1,
    // so column 2 stays white.
    c.FillRect(Rect(-3, -3, 2, 2));
    EXPECT_EQ(c.PixelAt(1, 1), 0xFF0000u);
    EXPECT_EQ(c.PixelAt(2, 1), White);

    c.Pen.Color = clBlack;
    c.Brush.Color = 0xFF0000; // blue
    // Covers columns and rows 1 to 4. The pen draws the one pixel outline and the brush fills the
    // 2 x 2 inside.
    c.Rectangle(1, 1, 5, 5);
    const char* expected[] = {"......", //
                              ".####.", //
                              ".#bb#.", //
                              ".#bb#.", //
                              ".####."};
    for (int32_t y = 0; y < 5; ++y)
        for (int32_t x = 0; x < 6; ++x) {
            // The drawing is tested before the red corner because they overlap at (1, 1), where
            // the later outline wins. Red remains at (0, 0), (1, 0) and (0, 1).
            uint32_t want = expected[y][x] == '#'   ? 0u
                            : expected[y][x] == 'b' ? 0x0000FFu
                            : (x < 2 && y < 2)      ? 0xFF0000u
                                                    : White;
            EXPECT_EQ(c.PixelAt(x, y), want) << x << "," << y;
        }
}

TEST(Canvas, DrawingFiresOnChangeOncePerCall) {
    TBitmap src(4, 4), dst(8, 8);
    ChangeCounter changes;
    changes.Attach(dst);
    dst.Canvas().Draw(2, 2, src); // the bitmap draws through CopyRect: still one event
    EXPECT_EQ(changes.Count, 1);
    dst.Canvas().StretchDraw(Rect(0, 0, 8, 8), src);
    EXPECT_EQ(changes.Count, 2);
    dst.Canvas().FillRect(Rect(20, 20, 30, 30)); // entirely outside: nothing changed
    EXPECT_EQ(changes.Count, 2);
    // The raw device operations announce nothing.
    BitBlt(dst.Canvas(), 0, 0, 4, 4, src.Canvas(), 0, 0);
    // Four rows of four pixels at three bytes each. A row of 12 bytes needs no padding.
    std::vector<uint8_t> rows(3 * 4 * 4);
    DrawRows24(dst.Canvas(), 0, 0, 4, 4, rows.data(), 12);
    EXPECT_EQ(changes.Count, 2);
}

TEST(Canvas, DrawImageStretchesByNearestNeighbour) {
    // Source columns of each destination column: i * srcWidth / destWidth.
    struct Case {
        int32_t SrcWidth, DestLeft, DestWidth;
        std::vector<int32_t> Columns; // source column seen at canvas columns 0.., -1: untouched
    };
    // Enlarging 2 to 5 gives i * 2 / 5 = 0, 0, 0, 1, 1. When clipped, i still counts from the
    // unclipped left edge: with DestLeft -2, canvas column 0 is i = 2 and shows source column 2.
    const Case cases[] = {
        {2, 0, 5, {0, 0, 0, 1, 1, -1}},     // enlarge
        {4, 0, 2, {0, 2, -1, -1, -1, -1}},  // shrink
        {3, 0, 3, {0, 1, 2, -1, -1, -1}},   // natural size
        {4, -2, 4, {2, 3, -1, -1, -1, -1}}, // clipped at the left edge
        {2, 4, 4, {-1, -1, -1, -1, 0, 0}},  // clipped at the right edge
    };
    for (const Case& t : cases) {
        PixelImage img;
        img.Width = t.SrcWidth;
        img.Height = 1;
        for (int32_t x = 0; x < t.SrcWidth; ++x)
            img.Pixels.push_back(0xFF000000u | PatternAt(x, 0));
        TBitmap b(6, 1);
        // Bounds takes left, top, width and height, where Rect takes the four edges.
        b.Canvas().DrawImage(Bounds(t.DestLeft, 0, t.DestWidth, 1), img);
        for (int32_t x = 0; x < 6; ++x) {
            uint32_t want = t.Columns[x] < 0 ? White : PatternAt(t.Columns[x], 0);
            EXPECT_EQ(b.Canvas().PixelAt(x, 0), want)
                << "source width " << t.SrcWidth << ", canvas column " << x;
        }
    }
}

TEST(Canvas, DrawImageRepeatsRowsAndLeavesTransparentPixels) {
    PixelImage img;
    img.Width = 2;
    img.Height = 2;
    img.HasTransparency = true;
    img.Pixels = {0xFF111111, 0x00222222, 0xFF333333, 0xFF444444};
    TBitmap b(4, 4);
    // On a black ground a skipped pixel stays black, which tells it apart from one painted white,
    // as Assign would do.
    b.Canvas().Brush.Color = clBlack;
    b.Canvas().FillRect(Rect(0, 0, 4, 4));
    b.Canvas().DrawImage(Rect(0, 0, 4, 4), img);
    // Each source pixel covers a 2 x 2 block. The transparent one at (1, 0) leaves the top right
    // block black.
    const uint32_t expected[4][4] = {{0x111111, 0x111111, 0, 0},
                                     {0x111111, 0x111111, 0, 0},
                                     {0x333333, 0x333333, 0x444444, 0x444444},
                                     {0x333333, 0x333333, 0x444444, 0x444444}};
    for (int32_t y = 0; y < 4; ++y)
        for (int32_t x = 0; x < 4; ++x)
            EXPECT_EQ(b.Canvas().PixelAt(x, y), expected[y][x]);

    // The same picture without transparency takes the repeated-row path.
    img.HasTransparency = false;
    img.Pixels[1] = 0xFF222222;
    b.Canvas().DrawImage(Rect(0, 0, 4, 4), img);
    // Column 3 * 2 / 4 = 1 and row 1 * 2 / 4 = 0 lead to Pixels[1]. Canvas row 1 is the repeat of
    // row 0.
    EXPECT_EQ(b.Canvas().PixelAt(3, 1), 0x222222u);
}

TEST(Canvas, CopyRectCopiesStretchesAndSkipsOutsideSource) {
    TBitmap src(4, 3);
    Pattern(src);
    TBitmap dst(6, 6);
    // Both areas are 4 x 3, so this is a plain copy shifted by (1, 1).
    dst.Canvas().CopyRect(Rect(1, 1, 5, 4), src.Canvas(), Rect(0, 0, 4, 3));
    EXPECT_EQ(dst.Canvas().PixelAt(1, 1), PatternAt(0, 0));
    EXPECT_EQ(dst.Canvas().PixelAt(4, 3), PatternAt(3, 2));
    EXPECT_EQ(dst.Canvas().PixelAt(5, 3), White);

    // A source area partly outside the source: those destination pixels stay.
    TBitmap d2(3, 1);
    // Source columns 2 to 4 are asked for, but the source ends at column 3, so the third
    // destination pixel has nothing to take.
    d2.Canvas().CopyRect(Rect(0, 0, 3, 1), src.Canvas(), Rect(2, 0, 5, 1));
    EXPECT_EQ(d2.Canvas().PixelAt(0, 0), PatternAt(2, 0));
    EXPECT_EQ(d2.Canvas().PixelAt(1, 0), PatternAt(3, 0));
    EXPECT_EQ(d2.Canvas().PixelAt(2, 0), White);

    // Stretch 4 x 3 into 2 x 6.
    TBitmap d3(2, 6);
    d3.Canvas().CopyRect(Rect(0, 0, 2, 6), src.Canvas(), Rect(0, 0, 4, 3));
    // Column 1 * 4 / 2 = 2 and row 5 * 3 / 6 = 2. For the next check row 1 * 3 / 6 = 0.
    EXPECT_EQ(d3.Canvas().PixelAt(1, 5), PatternAt(2, 2));
    EXPECT_EQ(d3.Canvas().PixelAt(1, 1), PatternAt(2, 0));
}

TEST(Canvas, OverlappingCopiesWithinOneCanvas) {
    // The 3 x 3 areas overlap in each case. Moving down needs the rows copied from the bottom up
    // and moving right needs care within a row, while up and left need the opposite order, so one
    // fixed direction would fail some of these.
    for (auto [dx, dy] :
         std::vector<std::pair<int32_t, int32_t>>{{1, 1}, {-1, -1}, {2, 0}, {0, 2}}) {
        TBitmap b(6, 6);
        Pattern(b);
        BitBlt(b.Canvas(), 1 + dx, 1 + dy, 3, 3, b.Canvas(), 1, 1);
        for (int32_t y = 0; y < 3; ++y)
            for (int32_t x = 0; x < 3; ++x)
                EXPECT_EQ(b.Canvas().PixelAt(1 + dx + x, 1 + dy + y), PatternAt(1 + x, 1 + y))
                    << "shift " << dx << "," << dy;
        // Stretching within one canvas reads the source before writing.
        TBitmap s(4, 1);
        Pattern(s);
        // The columns become 0, 0, 1, 1. Written in place from the left, column 1 would already
        // hold pixel 0 when columns 2 and 3 read it.
        s.Canvas().CopyRect(Rect(0, 0, 4, 1), s.Canvas(), Rect(0, 0, 2, 1));
        EXPECT_EQ(s.Canvas().PixelAt(1, 0), PatternAt(0, 0));
        EXPECT_EQ(s.Canvas().PixelAt(3, 0), PatternAt(1, 0));
    }
}

TEST(Rows24, LayoutProbeAndRoundTrip) {
    TBitmap b(2, 2);
    Pattern(b);
    // Three different bytes, so that a wrong channel order shows.
    b.ScanLine(0)[0] = 0x112233;
    const ptrdiff_t stride = 8; // 6 bytes and 2 of padding
    std::vector<uint8_t> rows(2 * stride, 0xEE);
    // With a null buffer the call copies nothing and just returns the number of rows.
    EXPECT_EQ(GetRows24(b, nullptr, stride), 2);
    EXPECT_EQ(GetRows24(b, rows.data(), stride), 2);
    EXPECT_EQ(rows[0], 0x33); // blue first
    EXPECT_EQ(rows[1], 0x22);
    EXPECT_EQ(rows[2], 0x11);
    EXPECT_EQ(rows[6], 0xEE); // padding untouched
    TBitmap empty;
    EXPECT_EQ(GetRows24(empty, rows.data(), stride), 0);

    TBitmap c(2, 2);
    SetRows24(c, rows.data(), 2, 2, stride);
    for (int32_t y = 0; y < 2; ++y)
        for (int32_t x = 0; x < 2; ++x)
            EXPECT_EQ(c.Canvas().PixelAt(x, y), b.Canvas().PixelAt(x, y));
}

TEST(Rows24, WideRowsRoundTripThroughTheVectorPath) {
    // Includes widths below four, multiples of four and widths with pixels left over, since
    // block-wise code has to finish such rows separately.
    for (int32_t w : {1, 3, 4, 5, 6, 17, 64, 99}) {
        TBitmap b(w, 3);
        // The unsigned product wraps and scatters the bits, so neighbouring pixels differ in their
        // channels. The mask drops the top byte, which 24-bit rows cannot carry.
        for (int32_t y = 0; y < 3; ++y)
            for (int32_t x = 0; x < w; ++x)
                b.ScanLine(y)[x] = (x * 2654435761u + y * 97u) & 0xFFFFFF;
        // Rounds the row up to a multiple of four bytes: 5 pixels are 15 bytes and take 16.
        const ptrdiff_t stride = (3 * w + 3) / 4 * 4;
        std::vector<uint8_t> rows(3 * stride);
        GetRows24(b, rows.data(), stride);
        // One spare pixel on each side, so drawing at (1, 1) is not clipped.
        Surface s(w + 2, 5);
        DrawRows24(s, 1, 1, w, 3, rows.data(), stride);
        std::vector<uint8_t> back(3 * stride, 0);
        ReadRows24(s, 1, 1, w, 3, back.data(), stride);
        for (int32_t y = 0; y < 3; ++y)
            for (int32_t x = 0; x < w; ++x) {
                ASSERT_EQ(s.PixelAt(1 + x, 1 + y), b.ScanLine(y)[x]) << w << ": " << x << "," << y;
                for (int c = 0; c < 3; ++c)
                    ASSERT_EQ(back[y * stride + 3 * x + c], rows[y * stride + 3 * x + c]);
            }
    }
}

TEST(Rows24, DeviceOperationsClipAndLeaveOutsideRowsAlone) {
    Surface s(3, 3);
    std::vector<uint8_t> rows(4 * 12, 0xAB);
    // Covers columns -1 to 2 and rows 1 to 4, of which columns 0 to 2 and rows 1 and 2 exist.
    DrawRows24(s, -1, 1, 4, 4, rows.data(), 12); // sticks out left and below
    EXPECT_EQ(s.PixelAt(0, 1), 0xABABABu);
    EXPECT_EQ(s.PixelAt(2, 2), 0xABABABu);
    // A new surface starts black, unlike a new bitmap, which starts white.
    EXPECT_EQ(s.PixelAt(0, 0), 0u);

    // The filler differs from both black and 0xAB, so bytes that were left alone can be
    // recognised.
    std::vector<uint8_t> back(4 * 12, 0x55);
    ReadRows24(s, -1, -1, 4, 4, back.data(), 12);
    // back[r * 12 + 3 * i] holds canvas pixel (i - 1, r - 1).
    EXPECT_EQ(back[0], 0x55);          // (-1, -1): outside, kept
    EXPECT_EQ(back[3 * 12], 0x55);     // (-1, 2): outside, kept
    EXPECT_EQ(back[12 + 3], 0x00);     // (0, 0) black
    EXPECT_EQ(back[2 * 12 + 3], 0xAB); // (0, 1)
    EXPECT_EQ(back[3 * 12 + 9], 0xAB); // (2, 2)
}

TEST(Rows24, ModifyVisitsTheAreaOnceAndReportsItOnce) {
    Surface s(4, 3);
    s.Brush.Color = 0x030201; // pixel 0x010203
    s.FillRect(Rect(0, 0, 4, 3));
    std::vector<TRect> reported;
    // Attached after the fill, so the fill is not among the reports counted below.
    s.SetChangeListener([&](const TRect& r) { reported.push_back(r); });

    // The 24-bit form: every row of the area is offered, inside parts read and written back.
    std::vector<uint8_t> rows(3 * 8, 0x77);
    std::vector<int32_t> seen;
    ModifyRows24(s, 2, 1, 3, 3, rows.data(), 8, [&](int32_t r) {
        seen.push_back(r);
        // Six bytes are the two pixels of the row that lie inside the surface, columns 2 and 3.
        // Inverting 0x010203 gives 0xFEFDFC.
        for (int i = 0; i < 6; ++i)
            rows[r * 8 + i] ^= 0xFF;
    });
    EXPECT_EQ(seen, (std::vector<int32_t>{0, 1, 2}));
    EXPECT_EQ(s.PixelAt(2, 1), 0xFEFDFCu);
    EXPECT_EQ(s.PixelAt(3, 2), 0xFEFDFCu);
    EXPECT_EQ(s.PixelAt(1, 1), 0x010203u);
    EXPECT_EQ(rows[2 * 8], 0x88); // row 2 lies below the surface: not read, only changed

    // The direct form: only rows and columns inside the canvas, relative to the area.
    std::vector<std::pair<int32_t, int32_t>> visited;
    ModifyPixels(s, Rect(-1, 2, 2, 5), [&](int32_t row, int32_t col, uint32_t* px, int32_t n) {
        visited.emplace_back(row, col);
        EXPECT_EQ(n, 2);
        px[0] = 0xABCDEF;
    });
    // Of the area just surface row 2, columns 0 and 1 exist. That is row 0 and column 1 counted
    // from the area's corner, in one call with n = 2.
    EXPECT_EQ(visited, (std::vector<std::pair<int32_t, int32_t>>{{0, 1}}));
    EXPECT_EQ(s.PixelAt(0, 2), 0xABCDEFu);
    ASSERT_EQ(reported.size(), 2u);
    // Each call reports once, with the area clipped to the surface.
    EXPECT_EQ(reported[0], Rect(2, 1, 4, 3));
    EXPECT_EQ(reported[1], Rect(0, 2, 2, 3));
}

TEST(Text, MeasuresAndDrawsWithTheDefaultFont) {
    TBitmap b(200, 40);
    Canvas& c = b.Canvas();
    c.Font.Bold = true;
    const std::string text = "Suche Bilder in /tmp/Fotos...";
    const int32_t w = c.TextWidth(text), h = c.TextHeight(text);
    EXPECT_GT(w, 50);
    EXPECT_GT(h, 5);
    EXPECT_LT(h, 30);
    c.Font.Bold = false;
    EXPECT_LE(c.TextWidth(text), w); // bold is at least as wide
    // The cell size w x h was measured in bold, so bold must be set again before the text is drawn
    // and its pixels are counted.
    c.Font.Bold = true;
    EXPECT_GT(c.TextWidth("WWW"), c.TextWidth("W"));

    ChangeCounter changes;
    changes.Attach(b);
    c.Brush.Color = 0x00FF00; // green background of the text cell
    c.Font.Color = clBlack;
    c.TextOut(10, 10, text);
    EXPECT_EQ(changes.Count, 1);
    int dark = 0, green = 0;
    for (int32_t y = 10; y < 10 + h; ++y)
        for (int32_t x = 10; x < 10 + w; ++x) {
            uint32_t p = c.PixelAt(x, y);
            if (p == 0x00FF00) ++green;
            // Black text on green lowers the green channel, so a low value marks a pixel mostly
            // covered by a letter. Blended edge pixels may count as neither.
            if (((p >> 8) & 0xFF) < 0x40) ++dark;
        }
    EXPECT_GT(dark, 20);
    EXPECT_GT(green, w * h / 3);
    EXPECT_EQ(c.PixelAt(9, 9), White);
    // Leaves one column of slack to the right of the measured cell before requiring untouched
    // white.
    EXPECT_EQ(c.PixelAt(10 + w + 1, 10), White);
}

TEST(Surface, ReportsClippedChangesAndCopiesOutOpaque) {
    Surface s(10, 8);
    std::vector<TRect> reported;
    s.SetChangeListener([&](const TRect& r) { reported.push_back(r); });
    s.Brush.Color = 0x0000FF;
    s.FillRect(Rect(-5, 6, 4, 20));
    s.FillRect(Rect(20, 20, 30, 30)); // nothing changes, nothing reported
    TBitmap b(3, 3);
    s.Draw(8, 0, b);
    BitBlt(s, 0, 0, 2, 2, b.Canvas(), 0, 0); // the surface reports raw operations too
    ASSERT_EQ(reported.size(), 3u);
    EXPECT_EQ(reported[0], Rect(0, 6, 4, 8));
    EXPECT_EQ(reported[1], Rect(8, 0, 10, 3));
    EXPECT_EQ(reported[2], Rect(0, 0, 2, 2));

    std::vector<uint32_t> out(4 * 3, 0);
    // The clipped area is packed to the start of the buffer: out[0] is (0, 5), not the requested
    // corner (-2, 5). The step of 4 is in pixels, so the next row begins at out[4].
    TRect got = s.CopyOut(Rect(-2, 5, 2, 9), out.data(), 4);
    EXPECT_EQ(got, Rect(0, 5, 2, 8));
    EXPECT_EQ(out[0], 0xFF000000u); // (0, 5) black
    EXPECT_EQ(out[4], 0xFFFF0000u); // (0, 6) red
    // Column 10 is just past the right edge, so nothing is copied and the returned rectangle is
    // empty.
    EXPECT_EQ(s.CopyOut(Rect(10, 0, 12, 2), out.data(), 4), TRect{});
}

// The presenter copies while the worker draws: every copy must see whole operations only.
TEST(Surface, CopyOutNeverSeesAHalfDrawnFill) {
    auto s = std::make_shared<Surface>(64, 64);
    std::atomic<bool> done{false};
    std::atomic<int> torn{0}, copies{0};
    std::thread presenter([&] {
        std::vector<uint32_t> frame(64 * 64);
        while (!done.load()) {
            s->CopyOut(Rect(0, 0, 64, 64), frame.data(), 64);
            // A fill gives the whole surface one colour, so a pixel that differs from the first
            // proves that the copy mixed two fills.
            for (uint32_t p : frame)
                if (p != frame[0]) {
                    ++torn;
                    break;
                }
            ++copies;
        }
    });
    // Goes on past 3000 fills until 20 copies are made. Otherwise a presenter that starts late
    // could let the test pass without having compared anything.
    for (int i = 0; i < 3000 || copies.load() < 20; ++i) {
        s->Brush.Color = (i & 1) ? clWhite : clBlack;
        s->FillRect(Rect(0, 0, 64, 64));
    }
    // Must come before the join, as the presenter loops until it sees this.
    done = true;
    presenter.join();
    EXPECT_EQ(torn.load(), 0);
}

} // namespace
} // namespace lumadeck
