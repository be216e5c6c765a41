// The picture loader on real files in a temporary folder: the format table by extension,
// the failure rules, AutoSize, drawing at natural size and stretched, lazy JPEG decoding.
#include "raster/WebImage.h"

#include "PictureFixtures.h"
#include "platform/Bitmap.h"
#include "raster/codecs/JpegCodec.h"
#include "util/Errors.h"

#include <filesystem>
#include <gtest/gtest.h>
#include <string>
#include <vector>

#ifndef _WIN32
#include <sys/stat.h>
#endif

namespace lumadeck {
namespace {

using namespace fixtures;

Bytes SmallBmp(int32_t width, int32_t height, uint32_t rgb = 0x336699) {
    // One colour throughout, so neither the row order nor the channel positions within a row
    // matter to tests that look at size or failure.
    std::vector<uint32_t> values(size_t(width) * height, rgb);
    return MakeBmp({.Width = width,
                    .Height = height,
                    .BitCount = 24,
                    .Pixels = PackRows(width, height, 24, values)});
}

Bytes SmallGif(int width, int height) {
    // All pixels take index 1, the orange entry of the two-colour palette; no transparent index is
    // set.
    GifFrame frame{0, 0, width, height, std::vector<uint8_t>(size_t(width) * height, 1)};
    return EncodeGif(width, height, {0x000000, 0xFF8000}, {frame});
}

// Every pixel of a canvas, 0x00RRGGBB.
std::vector<uint32_t> PixelsOf(const TBitmap& bitmap) {
    // Row by row from the top: pixel (x, y) ends up at index y * width + x, the order the expected
    // lists below are written in.
    std::vector<uint32_t> out;
    for (int32_t y = 0; y < bitmap.Height(); ++y)
        for (int32_t x = 0; x < bitmap.Width(); ++x)
            out.push_back(bitmap.Canvas().PixelAt(x, y));
    return out;
}

// What Canvas::DrawImage makes of `image` in a white width x height bitmap.
std::vector<uint32_t> Drawn(const PixelImage& image, int32_t width, int32_t height) {
    // Expected pixels go through the same canvas scaling as the picture under test, so a
    // comparison depends on what was decoded and not on how stretching rounds.
    TBitmap bitmap(width, height);
    bitmap.Canvas().DrawImage(Rect(0, 0, width, height), image);
    return PixelsOf(bitmap);
}

struct ProgressLog {
    std::vector<TProgressStage> stages;
    TRect area; // of the last event
    // Each decode opens with one psStarting event, so counting those counts decodes. The log keeps
    // growing until a test clears stages.
    int decodes() const {
        int n = 0;
        for (TProgressStage s : stages)
            n += s == TProgressStage::psStarting;
        return n;
    }
};

void Record(TWebImage& image, ProgressLog& log) {
    // The handler holds both objects by reference, so the log has to stay alive for as long as the
    // image can report progress.
    image.OnProgress = [&log, &image](TWebImage& sender, TProgressStage stage, uint8_t percent,
                                      bool, const TRect& r, const std::string&) {
        EXPECT_EQ(&sender, &image);
        log.area = r;
        EXPECT_LE(percent, 100);
        log.stages.push_back(stage);
    };
}

TEST(WebImage, LoadsEachFormatByItsExtensionInAnyLetterCase) {
    TempDir dir;
    struct Case {
        const char* name;
        Bytes data;
        int32_t width, height;
    };
    // No two cases share a size. As one image loads them all in turn, a picture left over from the
    // case before would fail the size checks.
    std::vector<Case> cases = {
        {"BILD.JPG", EncodeJpeg(Quadrants(40, 30)), 40, 30},
        {"bild.jpeg", EncodeJpeg(Quadrants(41, 31)), 41, 31},
        {"bild.JPE", EncodeJpeg(Quadrants(42, 32)), 42, 32},
        {"bild.GIF", SmallGif(17, 9), 17, 9},
        {"bild.gif", SmallGif(18, 10), 18, 10},
        {"bild.bmp", SmallBmp(7, 5), 7, 5},
        {"BILD.BMP", SmallBmp(8, 6), 8, 6},
    };
    if (test_support::kJpegVariants)
        cases.push_back({"Bild.JpG", EncodeJpeg(Quadrants(43, 33), {.Progressive = true}), 43, 33});
    TWebImage image;
    EXPECT_TRUE(image.AutoSize);
    EXPECT_EQ(image.Picture.Graphic(), nullptr);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        image.Picture.LoadFromFile(dir.Write(c.name, c.data));
        ASSERT_NE(image.Picture.Graphic(), nullptr);
        EXPECT_EQ(image.Picture.Graphic()->Width(), c.width);
        EXPECT_EQ(image.Picture.Graphic()->Height(), c.height);
        EXPECT_EQ(image.Width(), c.width);
        EXPECT_EQ(image.Height(), c.height);
    }
}

TEST(WebImage, FailuresRaiseAnErrorAndKeepThePreviousPicture) {
    TempDir dir;
    TWebImage image;
    image.Picture.LoadFromFile(dir.Write("before.bmp", SmallBmp(30, 20)));
    // The address is compared later, so a failed load must keep the very same graphic object and
    // not put back an equal copy.
    const TGraphic* before = image.Picture.Graphic();

    const Bytes jpeg = EncodeJpeg(Quadrants(64, 48));
    const Bytes gif = SmallGif(9, 9);
    // A folder with a picture's extension must fail as a file, and the dot in pics.jpg must not
    // count as the extension of the file bild inside it.
    std::filesystem::create_directory(dir / "folder.jpg");
    std::filesystem::create_directory(dir / "pics.jpg");
    // The first five entries hold a valid JPEG, so their names alone must cause the failure. Later
    // ones pair a known extension with missing, cut or foreign content. cut.gif keeps 20 bytes: 13
    // of screen header, 6 of palette and one more, so no pixel data is left.
    std::vector<std::string> failing = {
        dir.Write("bild.png", jpeg), // no picture class for png
        dir.Write("bild.tif", jpeg), // nor for tif
        dir.Write("bild", jpeg),     // no extension
        dir.Write("bild.", jpeg),    // empty extension
        dir.Write("pics.jpg/bild", jpeg),
        dir / "missing.jpg",
        dir / "folder.jpg",
        dir.Write("empty.jpg", {}),
        dir.Write("cut.jpg", Bytes(jpeg.begin(), jpeg.begin() + jpeg.size() / 2)),
        dir.Write("bitmap-named.jpg", SmallBmp(4, 4)),
        dir.Write("jpeg-named.gif", jpeg),
        dir.Write("jpeg-named.bmp", jpeg),
        dir.Write("cut.gif", Bytes(gif.begin(), gif.begin() + 20)),
    };
#ifndef _WIN32
    // Opening a pipe for reading normally waits for a writer. None exists here, so a loader that
    // simply opened the path would hang the test.
    ASSERT_EQ(mkfifo((dir / "pipe.jpg").c_str(), 0600), 0);
    failing.push_back(dir / "pipe.jpg"); // must not block
#endif
    // All failures hit the same image in turn, so the 30 x 20 picture has to survive each of them
    // and not just the first.
    for (const std::string& path : failing) {
        SCOPED_TRACE(path);
        EXPECT_THROW(image.Picture.LoadFromFile(path), Error);
        EXPECT_EQ(image.Picture.Graphic(), before);
        EXPECT_EQ(image.Width(), 30);
        EXPECT_EQ(image.Height(), 20);
    }
}

TEST(WebImage, ReportsTheSizeOfTheLoadedPictureWhateverItWasBefore) {
    TempDir dir;
    TWebImage image;
    EXPECT_EQ(image.Width(), 105); // an image control's default size
    image.Picture.LoadFromFile(dir.Write("small.bmp", SmallBmp(100, 50)));
    EXPECT_EQ(image.Width(), 100);
    EXPECT_EQ(image.Height(), 50);
    image.Picture.LoadFromFile(dir.Write("big.jpg", EncodeJpeg(Quadrants(640, 480))));
    EXPECT_EQ(image.Width(), 640);
    EXPECT_EQ(image.Height(), 480);

    // Without AutoSize the control keeps its size; the picture still has its own.
    image.AutoSize = false;
    image.Picture.LoadFromFile(dir.Write("other.gif", SmallGif(30, 20)));
    EXPECT_EQ(image.Width(), 640);
    EXPECT_EQ(image.Height(), 480);
    EXPECT_EQ(image.Picture.Width(), 30);
    EXPECT_EQ(image.Picture.Height(), 20);
}

TEST(WebImage, DamagedJpegFailsAtLoadOrAtTheLatestAtFirstDraw) {
    TempDir dir;
    TWebImage image;
    const Bytes ok = EncodeJpeg(Quadrants(64, 48));

    // Cut short: seen at load.
    EXPECT_THROW(image.Picture.LoadFromFile(dir.Write("cut.jpg", Bytes(ok.begin(), ok.end() - 40))),
                 Error);
    EXPECT_EQ(image.Picture.Graphic(), nullptr);

#ifndef _WIN32 // the system's JPEG decoder fills broken scan data in instead of failing
    // Headers intact, scan data broken by an end marker in its middle: seen when drawn.
    Bytes broken = ok;
    // Halfway between the start of the scan data and the end of the file: with data at 600 in a
    // file of 1000 bytes, that is 800. The headers and the real end marker stay untouched, so the
    // load has nothing to object to.
    const size_t mid = (JpegScanDataOffset(ok) + ok.size()) / 2;
    broken[mid] = 0xFF;
    broken[mid + 1] = 0xD9;
    image.Picture.LoadFromFile(dir.Write("broken.jpg", broken));
    ASSERT_NE(image.Picture.Graphic(), nullptr);
    TBitmap canvas(64, 48);
    EXPECT_THROW(canvas.Canvas().Draw(0, 0, *image.Picture.Graphic()), Error);
    // The second draw must fail too: a failed decode may not leave a partial picture behind that a
    // later draw takes for a good one.
    EXPECT_THROW(canvas.Canvas().StretchDraw(Rect(0, 0, 8, 6), *image.Picture.Graphic()), Error);
#endif
}

TEST(WebImage, RotatedJpegIsUprightWithUprightSize) {
    // Stored 32 x 48 with orientation 6 (turn right to show): upright it is 48 x 32.
    PixelImage stored;
    const PixelImage upright = Quadrants(48, 32);
    stored.Width = 32;
    stored.Height = 48;
    stored.Pixels.resize(upright.Pixels.size());
    for (int32_t y = 0; y < 48; ++y)
        for (int32_t x = 0; x < 32; ++x)
            stored.Row(y)[x] = upright.Row(x)[47 - y];
    TempDir dir;
    TWebImage image;
    image.Picture.LoadFromFile(dir.Write("turned.jpg", EncodeJpeg(stored, {.Orientation = 6})));
    EXPECT_EQ(image.Width(), 48);
    EXPECT_EQ(image.Height(), 32);
    TBitmap canvas(48, 32);
    canvas.Canvas().Draw(0, 0, *image.Picture.Graphic());
    // JPEG is lossy, so each colour channel may be off by up to 12. The loop leaves out the top
    // byte, as canvas pixels carry no alpha.
    auto near = [](uint32_t a, uint32_t e) {
        for (int s = 0; s < 24; s += 8)
            if (std::abs(int(a >> s & 0xFF) - int(e >> s & 0xFF)) > 12) return false;
        return true;
    };
    // The four points are the centres of the 24 x 16 quadrants, far from the edges where
    // compression blurs colours. Any other turn or mirroring would put a wrong colour at one of
    // them.
    EXPECT_TRUE(near(canvas.Canvas().PixelAt(12, 8), kRed & 0xFFFFFF));
    EXPECT_TRUE(near(canvas.Canvas().PixelAt(36, 8), kGreen & 0xFFFFFF));
    EXPECT_TRUE(near(canvas.Canvas().PixelAt(12, 24), kBlue & 0xFFFFFF));
    EXPECT_TRUE(near(canvas.Canvas().PixelAt(36, 24), kYellow & 0xFFFFFF));
}

TEST(WebImage, DrawsWholeAtAPositionAndStretchedIntoARectangle) {
    // A 2 x 2 bitmap: red, green / blue, white.
    const Bytes bmp =
        MakeBmp({.Width = 2,
                 .Height = -2,
                 .BitCount = 24,
                 .Pixels = PackRows(2, 2, 24, {0xFF0000, 0x00FF00, 0x0000FF, 0xFFFFFF})});
    TempDir dir;
    TWebImage image;
    image.Picture.LoadFromFile(dir.Write("tile.bmp", bmp));
    TBitmap canvas(6, 4);
    canvas.Canvas().Brush.Color = clBlack;
    canvas.Canvas().FillRect(Rect(0, 0, 6, 4));
    // The plain draw covers columns 1 and 2 of rows 1 and 2, and the stretched one columns 3 and 4
    // of all four rows. They touch but do not overlap, so each can be read off the grid by itself.
    canvas.Canvas().Draw(1, 1, *image.Picture.Graphic());
    canvas.Canvas().StretchDraw(Rect(3, 0, 5, 4), *image.Picture.Graphic()); // 2 x 4: rows doubled
    const uint32_t K = 0, R = 0xFF0000, G = 0x00FF00, B = 0x0000FF, W = 0xFFFFFF;
    const std::vector<uint32_t> expected = {
        K, K, K, R, G, K, //
        K, R, G, R, G, K, //
        K, B, W, B, W, K, //
        K, K, K, B, W, K, //
    };
    EXPECT_EQ(PixelsOf(canvas), expected);
}

TEST(WebImage, GifTransparencyLeavesWhatIsUnder) {
    // The last value makes index 0 transparent, so the middle pixel is a hole between two white
    // ones.
    GifFrame frame{0, 0, 3, 1, {1, 0, 1}, 0};
    TempDir dir;
    TWebImage image;
    image.Picture.LoadFromFile(
        dir.Write("hole.gif", EncodeGif(3, 1, {0x000000, 0xFFFFFF}, {frame})));
    TBitmap canvas(3, 1);
    canvas.Canvas().Brush.Color = 0x0000FF; // red as a TColor
    canvas.Canvas().FillRect(Rect(0, 0, 3, 1));
    canvas.Canvas().Draw(0, 0, *image.Picture.Graphic());
    // The canvas was filled with TColor 0x0000FF, which reads back as 0xFF0000. Black in the
    // middle would mean that the hole was painted with its palette colour.
    EXPECT_EQ(PixelsOf(canvas), (std::vector<uint32_t>{0xFFFFFF, 0xFF0000, 0xFFFFFF}));
}

TEST(WebImage, JpegDecodesWhenDrawnAndOnlyAsLargeAsDrawn) {
    // The size is chosen to divide evenly: 1600 / 8 = 200 and 1200 / 8 = 150, so a 1/8 decode fits
    // the small target exactly.
    const Bytes file = EncodeJpeg(PhotoLike(1600, 1200), {.Quality = 90, .Subsample420 = true});
    TempDir dir;
    TWebImage image;
    ProgressLog log;
    Record(image, log);
    image.Picture.LoadFromFile(dir.Write("photo.jpg", file));
    EXPECT_EQ(image.Width(), 1600);
    EXPECT_TRUE(log.stages.empty()) << "a JPEG decodes when drawn, not when loaded";

    // Stretched into 200 x 150: a 1/8 decode (200 x 150) stretched, not the full picture.
    const std::vector<uint32_t> scaled =
        Drawn(JpegCodec::instance().decode(file, {.MinWidth = 200, .MinHeight = 150}), 200, 150);
    const std::vector<uint32_t> fromFull = Drawn(JpegCodec::instance().decode(file), 200, 150);
    // Without a visible difference between the two decodes, the pixel comparison below could not
    // tell which of them the loader had used.
    ASSERT_NE(scaled, fromFull);
    TBitmap small(200, 150);
    small.Canvas().StretchDraw(Rect(0, 0, 200, 150), *image.Picture.Graphic());
    EXPECT_EQ(PixelsOf(small), scaled);
    EXPECT_EQ(log.decodes(), 1);
    EXPECT_EQ(log.stages.back(), TProgressStage::psEnding);
    EXPECT_EQ(log.area, Rect(0, 0, 200, 150)); // what was decoded

    // Drawn again at a size the same decode covers: no second decode.
    small.Canvas().StretchDraw(Rect(0, 0, 190, 140), *image.Picture.Graphic());
    EXPECT_EQ(log.decodes(), 1);

    // At natural size (a background texture): decoded in full, once for any number of tiles.
    TBitmap big(1600, 1200);
    big.Canvas().Draw(0, 0, *image.Picture.Graphic());
    // The offset of -800 shows the right half of the picture, as a tile would. The last draw then
    // covers the canvas again from its origin, which makes the final comparison possible.
    big.Canvas().Draw(-800, 0, *image.Picture.Graphic());
    big.Canvas().Draw(0, 0, *image.Picture.Graphic());
    // One reduced decode and one full one. The 200 x 150 picture is too small for natural size,
    // and the full one then serves all three draws.
    EXPECT_EQ(log.decodes(), 2);
    EXPECT_EQ(PixelsOf(big), Drawn(JpegCodec::instance().decode(file), 1600, 1200));
}

TEST(WebImage, GifAndBitmapReportProgressWhileLoading) {
    TempDir dir;
    TWebImage image;
    ProgressLog log;
    Record(image, log);
    // The height of 300 rows gives the decoder enough work to report progress between start and
    // end, so at least three events are expected.
    image.Picture.LoadFromFile(dir.Write("a.gif", SmallGif(20, 300)));
    ASSERT_GE(log.stages.size(), 3u);
    EXPECT_EQ(log.stages.front(), TProgressStage::psStarting);
    EXPECT_EQ(log.stages[1], TProgressStage::psRunning);
    EXPECT_EQ(log.stages.back(), TProgressStage::psEnding);
    EXPECT_EQ(log.area, Rect(0, 0, 20, 300));
    // Clearing lets the count below start from zero; the GIF's own start event would otherwise
    // make it 2.
    log.stages.clear();
    image.Picture.LoadFromFile(dir.Write("b.bmp", SmallBmp(4, 4)));
    EXPECT_EQ(log.decodes(), 1);
    EXPECT_EQ(log.stages.back(), TProgressStage::psEnding);
}

} // namespace
} // namespace lumadeck

