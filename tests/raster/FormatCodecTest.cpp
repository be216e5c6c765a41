// The codecs of the formats beyond JPEG, GIF and BMP (PNG, WebP, HEIF/AVIF, TIFF, JPEG XL) on
// files written here through the formats' own libraries: colours of every variant, EXIF and
// container orientation, binary transparency, decoding to the drawn size, first frames and
// pages, progress, the format table, and damaged files that must fail cleanly.
#include "FormatWriters.h"
#include "PictureFixtures.h"
#include "PictureWriters.h"
#include "raster/PictureFormats.h"
#include "raster/codecs/BoxScaler.h"
#include "raster/codecs/HeifCodec.h"
#include "raster/codecs/JxlCodec.h"
#include "raster/codecs/PngCodec.h"
#include "raster/codecs/TiffCodec.h"
#include "raster/codecs/WebpCodec.h"
#include "util/Errors.h"

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <gtest/gtest.h>
#include <set>
#include <stdexcept>
#include <string>
#include <unistd.h>
#include <vector>

namespace lumadeck {
namespace {

using namespace fixtures;
namespace w = writers;

// The tests below compare codecs by address. FindPictureFormat has to return these very objects,
// and the sniffing test takes "is this the file's codec" to be pointer equality.
const ImageCodec& Png = PngCodec::instance();
const ImageCodec& Webp = WebpCodec::instance();
const ImageCodec& Heif = HeifCodec::instance();
const ImageCodec& Tiff = TiffCodec::instance();
const ImageCodec& Jxl = JxlCodec::instance();

::testing::AssertionResult Near(uint32_t actual, uint32_t expected, int tolerance) {
    // The four bytes are compared one by one, alpha at shift 24 included, so the tolerance is a
    // limit per channel and not a sum. With a tolerance of 16 and an expected alpha of 255, 239
    // still passes and 238 fails.
    for (int shift = 0; shift < 32; shift += 8) {
        const int a = int(actual >> shift) & 0xFF, e = int(expected >> shift) & 0xFF;
        if (std::abs(a - e) > tolerance) {
            char text[80];
            std::snprintf(text, sizeof text, "pixel %08X, expected about %08X", actual, expected);
            return ::testing::AssertionFailure() << text;
        }
    }
    return ::testing::AssertionSuccess();
}

// Looks at the middle of each quadrant, away from the borders where lossy coding and scaling mix
// two colours. For 64 x 48 that is columns 16 and 48 in rows 12 and 36; for 10 x 7 it is columns 2
// and 7 in rows 1 and 5. A turned or mirrored picture puts the wrong colour at one of the four
// points. The image must not be empty, so callers check its size first.
void ExpectQuadrants(const PixelImage& image, int tolerance) {
    const int32_t w = image.Width, h = image.Height;
    EXPECT_TRUE(Near(image.Row(h / 4)[w / 4], kRed, tolerance)) << "top left";
    EXPECT_TRUE(Near(image.Row(h / 4)[3 * w / 4], kGreen, tolerance)) << "top right";
    EXPECT_TRUE(Near(image.Row(3 * h / 4)[w / 4], kBlue, tolerance)) << "bottom left";
    EXPECT_TRUE(Near(image.Row(3 * h / 4)[3 * w / 4], kYellow, tolerance)) << "bottom right";
}

// One file of each format and its decoder.
struct Sample {
    std::string name;
    // Not owned. In the sniffing test nullptr marks a file that none of the five codecs may
    // accept.
    const ImageCodec* codec;
    Bytes data;
    int tolerance; // per channel: 0 for lossless files
};

// Quadrants of 64 x 48 in the common variants of every format.
std::vector<Sample> ColourSamples() {
    // One picture serves all the variants, so a single expected result fits them all. The 2-bit
    // palette file has room for four entries, which is enough only because the quadrants use no
    // more than four colours.
    const PixelImage q = Quadrants(64, 48);
    using PK = w::PngOptions::Kind;
    using TK = w::TiffOptions::Kind;
    using TP = w::TiffOptions::Packing;
    // Files with tolerance 0 are later compared pixel for pixel, so the palette, CMYK and 16-bit
    // variants must also come back exactly. Setting RowsPerStrip to 48 puts the whole height of
    // the picture into one strip.
    return {
        {"PNG RGB", &Png, w::WritePng(Px(q)), 0},
        {"PNG RGB 16-bit", &Png, w::WritePng(Px(q), {.BitDepth = 16}), 0},
        {"PNG RGBA", &Png, w::WritePng(Px(q), {.Type = PK::Rgba}), 0},
        {"PNG RGBA 16-bit", &Png, w::WritePng(Px(q), {.Type = PK::Rgba, .BitDepth = 16}), 0},
        {"PNG palette 8-bit", &Png, w::WritePng(Px(q), {.Type = PK::Palette}), 0},
        {"PNG palette 2-bit", &Png, w::WritePng(Px(q), {.Type = PK::Palette, .BitDepth = 2}), 0},
        {"PNG interlaced", &Png, w::WritePng(Px(q), {.Interlace = true}), 0},
        {"PNG palette interlaced", &Png,
         w::WritePng(Px(q), {.Type = PK::Palette, .BitDepth = 4, .Interlace = true}), 0},
        {"WebP lossy", &Webp, w::WriteWebp(Px(q)), 16},
        {"WebP lossless", &Webp, w::WriteWebp(Px(q), {.Lossless = true}), 0},
        {"WebP lossy with alpha", &Webp, w::WriteWebp(Px(q), {.Alpha = true}), 16},
        {"HEIC", &Heif, w::WriteHeif(Px(q)), 24},
        {"HEIC with alpha", &Heif, w::WriteHeif(Px(q), {.Alpha = true}), 24},
        {"AVIF", &Heif, w::WriteHeif(Px(q), {.Av1 = true}), 24},
        {"TIFF RGB", &Tiff, w::WriteTiff(Px(q)), 0},
        {"TIFF RGB 16-bit", &Tiff, w::WriteTiff(Px(q), {.BitDepth = 16}), 0},
        {"TIFF RGBA", &Tiff, w::WriteTiff(Px(q), {.Type = TK::Rgba}), 0},
        {"TIFF palette", &Tiff, w::WriteTiff(Px(q), {.Type = TK::Palette}), 0},
        {"TIFF CMYK", &Tiff, w::WriteTiff(Px(q), {.Type = TK::Cmyk}), 0},
        {"TIFF LZW", &Tiff, w::WriteTiff(Px(q), {.Compression = TP::Lzw}), 0},
        {"TIFF deflate, one strip", &Tiff,
         w::WriteTiff(Px(q), {.Compression = TP::Deflate, .RowsPerStrip = 48}), 0},
        {"TIFF tiled", &Tiff, w::WriteTiff(Px(q), {.Tiled = true}), 0},
        {"JPEG XL lossy", &Jxl, w::WriteJxl(Px(q)), 16},
        {"JPEG XL lossless", &Jxl, w::WriteJxl(Px(q), {.Lossless = true}), 0},
        {"JPEG XL with alpha", &Jxl, w::WriteJxl(Px(q), {.Lossless = true, .Alpha = true}), 0},
    };
}

TEST(FormatCodecs, EveryVariantDecodesToTheRightColours) {
    for (const Sample& s : ColourSamples()) {
        SCOPED_TRACE(s.name);
        EXPECT_TRUE(s.codec->sniff(s.data));
        const ImageInfo info = s.codec->probe(s.data);
        EXPECT_EQ(info.Width, 64);
        EXPECT_EQ(info.Height, 48);
        const PixelImage image = s.codec->decode(s.data);
        // ASSERT and not EXPECT, because ExpectQuadrants indexes the rows and must not run on a
        // picture of another size. A failure here ends the whole test, so the samples after it are
        // not tried.
        ASSERT_EQ(image.Width, 64);
        ASSERT_EQ(image.Height, 48);
        // Files with an alpha channel are among the samples, but every pixel in them is opaque.
        // The flag therefore has to follow from the pixels and not from the mere presence of a
        // channel.
        EXPECT_FALSE(image.HasTransparency);
        ExpectQuadrants(image, s.tolerance);
        // The four points looked at so far would miss a border shifted by one pixel or a bad last
        // row; comparing the whole buffer finds both.
        if (s.tolerance == 0) {
            EXPECT_EQ(image.Pixels, Quadrants(64, 48).Pixels);
        }
    }
}

TEST(FormatCodecs, GreyAndBilevelComeOutAsEqualChannels) {
    // Despite its name this is a step: columns 0 to 15 are black and 16 to 31 white. Both values
    // exist at 1, 8 and 16 bits, so the bilevel and the deep files can share one expected picture.
    PixelImage ramp;
    ramp.Width = 32, ramp.Height = 4;
    for (int32_t y = 0; y < 4; ++y)
        for (int32_t x = 0; x < 32; ++x)
            ramp.Pixels.push_back(0xFF000000u | (x >= 16 ? 0xFFFFFFu : 0u));
    using PK = w::PngOptions::Kind;
    using TK = w::TiffOptions::Kind;
    const std::vector<Sample> samples = {
        {"PNG grey", &Png, w::WritePng(Px(ramp), {.Type = PK::Grey}), 0},
        {"PNG grey 1-bit", &Png, w::WritePng(Px(ramp), {.Type = PK::Grey, .BitDepth = 1}), 0},
        {"PNG grey 16-bit", &Png, w::WritePng(Px(ramp), {.Type = PK::Grey, .BitDepth = 16}), 0},
        {"PNG grey with alpha", &Png, w::WritePng(Px(ramp), {.Type = PK::GreyAlpha}), 0},
        {"TIFF grey", &Tiff, w::WriteTiff(Px(ramp), {.Type = TK::Grey}), 0},
        {"TIFF grey 16-bit", &Tiff, w::WriteTiff(Px(ramp), {.Type = TK::Grey, .BitDepth = 16}), 0},
        {"TIFF bilevel", &Tiff, w::WriteTiff(Px(ramp), {.Type = TK::Bilevel}), 0},
        {"JPEG XL grey", &Jxl, w::WriteJxl(Px(ramp), {.Lossless = true, .Grey = true}), 0},
    };
    for (const Sample& s : samples) {
        SCOPED_TRACE(s.name);
        const PixelImage image = s.codec->decode(s.data);
        // Equality of the whole pixel demands the same value in red, green and blue and an alpha
        // of 255, also where the file has one grey channel or grey with alpha.
        EXPECT_EQ(image.Pixels, ramp.Pixels);
    }
}

// --- orientation -----------------------------------------------------------------------

TEST(FormatCodecs, EveryOrientationComesOutUpright) {
    // The sides differ so that a codec which turns the pixels but reports the stored width and
    // height is caught.
    const PixelImage upright = Quadrants(48, 32);
    for (const OrientationCase& o : kOrientations) {
        // The stored picture is turned the opposite way, so that applying the tag brings it back
        // upright. For the tags that swap the sides the file holds 32 x 48.
        const PixelImage stored = StoredFor(upright, o);
        const std::vector<Sample> samples = {
            {"PNG eXIf", &Png, w::WritePng(Px(stored), {.Orientation = o.tag}), 0},
            {"WebP EXIF", &Webp, w::WriteWebp(Px(stored), {.Orientation = o.tag}), 16},
            {"TIFF orientation tag", &Tiff, w::WriteTiff(Px(stored), {.Orientation = o.tag}), 0},
            {"JPEG XL codestream", &Jxl,
             w::WriteJxl(Px(stored), {.Lossless = true, .Orientation = o.tag}), 0},
            {"HEIC irot/imir", &Heif, w::WriteHeif(Px(stored), {.Orientation = o.tag}), 24},
        };
        for (const Sample& s : samples) {
            SCOPED_TRACE(s.name + ", orientation " + std::to_string(o.tag));
            // Already the probe has to report the upright size, since it must agree with what
            // decode returns.
            const ImageInfo info = s.codec->probe(s.data);
            EXPECT_EQ(info.Width, 48);
            EXPECT_EQ(info.Height, 32);
            const PixelImage full = s.codec->decode(s.data);
            ASSERT_EQ(full.Width, 48);
            ASSERT_EQ(full.Height, 32);
            ExpectQuadrants(full, s.tolerance);
            // Decoding to a smaller size turns the picture the same way.
            const PixelImage small = s.codec->decode(s.data, {.MinWidth = 12, .MinHeight = 8});
            // The requested size is that of the upright picture, a quarter of 48 x 32. For a file
            // stored as 32 x 48 the codec has to swap the two numbers before it scales the stored
            // rows, or the picture comes out distorted or with its sides exchanged.
            ASSERT_EQ(small.Width, 12);
            ASSERT_EQ(small.Height, 8);
            // Scaling may round or blend, so even the lossless files are allowed 4 per channel
            // here.
            ExpectQuadrants(small, s.tolerance + 4);
        }
    }
}

// HEIF pictures are taken from libheif as planes of red, green, blue (and alpha) and put
// together a row at a time; the pixels are those libheif's interleaved output has, also at odd
// sizes, turned, and with alpha.
TEST(FormatCodecs, HeifRowsHaveTheColoursOfLibheifsOwnConversion) {
    const PixelImage photo = PhotoLike(63, 47, 5);
    PixelImage seeThrough = photo;
    // The mask turns alpha 255 into 32 in three pixels of every seven. As 63 is a multiple of 7
    // the pattern falls on the same columns in each row: stripes of three see-through columns with
    // four opaque ones between them.
    for (size_t i = 0; i < seeThrough.Pixels.size(); ++i)
        if (i % 7 < 3) seeThrough.Pixels[i] &= 0x20FFFFFFu;
    const std::vector<Sample> samples = {
        {"HEIC", &Heif, w::WriteHeif(Px(photo)), 0},
        {"HEIC turned (6)", &Heif, w::WriteHeif(Px(photo), {.Orientation = 6}), 0},
        {"HEIC mirrored and turned (7)", &Heif, w::WriteHeif(Px(photo), {.Orientation = 7}), 0},
        {"HEIC with alpha", &Heif, w::WriteHeif(Px(seeThrough), {.Alpha = true}), 0},
        {"AVIF", &Heif, w::WriteHeif(Px(photo), {.Av1 = true}), 0},
        {"AVIF mirrored (2)", &Heif, w::WriteHeif(Px(photo), {.Av1 = true, .Orientation = 2}), 0},
    };
    // The tolerance of these samples is not used: lossy or not, both conversions start from the
    // same decoded picture, so they are expected to agree exactly.
    for (const Sample& s : samples) {
        SCOPED_TRACE(s.name);
        const PixelImage reference = LibheifRgb(s.data);
        const PixelImage image = s.codec->decode(s.data);
        ASSERT_EQ(image.Width, reference.Width);
        ASSERT_EQ(image.Height, reference.Height);
        // Two empty pictures would have equal sizes and skip the loop below, and the test would
        // pass without comparing anything.
        ASSERT_FALSE(reference.Pixels.empty());
        // Gathered over the whole picture and checked once after the loop, so a wrong conversion
        // gives one message per file and not one for each of the 2961 pixels.
        int worst = 0, wrongAlpha = 0;
        for (size_t i = 0; i < image.Pixels.size(); ++i) {
            const uint32_t a = image.Pixels[i], e = reference.Pixels[i];
            // The reference keeps the alpha of the file while the decoded picture has it cut at
            // half. The top bit of a pixel is set exactly when its alpha is 128 or more, so the
            // two sides match at 127 (both false) and at 128 (both true).
            if ((a >> 31) != ((e >> 24) >= 128)) ++wrongAlpha;
            // The colour under a transparent pixel is not drawn and may differ. A pixel that is
            // transparent by mistake is skipped too, but it has been counted in wrongAlpha by
            // then.
            if ((a >> 24) == 0) continue;
            for (int shift = 0; shift < 24; shift += 8)
                worst = std::max(worst, std::abs(int(a >> shift & 0xFF) - int(e >> shift & 0xFF)));
        }
        EXPECT_EQ(worst, 0);
        EXPECT_EQ(wrongAlpha, 0);
    }
}

// --- transparency ----------------------------------------------------------------------

TEST(FormatCodecs, AlphaBecomesBinaryAtHalf) {
    // Columns of alpha 0, 100, 127, 128, 200 and 255 over a colour.
    const uint32_t alphas[] = {0, 100, 127, 128, 200, 255};
    // Both rows hold the same six pixels: one colour with rising alpha. In the palette file the
    // alpha belongs to the palette entry, so the one colour needs an entry for each of the six
    // alphas.
    PixelImage p;
    p.Width = 6, p.Height = 2;
    for (int y = 0; y < 2; ++y)
        for (uint32_t a : alphas)
            p.Pixels.push_back(a << 24 | 0x3366CC);
    using PK = w::PngOptions::Kind;
    using TK = w::TiffOptions::Kind;
    const std::vector<Sample> samples = {
        {"PNG RGBA", &Png, w::WritePng(Px(p), {.Type = PK::Rgba}), 0},
        {"PNG palette with tRNS", &Png,
         w::WritePng(Px(p), {.Type = PK::Palette, .PaletteAlpha = true}), 0},
        {"WebP lossless", &Webp, w::WriteWebp(Px(p), {.Lossless = true, .Alpha = true}), 0},
        {"TIFF unassociated alpha", &Tiff, w::WriteTiff(Px(p), {.Type = TK::Rgba}), 2},
        {"JPEG XL", &Jxl, w::WriteJxl(Px(p), {.Lossless = true, .Alpha = true}), 0},
    };
    for (const Sample& s : samples) {
        SCOPED_TRACE(s.name);
        const PixelImage image = s.codec->decode(s.data);
        ASSERT_EQ(image.Width, 6);
        EXPECT_TRUE(image.HasTransparency);
        for (int x = 0; x < 6; ++x) {
            // The second row is looked at, so a decoder that fills only the first one fails.
            const uint32_t px = image.Row(1)[x];
            // 127 and 128 lie on the two sides of the limit: the first must become 0 and the
            // second 255, with no value in between left over.
            EXPECT_EQ(px >> 24, alphas[x] >= 128 ? 255u : 0u) << "column " << x;
            // Opaque pixels keep their own colour, not one darkened by the alpha.
            if (alphas[x] >= 128) {
                EXPECT_TRUE(Near(px, 0xFF3366CC, s.tolerance)) << x;
            }
        }
    }
    // HEIF's alpha plane is lossy: only clearly transparent and clearly opaque areas count.
    PixelImage half = Quadrants(32, 32);
    // Clears the alpha of columns 0 to 15 and leaves their colours in place, so only the alpha
    // plane can tell the two halves apart.
    for (int32_t y = 0; y < 32; ++y)
        for (int32_t x = 0; x < 16; ++x)
            half.Row(y)[x] &= 0x00FFFFFF;
    const PixelImage heif = Heif.decode(w::WriteHeif(Px(half), {.Alpha = true}));
    EXPECT_TRUE(heif.HasTransparency);
    // Columns 4 and 28 are each 12 columns from the edge at 16, far enough for the errors of lossy
    // alpha coding around that edge not to matter.
    EXPECT_EQ(heif.Row(8)[4] >> 24, 0u);
    EXPECT_EQ(heif.Row(8)[28] >> 24, 255u);
}

// --- decoding to the drawn size --------------------------------------------------------

TEST(FormatCodecs, DecodeToTheDrawnSizeAveragesThePixels) {
    // Fine stripes of black and white: every scaled pixel is the mean grey, whatever the
    // library's own scaling (WebP) or the averaging of full-size rows (the others).
    PixelImage stripes;
    // A box of 4 x 4 source pixels has two black and two white columns, so its mean is 255 / 2 =
    // 127.5, which is 0x7F or 0x80 depending on rounding. Taking single pixels instead of
    // averaging would give pure black or white and fail at once.
    stripes.Width = 64, stripes.Height = 48;
    for (int32_t y = 0; y < 48; ++y)
        for (int32_t x = 0; x < 64; ++x)
            stripes.Pixels.push_back(x % 2 ? 0xFFFFFFFFu : 0xFF000000u);
    const std::vector<Sample> samples = {
        {"PNG", &Png, w::WritePng(Px(stripes)), 2},
        {"PNG interlaced", &Png, w::WritePng(Px(stripes), {.Interlace = true}), 2},
        {"WebP lossless", &Webp, w::WriteWebp(Px(stripes), {.Lossless = true}), 4},
        {"TIFF", &Tiff, w::WriteTiff(Px(stripes)), 2},
        {"JPEG XL lossless", &Jxl, w::WriteJxl(Px(stripes), {.Lossless = true}), 2},
        {"HEIC", &Heif, w::WriteHeif(Px(stripes), {.Quality = 100}), 24},
    };
    for (const Sample& s : samples) {
        SCOPED_TRACE(s.name);
        EXPECT_TRUE(s.codec->decodesScaled());
        // The size is asked for before decoding and must equal what decode then delivers, so a
        // caller can rely on it to prepare its buffers. Here 64 x 48 shrinks to a quarter on both
        // sides.
        const ImageInfo size = s.codec->decodedSize({64, 48}, 16, 12);
        EXPECT_EQ(size.Width, 16);
        EXPECT_EQ(size.Height, 12);
        // Never larger than the picture, and the full size without a request.
        EXPECT_EQ(s.codec->decodedSize({64, 48}, 100, 10).Width, 64);
        // Zero in both directions means no request and not a picture of no size.
        EXPECT_EQ(s.codec->decodedSize({64, 48}, 0, 0).Height, 48);
        const PixelImage image = s.codec->decode(s.data, {.MinWidth = 16, .MinHeight = 12});
        ASSERT_EQ(image.Width, 16);
        ASSERT_EQ(image.Height, 12);
        // The outermost pixels are left out, because a scaler that looks beyond its own box has
        // nothing to take in there. ASSERT stops at the first wrong pixel, where EXPECT could
        // print 140 messages.
        for (int32_t y = 1; y < 11; ++y)
            for (int32_t x = 1; x < 15; ++x)
                ASSERT_TRUE(Near(image.Row(y)[x], 0xFF808080, s.tolerance)) << x << "," << y;
    }
}

// The rows a BoxScaler gives, as a picture.
struct Collected {
    PixelImage image;
    std::vector<int> times; // how often each row came
    // The counters start at zero and the pixels are allocated in full, so rows may arrive in any
    // order and a row that never comes stays visible as a count of 0.
    Collected(int32_t w, int32_t h) : times(size_t(h)) {
        image.Width = w, image.Height = h;
        image.Pixels.resize(size_t(w) * h);
    }
    // The function keeps a pointer to this object, so the object must stay where it is and outlive
    // the scaler that holds the function. The row is copied during the call and its pointer is not
    // kept.
    BoxScaler::RowSink Sink() {
        return [this](int32_t y, const uint32_t* row) {
            std::copy_n(row, image.Width, image.Row(y));
            ++times.at(size_t(y));
        };
    }
};

TEST(FormatCodecs, LossyJpegXlDrawnAtAnEighthComesFromItsDc) {
    // Drawn at an eighth or smaller, a lossy JPEG XL is taken from its DC: the same picture,
    // turned upright as the full decode is.
    const PixelImage upright = Quadrants(128, 96);
    // Three orientations stand for the whole table here; the full decode is checked against all of
    // them elsewhere.
    for (const OrientationCase& o : {kOrientations[0], kOrientations[5], kOrientations[6]}) {
        SCOPED_TRACE("orientation " + std::to_string(o.tag));
        const Bytes file =
            w::WriteJxl(Px(StoredFor(upright, o)), {.Distance = 1.0f, .Orientation = o.tag});
        // JPEG XL's DC has one value for each 8 x 8 block, so 128 x 96 gives 16 x 12 directly. The
        // second size is smaller and no whole fraction of that, so the DC picture has to be scaled
        // down further and still reach exactly 10 x 7.
        for (const auto& [width, height] : {std::pair{16, 12}, std::pair{10, 7}}) {
            const PixelImage small = Jxl.decode(file, {.MinWidth = width, .MinHeight = height});
            ASSERT_EQ(small.Width, width);
            ASSERT_EQ(small.Height, height);
            ExpectQuadrants(small, 24);
        }
    }
}

TEST(BoxScaler, RowsInAnyOrderGiveTheSamePictureEachRowOnce) {
    // 37 does not divide by 10 nor 23 by 7, so the boxes are of unequal size. Giving the rows from
    // the last to the first shows that a box is finished when all its rows are in, not when a
    // certain row arrives.
    const PixelImage photo = PhotoLike(37, 23);
    Collected a(10, 7), b(10, 7);
    BoxScaler inOrder(37, 23, 10, 7, true, a.Sink());
    for (int32_t y = 0; y < 23; ++y)
        inOrder.AddRow(y, photo.Row(y));
    inOrder.Finish();
    BoxScaler backwards(37, 23, 10, 7, true, b.Sink());
    for (int32_t y = 22; y >= 0; --y)
        backwards.AddRow(y, photo.Row(y));
    backwards.Finish();
    EXPECT_EQ(a.image.Pixels, b.image.Pixels);
    // Each of the seven rows must reach the sink exactly once; a second delivery of the same
    // pixels would not show in the picture.
    EXPECT_EQ(a.times, std::vector<int>(7, 1));
    // The same size copies the rows (alpha made binary).
    Collected same(37, 23);
    BoxScaler copy(37, 23, 37, 23, true, same.Sink());
    for (int32_t y = 0; y < 23; ++y)
        copy.AddRow(y, photo.Row(y));
    copy.Finish();
    // The copy can equal its source only because the alpha of the photo is already 0 or 255
    // everywhere.
    EXPECT_EQ(same.image.Pixels, photo.Pixels);
}

TEST(BoxScaler, TransparentPixelsDoNotDarkenAndHalfCoveredIsOpaque) {
    Collected c(2, 1);
    BoxScaler mixed(5, 1, 2, 1, false, c.Sink());
    // The transparent pixels are black underneath. A plain mean of columns 3 and 4 would give 10
    // 50 78, half as bright; weighting each colour by its alpha leaves 20 A0 F0. For columns 0 to
    // 2 the mean alpha is 85, below 128, so the result is transparent but keeps that colour.
    const uint32_t row[5] = {0x00000000, 0xFF20A0F0, 0x00000000, 0x00000000, 0xFF20A0F0};
    mixed.AddRow(0, row);
    mixed.Finish();
    EXPECT_EQ(c.image.Pixels[0], 0x0020A0F0u); // source columns 0 to 2: alpha 255 / 3
    EXPECT_EQ(c.image.Pixels[1], 0xFF20A0F0u); // columns 3 and 4: alpha 255 / 2 rounds to 128
}

TEST(BoxScaler, MissingTwiceGivenAndStrayRowsAreErrors) {
    const PixelImage photo = PhotoLike(4, 4);
    Collected c(2, 2);
    // Four rows become two, so row 0 is only half of the first box. Finish has to notice that rows
    // 1 to 3 never came instead of passing on averages of what it has.
    BoxScaler missing(4, 4, 2, 2, true, c.Sink());
    missing.AddRow(0, photo.Row(0));
    EXPECT_THROW(missing.Finish(), Error);
    BoxScaler twice(4, 4, 2, 2, true, c.Sink());
    twice.AddRow(1, photo.Row(1));
    EXPECT_THROW(twice.AddRow(1, photo.Row(1)), Error);
    // The valid rows are 0 to 3, so 4 is the first one past the end. The scaler must go on
    // refusing bad rows after it has already thrown once.
    EXPECT_THROW(twice.AddRow(4, photo.Row(0)), Error);
    EXPECT_THROW(twice.AddRow(-1, photo.Row(0)), Error);
    EXPECT_THROW(BoxScaler(4, 4, 5, 2, true, c.Sink()), Error); // never larger
}

// --- first frames and pages ------------------------------------------------------------

TEST(FormatCodecs, AnimationsAndMultiPageFilesShowTheirFirstPicture) {
    const PixelImage q = Quadrants(32, 24);
    const std::vector<Sample> samples = {
        {"animated WebP", &Webp, w::WriteWebp(Px(q), {.Lossless = true, .Animated = true}), 0},
        {"animated JPEG XL", &Jxl, w::WriteJxl(Px(q), {.Lossless = true, .Animated = true}), 0},
        {"TIFF with two pages", &Tiff, w::WriteTiff(Px(q), {.SecondPage = true}), 0},
    };
    for (const Sample& s : samples) {
        SCOPED_TRACE(s.name);
        const PixelImage image = s.codec->decode(s.data);
        ASSERT_EQ(image.Width, 32);
        ASSERT_EQ(image.Height, 24);
        EXPECT_EQ(image.Pixels, q.Pixels); // the second picture is upside down
        // Half of 32 x 24 makes boxes of 2 x 2 pixels, and the borders at column 16 and row 12
        // fall between boxes. No box mixes two colours, which is why a tolerance of 0 works even
        // for the scaled picture.
        const PixelImage small = s.codec->decode(s.data, {.MinWidth = 16, .MinHeight = 12});
        ExpectQuadrants(small, 0);
    }
}

// --- progress --------------------------------------------------------------------------

TEST(FormatCodecs, ReportProgressFromStartToEndAndStopWhenTheHandlerThrows) {
    const PixelImage photo = PhotoLike(96, 64);
    const std::vector<Sample> samples = {
        {"PNG", &Png, w::WritePng(Px(photo)), 0},     {"WebP", &Webp, w::WriteWebp(Px(photo)), 0},
        {"HEIC", &Heif, w::WriteHeif(Px(photo)), 0},  {"TIFF", &Tiff, w::WriteTiff(Px(photo)), 0},
        {"JPEG XL", &Jxl, w::WriteJxl(Px(photo)), 0},
    };
    // Derives from nothing, so a codec that wraps exceptions in its own Error, or catches only
    // std::exception, cannot pass it off as the same thing. EXPECT_THROW below wants exactly this
    // type.
    struct Stop {};
    for (const Sample& s : samples) {
        SCOPED_TRACE(s.name);
        std::vector<DecodeStage> stages;
        DecodeOptions options;
        options.Progress = [&](DecodeStage stage, int, const ImageInfo& size) {
            stages.push_back(stage);
            EXPECT_EQ(size.Width, 96);
        };
        s.codec->decode(s.data, options);
        // Starting and Ending are two separate reports, so fewer than two means one is missing. It
        // is an ASSERT because front and back need a vector that is not empty.
        ASSERT_GE(stages.size(), 2u);
        EXPECT_EQ(stages.front(), DecodeStage::Starting);
        EXPECT_EQ(stages.back(), DecodeStage::Ending);
        // A handler that throws ends the decode with its exception, and nothing leaks.
        options.Progress = [](DecodeStage, int, const ImageInfo&) { throw Stop{}; };
        // The handler throws on its very first call, which the checks above have shown to be
        // Starting, so the decode has to end before it delivers a picture.
        EXPECT_THROW(s.codec->decode(s.data, options), Stop);
    }
}

// Consumed tells the loader which bytes of a mapped file can leave memory. The offsets never
// go back or past the end, the picture is the same with or without them, and the decoders that
// read the file front to back (PNG, TIFF strips and tiles, JPEG XL given in steps, HEIF grids)
// report their way through it before the last rows come. WebP and HEIF decode the frame from the
// whole file in place, so they give it up once the library is done with it, before the last pass.
TEST(FormatCodecs, TellWhichFileBytesTheyNoLongerNeed) {
    const PixelImage photo = PhotoLike(256, 192);
    struct Case {
        const char* name;
        const ImageCodec* codec;
        Bytes data;
        int partialOffsets; // at least this many offsets inside the file while rows still come
    };
    // JPEG XL gets a larger picture, stored losslessly, because it is fed to the decoder in steps
    // and only a file longer than one step can report an offset inside it. The HEIC grid has 256 /
    // 64 = 4 by 192 / 64 = 3 tiles, so there are only a few rows of tiles after which it can
    // report.
    const Case cases[] = {
        {"PNG", &Png, w::WritePng(Px(photo)), 3},
        {"PNG interlaced", &Png, w::WritePng(Px(photo), {.Interlace = true}), 3},
        {"TIFF strips", &Tiff, w::WriteTiff(Px(photo)), 3},
        {"TIFF tiles", &Tiff, w::WriteTiff(Px(photo), {.Tiled = true}), 3},
        {"TIFF LZW", &Tiff, w::WriteTiff(Px(photo), {.Compression = w::TiffOptions::Packing::Lzw}),
         3},
        {"JPEG XL", &Jxl, w::WriteJxl(Px(PhotoLike(512, 512)), {.Lossless = true, .Effort = 1}), 1},
        {"WebP", &Webp, w::WriteWebp(Px(photo)), 0},
        {"HEIC", &Heif, w::WriteHeif(Px(photo)), 0},
        // A grid's tiles are given up a row of tiles at a time.
        {"HEIC grid", &Heif, w::WriteHeif(Px(photo), {.TileWidth = 64, .TileHeight = 64}), 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        std::vector<size_t> offsets;
        size_t rowsAfterFirstPartialOffset = 0;
        DecodeOptions options;
        options.MinWidth = 128;
        options.MinHeight = 96;
        // Poll stands in for the arrival of rows. Calls count only once an offset has been
        // reported and only if the first one lies strictly inside the file; a codec that starts by
        // reporting 0 or the full size keeps the count at 0 and fails below.
        options.Poll = [&] {
            if (!offsets.empty() && offsets.front() > 0 && offsets.front() < c.data.size())
                ++rowsAfterFirstPartialOffset;
        };
        options.Consumed = [&](size_t offset) { offsets.push_back(offset); };
        const PixelImage image = c.codec->decode(c.data, options);
        ASSERT_FALSE(offsets.empty());
        // Repeated offsets are allowed, going back is not: the loader may already have let go of
        // the bytes before an offset.
        EXPECT_TRUE(std::is_sorted(offsets.begin(), offsets.end()));
        EXPECT_LE(offsets.back(), c.data.size());
        const PixelImage plain =
            c.codec->decode(c.data, {.MinWidth = options.MinWidth, .MinHeight = options.MinHeight});
        EXPECT_EQ(image.Pixels, plain.Pixels);
        if (c.partialOffsets > 0) {
            // A codec could report the same offset after each row, so only different values count
            // as progress through the file.
            const auto distinct = std::set<size_t>(offsets.begin(), offsets.end());
            EXPECT_GE(std::count_if(distinct.begin(), distinct.end(),
                                    [&](size_t o) { return o > 0 && o < c.data.size(); }),
                      c.partialOffsets)
                << c.data.size() << " bytes";
            EXPECT_GT(rowsAfterFirstPartialOffset, 10u);
        } else {
            // These codecs need not report anything on the way, but in the end they must give up
            // the whole file, to its last byte.
            EXPECT_EQ(offsets.back(), c.data.size());
        }
    }
}

// --- format table ----------------------------------------------------------------------

TEST(PictureFormats, NewFormatsAreKnownInAnyLetterCaseAndListedForTheScan) {
    const struct {
        const char* extension;
        const ImageCodec* codec;
    } table[] = {{"png", &Png},   {"webp", &Webp}, {"heic", &Heif}, {"heif", &Heif}, {"hif", &Heif},
                 {"avif", &Heif}, {"tif", &Tiff},  {"tiff", &Tiff}, {"jxl", &Jxl}};
    for (const auto& e : table) {
        std::string upper = e.extension;
        // Works for lower-case letters only, which is all the table has. An extension with a digit
        // would break it: '2' is 50, and 50 - 97 + 65 gives 18, a control character.
        for (char& c : upper)
            c = char(c - 'a' + 'A');
        EXPECT_EQ(FindPictureFormat(e.extension), e.codec) << e.extension;
        EXPECT_EQ(FindPictureFormat(upper), e.codec) << upper;
        EXPECT_TRUE(IsListedPictureFile(std::string("/p/x.") + upper)) << upper;
    }
    // An extension outside the list, a listed one that is not the last, a name without a dot, a
    // dot in the folder and not in the file name, and an empty extension.
    for (const char* name : {"a.jpe", "b.ico", "c.png.txt", "png", "/d.tif/e", "f."})
        EXPECT_FALSE(IsListedPictureFile(name)) << name;
}

TEST(PictureFormats, EachNewCodecKnowsOnlyItsOwnFiles) {
    const PixelImage q = Quadrants(16, 16);
    const std::vector<Sample> files = {
        {"PNG", &Png, w::WritePng(Px(q)), 0},
        {"WebP", &Webp, w::WriteWebp(Px(q)), 0},
        {"HEIC", &Heif, w::WriteHeif(Px(q)), 0},
        {"AVIF", &Heif, w::WriteHeif(Px(q), {.Av1 = true}), 0},
        {"TIFF", &Tiff, w::WriteTiff(Px(q)), 0},
        {"JPEG XL", &Jxl, w::WriteJxl(Px(q)), 0},
        {"JPEG", nullptr, EncodeJpeg(q), 0},
    };
    // Each file is shown to each codec. HEIC and AVIF share one codec, which must accept both, and
    // the JPEG's nullptr equals none of the five, so all of them must refuse it.
    for (const Sample& file : files)
        for (const ImageCodec* codec : {&Png, &Webp, &Heif, &Tiff, &Jxl}) {
            SCOPED_TRACE(file.name + " for " + std::string(codec->name()));
            EXPECT_EQ(codec->sniff(file.data), codec == file.codec);
            // The loader checks the format on a file's first 64 bytes.
            const std::span<const uint8_t> head(file.data.data(),
                                                std::min<size_t>(64, file.data.size()));
            EXPECT_EQ(codec->sniff(head), codec == file.codec);
            // sniff is not a condition for calling decode: given a foreign file, decode itself has
            // to fail with Error.
            if (codec != file.codec) {
                EXPECT_THROW(codec->decode(file.data), Error);
            }
        }
}

// --- damaged files ---------------------------------------------------------------------

Bytes Cut(Bytes b, size_t size) {
    // The minimum keeps resize from lengthening a short file with zero bytes.
    b.resize(std::min(size, b.size()));
    return b;
}

// Works on a copy, so one good file can serve for many kinds of damage, and overwrites without
// changing the length. An offset past the end throws from at() and does not write outside the
// data.
Bytes Patched(Bytes b, size_t at, std::initializer_list<uint8_t> bytes) {
    for (uint8_t v : bytes)
        b.at(at++) = v;
    return b;
}

// The first offset of a four-letter chunk or box name, for patching what follows it.
size_t Find(const Bytes& b, const char* tag) {
    // Searches the raw bytes and does not follow the chunk structure, so it finds the first place
    // where the four letters stand. Writing i + 4 on the left avoids size() - 4, which would wrap
    // around for data shorter than four bytes.
    for (size_t i = 0; i + 4 <= b.size(); ++i)
        if (std::memcmp(&b[i], tag, 4) == 0) return i;
    throw std::runtime_error(std::string("no ") + tag);
}

// Bytes of the middle of the data replaced with noise.
Bytes Scrambled(Bytes b, size_t from, size_t to) {
    // A fixed start makes the damage the same in every run. The arithmetic wraps at 32 bits, and
    // the top byte is taken because the low bits of such a generator repeat after few steps; the
    // first byte written is 5.
    uint32_t s = 12345;
    for (size_t i = from; i < to && i < b.size(); ++i) {
        s = s * 1664525u + 1013904223u;
        b[i] = uint8_t(s >> 24);
    }
    return b;
}

struct Damaged {
    std::string name;
    const ImageCodec* codec;
    Bytes data;
};

std::vector<Damaged> DamagedFiles() {
    const PixelImage photo = PhotoLike(64, 48);
    const Bytes png = w::WritePng(Px(photo));
    const Bytes webp = w::WriteWebp(Px(photo));
    const Bytes webpLossless = w::WriteWebp(Px(photo), {.Lossless = true});
    const Bytes heic = w::WriteHeif(Px(photo));
    const Bytes avif = w::WriteHeif(Px(photo), {.Av1 = true});
    const Bytes tiff = w::WriteTiff(Px(photo), {.Compression = w::TiffOptions::Packing::Lzw});
    const Bytes jxl = w::WriteJxl(Px(photo));
    // Find gives the place of the name. Adding 4 leads to the chunk's content, which in IHDR
    // starts with width and height; subtracting 4 leads to the length in front of the name.
    const size_t ihdr = Find(png, "IHDR") + 4;
    const size_t idat = Find(png, "IDAT") + 4;
    std::vector<Damaged> d;
    // These five kinds of damage need no knowledge of the format, so each codec gets them all. The
    // first half keeps the headers intact and ends in the middle of the picture data.
    for (const auto& [codec, ok] : std::vector<std::pair<const ImageCodec*, const Bytes*>>{
             {&Png, &png}, {&Webp, &webp}, {&Heif, &heic}, {&Tiff, &tiff}, {&Jxl, &jxl}}) {
        d.push_back({"empty", codec, {}});
        d.push_back({"first 4 bytes", codec, Cut(*ok, 4)});
        d.push_back({"first 12 bytes", codec, Cut(*ok, 12)});
        d.push_back({"first half", codec, Cut(*ok, ok->size() / 2)});
        d.push_back({"text", codec, {'h', 'e', 'l', 'l', 'o', ' ', 'w', 'o', 'r', 'l', 'd', '!'}});
    }
    d.push_back({"PNG: IDAT checksum wrong", &Png, Patched(png, idat + 20, {0x5A, 0xA5})});
    // 0x0000EA60 is 60000, most significant byte first. The picture would have 3.6 billion pixels,
    // or 14.4 GB at four bytes each, from a file of a few kilobytes.
    d.push_back(
        {"PNG: 60000 x 60000", &Png, Patched(png, ihdr, {0, 0, 0xEA, 0x60, 0, 0, 0xEA, 0x60})});
    // A small first letter marks a PNG chunk as one a reader may skip. The file then still has its
    // chunks in order but no picture data among them.
    d.push_back({"PNG: no data chunk", &Png, Patched(png, idat - 4, {'i', 'D', 'A', 'T'})});
    d.push_back({"PNG: data scrambled", &Png, Scrambled(png, idat + 8, png.size() - 16)});
    // A chunk before the data that claims 1.3 GB: refused before anything is allocated.
    Bytes huge = w::WritePng(Px(photo), {.Orientation = 6});
    d.push_back({"PNG: eXIf chunk longer than the file", &Png,
                 Patched(huge, Find(huge, "eXIf") - 4, {0x4F, 0x00, 0x00, 0x1A})});
    // 0x01400000 is 20971520 bytes. Unlike 1.3 GB this could well be allocated, so the length has
    // to be judged by more than whether memory is available.
    d.push_back({"PNG: eXIf chunk of 20 MB", &Png,
                 Patched(huge, Find(huge, "eXIf") - 4, {0x01, 0x40, 0x00, 0x00})});
    d.push_back(
        {"WebP: lossless data scrambled", &Webp, Scrambled(webpLossless, 40, webpLossless.size())});
    d.push_back({"WebP: RIFF size too large", &Webp, Patched(webp, 4, {0xFF, 0xFF, 0xFF, 0x7F})});
    // WebP stores sizes with the least significant byte first, so this reads as 0x00FFFFFF, about
    // 16 MB, while the RIFF size around it stays as it was.
    d.push_back({"WebP: VP8 chunk size too large", &Webp,
                 Patched(webp, Find(webp, "VP8 ") + 4, {0xFF, 0xFF, 0xFF, 0x00})});
    d.push_back(
        {"HEIC: data scrambled", &Heif, Scrambled(heic, Find(heic, "mdat") + 4, heic.size())});
    d.push_back(
        {"AVIF: data scrambled", &Heif, Scrambled(avif, Find(avif, "mdat") + 4, avif.size())});
    // Nearly all of the picture is present here, as in the TIFF and JPEG XL files cut at the end
    // below. Such files must be refused too, not shown with a part missing.
    d.push_back({"HEIC: last bytes missing", &Heif, Cut(heic, heic.size() - 8)});
    // The box becomes "xeta" with its size unchanged. A reader can step over the unknown box, but
    // then nothing describes the picture.
    d.push_back({"HEIC: no metadata box", &Heif, Patched(heic, Find(heic, "meta"), {'x'})});
    d.push_back({"TIFF: first directory beyond the end", &Tiff, Patched(tiff, 4, {0x7F, 0, 0, 0})});
    d.push_back({"TIFF: LZW data scrambled", &Tiff, Scrambled(tiff, 8, tiff.size() / 2)});
    d.push_back({"TIFF: last bytes missing", &Tiff, Cut(tiff, tiff.size() - 8)});
    d.push_back({"JPEG XL: last bytes missing", &Jxl, Cut(jxl, jxl.size() - 4)});
    d.push_back({"JPEG XL: data scrambled", &Jxl, Scrambled(jxl, 16, jxl.size())});
    return d;
}

// What f writes to the process's stderr (libraries write there directly).
template <class F> std::string StderrOf(F&& f) {
    std::fflush(stderr);
    FILE* capture = std::tmpfile();
    // The original stderr is kept under a second descriptor, since dup2 closes the old target.
    // Redirecting the descriptor itself also catches C libraries that write without going through
    // the C++ streams.
    const int saved = dup(STDERR_FILENO);
    dup2(fileno(capture), STDERR_FILENO);
    f();
    // Anything still buffered has to be written while the descriptor leads to the capture file;
    // after the next line it would go to the real stderr and be missed.
    std::fflush(stderr);
    dup2(saved, STDERR_FILENO);
    close(saved);
    // Both descriptors share one file position, so the position of the capture file after the
    // writes is the number of bytes written. It has to be read before rewind sets it back to zero.
    std::string text(static_cast<size_t>(std::ftell(capture)), '\0');
    std::rewind(capture);
    text.resize(std::fread(text.data(), 1, text.size(), capture));
    std::fclose(capture);
    return text;
}

TEST(DamagedFiles, NewFormatsFailWithTheLoadersErrorAndPrintNothing) {
    // Built before the capture starts, so output of the libraries while writing the files is not
    // counted against the decoders.
    const std::vector<Damaged> files = DamagedFiles();
    // GoogleTest reports failed expectations on stdout, so they do not mix with the captured text.
    const std::string printed = StderrOf([&] {
        for (const Damaged& d : files) {
            SCOPED_TRACE(std::string(d.codec->name()) + ": " + d.name);
            EXPECT_THROW(d.codec->decode(d.data), Error);
            // Scaled decoding takes its own way through the codecs, so each damaged file has to
            // fail there as well.
            EXPECT_THROW(d.codec->decode(d.data, {.MinWidth = 8, .MinHeight = 6}), Error);
            // Passing and throwing Error are both fine for a probe. An exception of another type
            // is not caught here and fails the test.
            try {
                d.codec->probe(d.data); // may pass where the damage is past the headers
            } catch (const Error&) {
            }
        }
    });
    EXPECT_EQ(printed, "");
}

} // namespace
} // namespace lumadeck
