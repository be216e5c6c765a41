// TQBitmap: store layout, wrapping reads, ignored writes, flushing and reloading.
#include "raster/QBitmap.h"

#include <gtest/gtest.h>

namespace lumadeck {
namespace {

TEST(TQBitmap, StrideAndPaddingFollowTheWidth) {
    struct Case {
        int32_t Width, Height, Stride, Padding;
        size_t Store;
    };
    // Rows are padded to a multiple of 4 bytes and the store holds one row more than the height.
    // Width 5 needs 15 bytes, so the stride is 16 and the padding 1; with height 1 the store is 2
    // * 16 = 32 bytes.
    const Case cases[] = {
        {1, 1, 4, 1, 8}, {4, 1, 12, 0, 24}, {5, 1, 16, 1, 32}, {2, 3, 8, 2, 32}, {3, 2, 12, 3, 36},
    };
    for (const Case& c : cases) {
        TQBitmap q(c.Width, c.Height);
        EXPECT_EQ(q.Stride(), c.Stride) << c.Width;
        EXPECT_EQ(q.Padding(), c.Padding) << c.Width;
        EXPECT_EQ(q.StoreSize(), c.Store) << c.Width;
        ASSERT_EQ(q.RowOffsets().size(), static_cast<size_t>(c.Height) + 1);
        EXPECT_EQ(q.RowOffsets().back(), c.Height * c.Stride); // the spare row
        EXPECT_EQ(q.Header().biWidth, c.Width);
        EXPECT_EQ(q.Header().biHeight, -c.Height);
        EXPECT_EQ(q.Header().biBitCount, 24);
    }
}

TEST(TQBitmap, SizedBitmapIsWhiteAndUnmodified) {
    TQBitmap q(3, 2);
    EXPECT_FALSE(q.Modified());
    for (int32_t y = 0; y < 2; ++y)
        for (int32_t x = 0; x < 3; ++x)
            EXPECT_EQ(q.GetPixel(x, y), 0xFFFFFFu);
    TQBitmap empty;
    EXPECT_EQ(empty.Width(), 0);
    EXPECT_EQ(empty.StoreSize(), 0u);
    EXPECT_EQ(empty.GetPixel(0, 0), 0u); // nothing to read, nothing read out of bounds
}

TEST(TQBitmap, ReadsOutsideWrap) {
    TQBitmap q(4, 3);
    // x * 16 + y differs for each of the 12 pixels, so a read that lands on a wrong pixel shows up
    // by its value.
    for (int32_t y = 0; y < 3; ++y)
        for (int32_t x = 0; x < 4; ++x)
            q.SetPixel(x, y, static_cast<uint32_t>(x * 16 + y));
    struct Case {
        int32_t X, Y, WantX, WantY;
    };
    // A negative coordinate loses its sign before the remainder is taken, so it does not count
    // back from the far edge: at width 4, -1 reads column 1 and not 3, and -5 reads 5 % 4 = 1.
    const Case cases[] = {
        {-1, 0, 1, 0}, {4, 1, 0, 1},  {6, 2, 2, 2},   {2, -1, 2, 1},
        {1, 3, 1, 0},  {-5, 0, 1, 0}, {-4, -3, 0, 0}, {9, 7, 1, 1},
    };
    for (const Case& c : cases)
        EXPECT_EQ(q.GetPixel(c.X, c.Y), static_cast<uint32_t>(c.WantX * 16 + c.WantY))
            << c.X << "," << c.Y;
    EXPECT_EQ(TQBitmap::Wrap(-1, 1), 0);
}

TEST(TQBitmap, WritesOutsideAreIgnored) {
    TQBitmap q(3, 2);
    // Each point lies one step past a different edge: right, top, left, bottom. Reads wrap there
    // but writes do not, so no pixel on the opposite side may change.
    for (auto [x, y] : {std::pair{3, 0}, {0, -1}, {-1, 0}, {0, 2}}) {
        q.SetPixel(x, y, 0);
        EXPECT_FALSE(q.Modified());
    }
    for (int32_t y = 0; y < 2; ++y)
        for (int32_t x = 0; x < 3; ++x)
            EXPECT_EQ(q.GetPixel(x, y), 0xFFFFFFu);
    q.SetPixel(2, 1, 0xAB123456); // the top byte is ignored
    EXPECT_TRUE(q.Modified());
    EXPECT_EQ(q.GetPixel(2, 1), 0x123456u);
}

TEST(TQBitmap, BitmapFlushesPixelWrites) {
    TQBitmap q(2, 2);
    q.SetPixel(0, 0, 0x0000FF);
    TBitmap& b = q.Bitmap();
    // Pixel 0x0000FF is pure blue: the platform bitmap shows blue in its canvas.
    EXPECT_EQ(b.Canvas().PixelAt(0, 0), 0x0000FFu);
    // A TColor holds blue in its high byte while a canvas pixel holds it in the low one, hence the
    // two constants for one colour.
    EXPECT_EQ(PixelToColor(b.Canvas().PixelAt(0, 0)), TColor{0xFF0000}); // clBlue
    EXPECT_EQ(b.Canvas().PixelAt(1, 0), 0xFFFFFFu);
}

TEST(TQBitmap, FollowsChangesOfItsBitmap) {
    TQBitmap q(2, 2);
    TBitmap other(5, 3);
    other.Canvas().Brush.Color = 0x00FF00;
    other.Canvas().FillRect(Rect(0, 0, 5, 3));
    // The new picture arrives through the reference alone; the accessors below must notice the
    // change and reload size, stride and pixels without being told.
    q.Bitmap().Assign(other);
    EXPECT_EQ(q.Width(), 5);
    EXPECT_EQ(q.Height(), 3);
    EXPECT_EQ(q.Stride(), 16);
    EXPECT_EQ(q.GetPixel(4, 2), 0x00FF00u);

    // Writes not flushed are lost when the bitmap is changed through its canvas.
    q.SetPixel(1, 1, 0x123456);
    TBitmap& b = q.Bitmap(); // flushes the write above
    // This write stays pending while the canvas, reached through the reference taken before it, is
    // painted. The reload then drops it, so (2, 2) is green again, while the flushed (1, 1)
    // survives.
    q.SetPixel(2, 2, 0x654321);
    b.Canvas().Brush.Color = clBlack;
    b.Canvas().FillRect(Rect(0, 0, 1, 1));
    EXPECT_FALSE(q.Modified());
    EXPECT_EQ(q.GetPixel(0, 0), 0u);
    EXPECT_EQ(q.GetPixel(1, 1), 0x123456u);
    EXPECT_EQ(q.GetPixel(2, 2), 0x00FF00u);
}

TEST(TQBitmap, ResizingKeepsFlushedPixelsAndPaintsWhite) {
    TQBitmap q(2, 1);
    q.SetPixel(1, 0, 0x102030);
    // The write above is still pending at this point, so resizing has to carry it into the bitmap
    // before the pixels are laid out anew.
    q.SetWidth(3);
    q.SetHeight(2);
    EXPECT_EQ(q.Width(), 3);
    EXPECT_EQ(q.Height(), 2);
    EXPECT_EQ(q.Stride(), 12);
    EXPECT_EQ(q.GetPixel(1, 0), 0x102030u);
    EXPECT_EQ(q.GetPixel(2, 1), 0xFFFFFFu);
    EXPECT_FALSE(q.Modified());
}

TEST(TQBitmap, EmptySourceStopsAtTheProbe) {
    TQBitmap q(2, 2);
    q.SetPixel(0, 0, 0x111111);
    const size_t store = q.StoreSize();
    TBitmap empty;
    q.LoadFromBitmap(empty);
    EXPECT_EQ(q.Width(), 0);
    EXPECT_EQ(q.Height(), 0);
    // The store size says nothing about the picture after an empty load, so bounds checks must go
    // by width and height.
    EXPECT_EQ(q.StoreSize(), store); // the store keeps its state
    EXPECT_TRUE(q.Modified());
    EXPECT_EQ(q.GetPixel(0, 0), 0u);
    q.SetPixel(0, 0, 1); // ignored
    EXPECT_EQ(q.Bitmap().Width(), 0);
}

TEST(TQBitmap, ClearBlackensEveryByte) {
    TQBitmap q(5, 2);
    q.Clear();
    for (int32_t y = 0; y < 2; ++y)
        for (int32_t x = 0; x < 5; ++x)
            EXPECT_EQ(q.GetPixel(x, y), 0u);
}

TEST(TQBitmap, DrawPutsPixelsAtTheTopLeft) {
    TQBitmap q(2, 2);
    q.SetPixel(1, 1, 0x445566);
    TBitmap target(4, 4);
    int changes = 0;
    // Counting starts after the target is built, so a notification raised by Draw itself would
    // show.
    target.OnChange = [&] { ++changes; };
    q.Draw(target.Canvas());
    EXPECT_EQ(target.Canvas().PixelAt(1, 1), 0x445566u);
    EXPECT_EQ(target.Canvas().PixelAt(3, 3), 0xFFFFFFu);
    EXPECT_EQ(changes, 0); // a raw device operation
}

TEST(TQBitmap, TallerThan4096Rows) {
    TQBitmap q(3840, 4320);
    // 4320 rows and the spare one. At 3840 * 3 = 11520 bytes a row, the last pixel lies close to
    // 50 million bytes into the store, which tests the offsets far beyond small pictures.
    ASSERT_EQ(q.RowOffsets().size(), 4321u);
    q.SetPixel(3839, 4319, 0x0A0B0C);
    EXPECT_EQ(q.GetPixel(3839, 4319), 0x0A0B0Cu);
    EXPECT_EQ(q.GetPixel(-1, 4320), q.GetPixel(1, 0));
    EXPECT_EQ(q.Bitmap().Canvas().PixelAt(3839, 4319), 0x0A0B0Cu);
}

} // namespace
} // namespace lumadeck