namespace lumadeck {
namespace {

// A handler may stop a decode by throwing (the slideshow gives up pictures it no longer
// wants that way): the error comes out of the load or the draw, nothing leaks, and the
// loader stays usable.
TEST(WebImage, AnErrorFromTheProgressHandlerStopsTheDecode) {
    TempDir dir;
    TWebImage image;
    image.Picture.LoadFromFile(dir.Write("before.bmp", SmallBmp(30, 20)));
    const TGraphic* before = image.Picture.Graphic();
    image.OnProgress = [](TWebImage&, TProgressStage stage, uint8_t, bool, const TRect&,
                          const std::string&) {
        // Throwing at psRunning, and not at psStarting, breaks off a decode already under way,
        // when buffers and decoder state exist and have to be released.
        if (stage == TProgressStage::psRunning) throw Error("no longer wanted");
    };
    // These two formats decode while loading, so the error leaves LoadFromFile and the earlier
    // picture has to stay in place.
    EXPECT_THROW(image.Picture.LoadFromFile(dir.Write("tall.gif", SmallGif(20, 300))), Error);
    EXPECT_THROW(image.Picture.LoadFromFile(dir.Write("tall.bmp", SmallBmp(20, 300))), Error);
    EXPECT_EQ(image.Picture.Graphic(), before);
    EXPECT_EQ(image.Width(), 30);

    const PixelImage upright = Quadrants(64, 400);
    // The same handler is still set, yet this load succeeds, because a JPEG decodes when drawn.
    // The error therefore comes out of Draw below.
    image.Picture.LoadFromFile(dir.Write("tall.jpg", EncodeJpeg(upright)));
    TBitmap canvas(64, 400);
    EXPECT_THROW(canvas.Canvas().Draw(0, 0, *image.Picture.Graphic()), Error);
    // With the handler gone, the same graphic must draw in full without being loaded again, so the
    // stopped decode may not have spoiled its data or left a half-finished result.
    image.OnProgress = nullptr;
    canvas.Canvas().Draw(0, 0, *image.Picture.Graphic());
    // The centre of the bottom right quadrant: columns 32 to 63 and rows 200 to 399. It lies deep
    // in the picture, so a decode stopped early would not reach it. The limits of 240 and 15 allow
    // for JPEG loss.
    const uint32_t p = canvas.Canvas().PixelAt(48, 300); // bottom right: yellow
    EXPECT_GE(p >> 16 & 0xFF, 240u);
    EXPECT_GE(p >> 8 & 0xFF, 240u);
    EXPECT_LE(p & 0xFF, 15u);
}

} // namespace
} // namespace lumadeck
