// Pictures decoded at the size they are drawn at: the stretch that the decoders do while they
// decode is the canvas's own, and no file, however large it is or claims to be, takes more
// memory than the picture drawn.
#include "ChildLoad.h"
#include "FormatWriters.h"
#include "PictureFixtures.h"
#include "platform/Bitmap.h"
#include "raster/WebImage.h"
#include "raster/codecs/BmpCodec.h"
#include "raster/codecs/GifCodec.h"
#include "raster/codecs/HeifCodec.h"
#include "raster/codecs/JpegCodec.h"
#include "raster/codecs/JxlCodec.h"
#include "raster/codecs/PngCodec.h"
#include "raster/codecs/TiffCodec.h"
#include "raster/codecs/WebpCodec.h"
#include "util/Errors.h"

#include <gtest/gtest.h>
#include <string>
#include <vector>

namespace lumadeck {
namespace {

using namespace fixtures;

// The canvas's nearest neighbour, written out: output pixel (i, j) of part of a picture
// stretched to width x height.
PixelImage Stretched(const PixelImage& full, int32_t width, int32_t height, const TRect& part) {
    PixelImage out;
    out.Width = part.Width();
    out.Height = part.Height();
    for (int32_t j = part.Top; j < part.Bottom; ++j) {
        const int32_t sy = static_cast<int32_t>(int64_t{j} * full.Height / height);
        for (int32_t i = part.Left; i < part.Right; ++i) {
            const int32_t sx = static_cast<int32_t>(int64_t{i} * full.Width / width);
            out.Pixels.push_back(full.Row(sy)[sx]);
        }
    }
    return out;
}

TEST(ScaledDecode, EveryCodecStretchesAsTheCanvasDoes) {
    struct Source {
        const char* name;
        const ImageCodec* codec;
        Bytes data;
    };
    PixelImage gifBits;
    GifFrame frame{3, 2, 13, 9, {}, 5, true};
    for (int i = 0; i < 13 * 9; ++i)
        frame.Indices.push_back(static_cast<uint8_t>(i * 5 % 8));
    std::vector<Source> sources = {
        {"bmp 24", &BmpCodec::instance(),
         MakeBmp({.Width = 23,
                  .Height = 17,
                  .Pixels = PackRows(23, 17, 24,
                                     [] {
                                         std::vector<uint32_t> v;
                                         for (int i = 0; i < 23 * 17; ++i)
                                             v.push_back(uint32_t(i * 2654435761u) & 0xFFFFFF);
                                         return v;
                                     }())})},
        {"bmp rle8", &BmpCodec::instance(),
         MakeBmp({.Width = 9,
                  .Height = 7,
                  .BitCount = 8,
                  .Compression = 1,
                  .Palette = {0x102030, 0xFF0000, 0x00FF00, 0x0000FF},
                  .Pixels = {3, 1, 2, 2, 0, 0, 0, 2, 2, 3, 4, 3, 0, 0, 0, 3, 1, 2, 3, 0, 0, 1}})},
        {"gif", &GifCodec::instance(),
         EncodeGif(20, 14,
                   {0, 0xFF0000, 0x00FF00, 0x0000FF, 0xFFFF00, 0xFF00FF, 0x00FFFF, 0xFFFFFF},
                   {frame})},
    };
    for (int orientation = 1; orientation <= 8; ++orientation)
        sources.push_back({"jpeg", &JpegCodec::instance(),
                           EncodeJpeg(PhotoLike(37, 29), {.Orientation = orientation})});
    // The formats whose codecs average down to the size asked for, then stretch and turn that
    // through the same rows as the others (WebP: its library's scaled decoding).
    PixelImage photo = PhotoLike(37, 29);
    for (uint32_t& p : photo.Pixels)
        p |= 0xFF000000u;
    const writers::Pixels stored{photo.Width, photo.Height, photo.Pixels};
    for (int orientation : {1, 6, 7}) {
        sources.push_back({"png", &PngCodec::instance(),
                           writers::WritePng(stored, {.Orientation = orientation})});
        sources.push_back(
            {"webp", &WebpCodec::instance(),
             writers::WriteWebp(stored, {.Lossless = true, .Orientation = orientation})});
        sources.push_back({"tiff", &TiffCodec::instance(),
                           writers::WriteTiff(stored, {.Orientation = orientation})});
        sources.push_back(
            {"jxl", &JxlCodec::instance(),
             writers::WriteJxl(stored, {.Lossless = true, .Orientation = orientation})});
    }
    sources.push_back({"heic", &HeifCodec::instance(), writers::WriteHeif(stored)});
    sources.push_back({"avif", &HeifCodec::instance(), writers::WriteHeif(stored, {.Av1 = true})});
    const TRect parts[] = {{}, {2, 1, 9, 6}, {0, 3, 50, 4}};
    const std::pair<int32_t, int32_t> sizes[] = {{5, 4}, {17, 40}, {64, 3}, {1, 1}, {37, 29}};
    for (const Source& s : sources) {
        for (const auto& [w, h] : sizes) {
            // What the codec decodes for this size (JPEG: a DCT scale), then the canvas's
            // stretch of it.
            const PixelImage full = s.codec->decode(s.data, {.MinWidth = w, .MinHeight = h});
            for (const TRect& p : parts) {
                TRect part = p.IsEmpty()
                                 ? Rect(0, 0, w, h)
                                 : Rect(p.Left, p.Top, std::min(p.Right, w), std::min(p.Bottom, h));
                if (part.IsEmpty()) continue;
                SCOPED_TRACE(std::string(s.name) + " to " + std::to_string(w) + " x " +
                             std::to_string(h) + " part " + std::to_string(part.Left) + "," +
                             std::to_string(part.Top));
                const PixelImage got = s.codec->decode(
                    s.data,
                    {.MinWidth = w, .MinHeight = h, .OutWidth = w, .OutHeight = h, .Part = p});
                const PixelImage want = Stretched(full, w, h, part);
                ASSERT_EQ(got.Width, want.Width);
                ASSERT_EQ(got.Height, want.Height);
                EXPECT_EQ(got.Pixels, want.Pixels);
            }
        }
    }
}

// --- Files of any size (more in LargeFilesTest.cpp) ------------------------------------

// 20000 x 3000: left half red, right half blue, written row by row.
void WritePanorama(const std::string& path) {
    test_support::WriteJpeg(path, 20000, 3000,
                            [](int32_t, uint32_t* row) {
                                for (int x = 0; x < 20000; ++x)
                                    row[x] = x < 10000 ? 0xFF0000u : 0x0000FFu;
                            },
                            {.Quality = 80});
}

TEST(BoundedMemory, APanoramaBeyondTheOldSideLimitIsShown) {
    TempDir dir;
    const std::string path = dir / "panorama.jpg";
    WritePanorama(path);
    TWebImage image;
    image.Picture.LoadFromFile(path);
    EXPECT_EQ(image.Width(), 20000);
    EXPECT_EQ(image.Height(), 3000);
    // The box the slideshow gives it with Size 500.
    const Outcome o = LoadInChild(path, 499, 75);
    EXPECT_EQ(o.result, 0);
    if (!kSanitized) {
        EXPECT_LT(o.peakGrowthKb, 32 << 10);
    }
    TBitmap box(499, 75);
    box.Canvas().StretchDraw(Rect(0, 0, 499, 75), *image.Picture.Graphic());
    EXPECT_GE(box.Canvas().PixelAt(10, 37) >> 16 & 0xFF, 240u); // red on the left
    EXPECT_GE(box.Canvas().PixelAt(480, 37) & 0xFF, 240u);      // blue on the right
}

} // namespace
} // namespace lumadeck
