// The picture codecs on files made here: colours, orientation, DCT scaling, GIF transparency
// and interlace, every bitmap variant, and tables of damaged files that must fail cleanly.
#include "PictureFixtures.h"
#include "PictureWriters.h"
#include "raster/PictureFormats.h"
#include "raster/codecs/BmpCodec.h"
#include "raster/codecs/GifCodec.h"
#include "raster/codecs/JpegCodec.h"
#include "raster/codecs/JpegMarkers.h"
#include "raster/codecs/Orientation.h"
#include "util/Errors.h"

#ifdef _WIN32
#include "raster/codecs/win32/WicCodec.h"
#include "win32/WicEncoder.h"

#include <wincodec.h>
#else
#include "FormatWriters.h"
#include "raster/codecs/HeifCodec.h"
#include "raster/codecs/JxlCodec.h"
#include "raster/codecs/PngCodec.h"
#include "raster/codecs/TiffCodec.h"
#include "raster/codecs/WebpCodec.h"
#endif

#include <algorithm>
#include <cstdlib>
#include <functional>
#include <gtest/gtest.h>
#include <string>
#include <thread>

namespace lumadeck {
namespace {

using namespace fixtures;

// JPEG is lossy: colour channels within this of the expected value count as equal.
constexpr int kTolerance = 12;

::testing::AssertionResult Near(uint32_t actual, uint32_t expected, int tolerance = kTolerance) {
    // All four bytes are compared, the top one included, so a pixel that lost its opaque 0xFF
    // fails even when its colour is right. With a tolerance of 12, FFF50A00 passes for FFFF0000,
    // as both differing channels are off by 10; FFF20000 is off by 13 and fails.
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

// The colour of each quadrant of an upright Quadrants picture, sampled at the quadrant's
// centre: top-left, top-right, bottom-left, bottom-right.
void ExpectQuadrants(const PixelImage& image) {
    // For 64 x 48 the samples are at columns 16 and 48 and rows 12 and 36, well away from the
    // borders of the quadrants, where lossy coding and halved colour resolution mix neighbouring
    // colours.
    const int32_t w = image.Width, h = image.Height;
    EXPECT_TRUE(Near(image.Row(h / 4)[w / 4], kRed)) << "top left";
    EXPECT_TRUE(Near(image.Row(h / 4)[3 * w / 4], kGreen)) << "top right";
    EXPECT_TRUE(Near(image.Row(3 * h / 4)[w / 4], kBlue)) << "bottom left";
    EXPECT_TRUE(Near(image.Row(3 * h / 4)[3 * w / 4], kYellow)) << "bottom right";
}

// --- format table ----------------------------------------------------------------------

TEST(PictureFormats, ExtensionOfFileName) {
    // The extension is what follows the last dot of the last path component, in lower case and
    // without the dot. A dot in a directory name does not count, and a name that ends in a dot has
    // an empty extension.
    EXPECT_EQ(PictureFileExtension("/pics/BILD.JPG"), "jpg");
    EXPECT_EQ(PictureFileExtension("bild.tar.Gif"), "gif");
    EXPECT_EQ(PictureFileExtension("/pics.d/bild"), "");
    EXPECT_EQ(PictureFileExtension("bild."), "");
    EXPECT_EQ(PictureFileExtension("/a/b:c.JPE"), "jpe"); // ':' is an ordinary character
    EXPECT_EQ(PictureFileExtension(""), "");
#ifdef _WIN32
    // Here the backslash and the slash both separate directories, so a dot in front of either
    // belongs to a directory and gives no extension.
    EXPECT_EQ(PictureFileExtension("C:\\Bilder.jpg\\bild"), "");
    EXPECT_EQ(PictureFileExtension("C:\\Bilder\\BILD.Gif"), "gif");
    EXPECT_EQ(PictureFileExtension("C:/Bilder.jpg/bild"), "");
#endif
}

// A codec that only exists to be registered.
class DummyCodec final : public ImageCodec {
public:
    std::string_view name() const override { return "dummy"; }
    // Claims no data and decodes none: the registration test compares the addresses of its two
    // codecs and nothing else.
    bool sniff(std::span<const uint8_t>) const override { return false; }
    PixelImage decode(std::span<const uint8_t>, const DecodeOptions&) const override {
        throw Error("dummy");
    }
};

TEST(PictureFormats, BitmapsAreKnownFromTheStartAndLatestRegistrationWins) {
    EXPECT_EQ(FindPictureFormat("bmp"), &BmpCodec::instance());
    EXPECT_EQ(FindPictureFormat("BMP"), &BmpCodec::instance());
    EXPECT_EQ(FindPictureFormat("ico"), nullptr);
    EXPECT_EQ(FindPictureFormat(""), nullptr);

    // Lookups return the address of the very object that was registered, so the codecs must
    // outlive the test. As plain locals they would leave dangling entries behind in a table that
    // other tests use.
    static const DummyCodec first, second;
    RegisterPictureFormat("ZzTest", first);
    EXPECT_EQ(FindPictureFormat("zztest"), &first);
    RegisterPictureFormat("zztest", second);
    EXPECT_EQ(FindPictureFormat("ZZTEST"), &second);
    // Going back to the first codec tells "the latest wins" from a table that merely lets a second
    // registration replace the first.
    RegisterPictureFormat("zztest", first);
    EXPECT_EQ(FindPictureFormat("zztest"), &first);
}

TEST(PictureFormats, Sniffing) {
    // Each codec sees a file of its own format and one of another, so neither a sniff that accepts
    // everything nor one that refuses everything can pass.
    const Bytes jpeg = EncodeJpeg(Quadrants(8, 8));
    const Bytes gif = EncodeGif(2, 2, {0, 0xFFFFFF}, {{0, 0, 2, 2, {0, 1, 1, 0}}});
    // One pixel of three colour bytes plus a padding byte, as bitmap rows are filled up to a
    // multiple of four bytes.
    const Bytes bmp = MakeBmp({.Width = 1, .Height = 1, .Pixels = {1, 2, 3, 0}});
    EXPECT_TRUE(JpegCodec::instance().sniff(jpeg));
    EXPECT_FALSE(JpegCodec::instance().sniff(gif));
    EXPECT_TRUE(GifCodec::instance().sniff(gif));
    EXPECT_FALSE(GifCodec::instance().sniff(bmp));
    EXPECT_TRUE(BmpCodec::instance().sniff(bmp));
    EXPECT_FALSE(BmpCodec::instance().sniff(jpeg));
}

// --- JPEG ------------------------------------------------------------------------------

// CMYK, YCCK and progressive files are libjpeg's to write (WIC's encoder writes baseline RGB
// and grey only), so these cases run on POSIX systems only.
#ifndef _WIN32
TEST(JpegCodec, ColourSpacesDecodeToTheRightColours) {
    using Space = JpegOptions::Space;
    // With the Adobe marker CMYK values are stored inverted, without it they are plain. The two
    // CMYK cases differ in this marker alone, so a codec that treats both alike gets the colours
    // of one of them wrong.
    struct Case {
        const char* name;
        JpegOptions options;
    } cases[] = {
        {"RGB 4:4:4", {}},
        {"RGB 4:2:0", {.Subsample420 = true}},
        {"progressive", {.Progressive = true, .Subsample420 = true}},
        {"CMYK Adobe (inverted)", {.ColorSpace = Space::Cmyk}},
        {"CMYK plain", {.ColorSpace = Space::Cmyk, .AdobeMarker = false}},
        {"YCCK Adobe", {.ColorSpace = Space::Ycck}},
        {"YCCK progressive", {.ColorSpace = Space::Ycck, .Progressive = true}},
    };
    // However a file stores its colours, the same four quadrants must come out, so one set of
    // expectations serves all the cases. The size is asserted first because the samples are taken
    // relative to it.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const PixelImage image =
            JpegCodec::instance().decode(EncodeJpeg(Quadrants(64, 48), c.options));
        ASSERT_EQ(image.Width, 64);
        ASSERT_EQ(image.Height, 48);
        EXPECT_FALSE(image.HasTransparency);
        ExpectQuadrants(image);
    }
}
#endif

TEST(JpegCodec, GreyDecodesToEqualChannels) {
    PixelImage ramp;
    ramp.Width = 64;
    ramp.Height = 8;
    // A ramp from left to right: column x has the grey value x * 4 in all three channels, so
    // column 10 is 0x282828 and the last column, 63, is 252 (0xFCFCFC). The rows are all alike.
    for (int y = 0; y < 8; ++y)
        for (int x = 0; x < 64; ++x)
            ramp.Pixels.push_back(0xFF000000u | (x * 4) * 0x010101u);
    const PixelImage image =
        JpegCodec::instance().decode(EncodeJpeg(ramp, {.ColorSpace = JpegOptions::Space::Grey}));
    ASSERT_EQ(image.Width, 64);
    // Steps of 7 hit columns 0 and 63, so both ends of the ramp are checked. The channels must be
    // exactly equal, as a grey file holds one value for a pixel; the value itself may be off by 6.
    for (int x = 0; x < 64; x += 7) {
        const uint32_t p = image.Row(4)[x];
        EXPECT_EQ((p >> 16) & 0xFF, p & 0xFF);
        EXPECT_EQ((p >> 8) & 0xFF, p & 0xFF);
        EXPECT_TRUE(Near(p, 0xFF000000u | (x * 4) * 0x010101u, 6)) << x;
    }
}

TEST(JpegCodec, EveryOrientationComesOutUpright) {
    const PixelImage upright = Quadrants(48, 32);
    // StoredFor gives the pixels as a camera would have stored them for this tag, so a correct
    // decoder brings back the upright picture. The sides differ, 48 and 32, so a missing or extra
    // transposition shows in the size alone.
    for (const OrientationCase& o : kOrientations)
        for (bool bigEndian : {true, false}) {
            SCOPED_TRACE("orientation " + std::to_string(o.tag) + (bigEndian ? " MM" : " II"));
            const Bytes file = EncodeJpeg(StoredFor(upright, o),
                                          {.Orientation = o.tag, .ExifBigEndian = bigEndian});
            // The probe reports the size after turning, not the stored one, so that it agrees with
            // what decode returns below.
            EXPECT_EQ(JpegCodec::instance().probe(file).Width, 48);
            EXPECT_EQ(JpegCodec::instance().probe(file).Height, 32);
            const PixelImage full = JpegCodec::instance().decode(file);
            ASSERT_EQ(full.Width, 48);
            ASSERT_EQ(full.Height, 32);
            ExpectQuadrants(full);
            // Scaled decodes are turned the same way.
            const PixelImage half =
                JpegCodec::instance().decode(file, {.MinWidth = 24, .MinHeight = 16});
            // The minimum size counts for the upright picture. A transposed file is stored as 32 x
            // 48 and needs 16 x 24, which is 4/8. Without swapping the request, 32 would have to
            // reach 24, the scale would be 6/8 and the result 36 x 24 after turning.
            ASSERT_EQ(half.Width, 24);
            ASSERT_EQ(half.Height, 16);
            ExpectQuadrants(half);
        }
}

// The marker walk of the decoders that do not hand out a JPEG's segments reads the same
// orientation as libjpeg's segments give the codec.
TEST(JpegMarkers, OrientationSizeAndEndOfTheFile) {
    for (const OrientationCase& o : kOrientations)
        for (bool bigEndian : {true, false}) {
            SCOPED_TRACE("orientation " + std::to_string(o.tag) + (bigEndian ? " MM" : " II"));
            const Bytes file = EncodeJpeg(StoredFor(Quadrants(48, 32), o),
                                          {.Orientation = o.tag, .ExifBigEndian = bigEndian});
            const JpegMarkers m = ReadJpegMarkers(file);
            EXPECT_EQ(m.Orientation, o.tag);
            // The marker walk reports the size as stored, unlike the codec's probe: for a tag that
            // transposes, the upright 48 x 32 is 32 x 48 in the file.
            EXPECT_EQ(m.Width, OrientationTransposes(o.tag) ? 32 : 48);
            EXPECT_EQ(m.Height, OrientationTransposes(o.tag) ? 48 : 32);
            EXPECT_NE(m.ScanData, 0u);
            EXPECT_TRUE(m.HasEnd);
            // The last two bytes of a JPEG are its end marker, FF D9. With just these gone the
            // walk must notice that the file is incomplete.
            const Bytes cut(file.begin(), file.end() - 2);
            EXPECT_FALSE(ReadJpegMarkers(cut).HasEnd);
        }
    // Tags run from 1 to 8. A value outside that range is read as 1, which leaves the picture as
    // it is stored.
    EXPECT_EQ(ReadJpegMarkers(EncodeJpeg(Quadrants(48, 32), {.Orientation = 9})).Orientation, 1);
}

TEST(JpegCodec, UnusableOrientationValuesAreIgnored) {
    // One value below the valid range, one just above it and one that does not fit in a byte. The
    // width must stay 48, so none of them may be taken for a tag that transposes.
    for (int tag : {0, 9, 300}) {
        const Bytes file = EncodeJpeg(Quadrants(48, 32), {.Orientation = tag});
        const PixelImage image = JpegCodec::instance().decode(file);
        EXPECT_EQ(image.Width, 48);
        ExpectQuadrants(image);
    }
}

TEST(JpegCodec, ScaleIsTheSmallestThatCoversTheRequest) {
    // The scale counts eighths: the result is the smallest n from 1 to 8 for which both sides,
    // times n / 8 and rounded up, reach the minimum. For 6000 x 4000 and 499 x 501, n = 1 gives
    // 750 x 500, one row short, so n is 2. For 1600 x 1200 and 1200 x 900, n = 6 fits exactly. A
    // minimum of 0 on either side means full size, as 640 x 480 with 100 x 0 shows.
    struct Case {
        int32_t w, h, minW, minH;
        int scale;
    } cases[] = {
        {6000, 4000, 499, 375, 1}, // 750 x 500
        {6000, 4000, 751, 375, 2}, // width needs more than 1/8
        {6000, 4000, 499, 501, 2},   {1600, 1200, 200, 150, 1},
        {1600, 1200, 201, 150, 2},   {1600, 1200, 1200, 900, 6},
        {1600, 1200, 1600, 1200, 8}, {1600, 1200, 3000, 3000, 8}, // never larger than full size
        {1001, 1001, 126, 126, 1},                        // libjpeg rounds up: 1001/8 -> 126
        {1001, 1001, 127, 126, 2},   {640, 480, 0, 0, 8}, // 0: full size
        {640, 480, 100, 0, 8},
    };
    for (const Case& c : cases)
        EXPECT_EQ(JpegCodec::ScaleFor(c.w, c.h, c.minW, c.minH), c.scale)
            << c.w << "x" << c.h << " for " << c.minW << "x" << c.minH;
}

TEST(JpegCodec, ScaledDecodeHasThePredictedSize) {
    const Bytes file = EncodeJpeg(Quadrants(1600, 1200), {.Quality = 50, .Subsample420 = true});
    // The scales these lead to are 1/8 (exactly 200 x 150), 2/8 (one column more than 1/8 can
    // give), 3/8 (600 x 450, where the width decides), and full size twice, once on request and
    // once for the zeros.
    for (auto [minW, minH] : {std::pair{200, 150}, {201, 150}, {500, 100}, {1600, 1200}, {0, 0}}) {
        // The prediction starts from the full size alone, without the file. It has to round as the
        // decoder does, or a caller that prepares for the predicted size gets a picture of another
        // one.
        const ImageInfo predicted = JpegCodec::instance().decodedSize({1600, 1200}, minW, minH);
        const PixelImage image =
            JpegCodec::instance().decode(file, {.MinWidth = minW, .MinHeight = minH});
        EXPECT_EQ(image.Width, predicted.Width);
        EXPECT_EQ(image.Height, predicted.Height);
        EXPECT_GE(image.Width, minW);
        EXPECT_GE(image.Height, minH);
        ExpectQuadrants(image);
    }
}

TEST(JpegCodec, ReportsProgressWhileDecoding) {
    const Bytes file = EncodeJpeg(Quadrants(64, 256));
    std::vector<std::pair<DecodeStage, int>> events;
    DecodeOptions options;
    // The size handed to the handler is checked at each call, so it has to be known from the very
    // first event on.
    options.Progress = [&](DecodeStage s, int p, const ImageInfo& size) {
        EXPECT_EQ(size.Width, 64);
        EXPECT_EQ(size.Height, 256);
        events.emplace_back(s, p);
    };
    JpegCodec::instance().decode(file, options);
    // One event for the start, one for the end and at least one between them. This must be an
    // assertion that stops the test, since front() and back() of an empty vector are undefined.
    ASSERT_GE(events.size(), 3u);
    EXPECT_EQ(events.front(), std::pair(DecodeStage::Starting, 0));
    EXPECT_EQ(events.back(), std::pair(DecodeStage::Ending, 100));
    // The loop covers the events between the first and the last. Their percentages must rise
    // strictly, beginning above the 0 of the Starting event. The last event is left out, so a
    // Running event may already report 100 before Ending does.
    for (size_t i = 1; i + 1 < events.size(); ++i) {
        EXPECT_EQ(events[i].first, DecodeStage::Running);
        EXPECT_GT(events[i].second, events[i - 1].second);
    }
}

#ifndef _WIN32
// A caller's handler that throws gives the decode up, at any moment: in a progressive file's
// input passes as in its rows. Its exception comes out as it is, and nothing of it is kept (the
// sanitizer build reports an exception object left behind by the decoding thread).
TEST(JpegCodec, AHandlerThatThrowsGivesTheDecodeUpAtAnyMoment) {
    // Not derived from std::exception or Error, so a codec that catches those types, or turns what
    // it catches into an Error, cannot pass: this exact type has to arrive at the caller.
    struct Stop {};
    for (const bool progressive : {false, true}) {
        const Bytes file = EncodeJpeg(Quadrants(64, 256), {.Progressive = progressive});
        // A first decode without a throw counts the Poll calls. The later decodes of the same file
        // then throw at known places: at the first call, halfway through and at the last one.
        int calls = 0;
        DecodeOptions counting;
        counting.Poll = [&] { ++calls; };
        JpegCodec::instance().decode(file, counting);
        // With more than two calls, calls / 2 is at least 1, so each of the three positions is a
        // call that happens. Position 0 would never throw, because the counter is raised before it
        // is compared.
        ASSERT_GT(calls, 2);
        for (const int at : {1, calls / 2, calls}) {
            SCOPED_TRACE(testing::Message() << (progressive ? "progressive" : "baseline")
                                            << ", call " << at << " of " << calls);
            int call = 0;
            DecodeOptions options;
            options.Poll = [&] {
                if (++call == at) throw Stop{};
            };
            // On a thread of its own, as the show decodes: what a thread keeps at its end is
            // lost for good.
            std::thread decoding(
                [&] { EXPECT_THROW(JpegCodec::instance().decode(file, options), Stop); });
            // Joined inside the loop because the thread uses file and options by reference, and
            // options uses call and at. All of these must still exist while it runs, and
            // destroying a thread that was not joined ends the program.
            decoding.join();
        }
    }
}

TEST(JpegCodec, TooManyProgressiveScansFail) {
    // The picture has just 16 x 16 pixels, so its dimensions cannot be the reason for the error.
    const Bytes file = EncodeJpeg(Quadrants(16, 16), {.ManyScans = 1});
    EXPECT_THROW(JpegCodec::instance().decode(file), Error);
}
#endif

// --- GIF -------------------------------------------------------------------------------

TEST(GifCodec, FirstFrameOnTheLogicalScreenWithTransparency) {
    // Screen 6 x 4; the first frame covers (1,1)-(5,3) with colour 2 transparent.
    const std::vector<uint32_t> palette = {0x000000, 0xFF0000, 0x00FF00, 0x0000FF};
    // Position, size, indices row by row, then the transparent index. The two rows are 1 2 3 1 and
    // 3 1 2 3; with index 2 transparent they appear as red, nothing, blue, red and blue, red,
    // nothing, blue.
    GifFrame first{1, 1, 4, 2, {1, 2, 3, 1, 3, 1, 2, 3}, 2};
    // An opaque blue frame over the whole screen. A decoder that went on to draw it would leave
    // every pixel blue, so it proves that the picture is the first frame alone.
    GifFrame second{0, 0, 6, 4, std::vector<uint8_t>(24, 3)};
    const PixelImage image = GifCodec::instance().decode(EncodeGif(6, 4, palette, {first, second}));
    ASSERT_EQ(image.Width, 6);
    ASSERT_EQ(image.Height, 4);
    EXPECT_TRUE(image.HasTransparency);
    // Zero can serve as the mark for transparent, because the opaque colours have 0xFF in their
    // top byte and so are never 0.
    const uint32_t T = 0; // transparent
    const uint32_t R = 0xFFFF0000, B = 0xFF0000FF;
    const uint32_t expected[4][6] = {
        {T, T, T, T, T, T},
        {T, R, T, B, R, T},
        {T, B, R, T, B, T},
        {T, T, T, T, T, T},
    };
    for (int y = 0; y < 4; ++y)
        for (int x = 0; x < 6; ++x) {
            // For a transparent pixel just the alpha byte is compared: what colour bits lie under
            // it is left open. Opaque pixels must match in all 32 bits, as GIF is lossless.
            const uint32_t p = image.Row(y)[x];
            if (expected[y][x] == T)
                EXPECT_EQ(p >> 24, 0u) << x << "," << y;
            else
                EXPECT_EQ(p, expected[y][x]) << x << "," << y;
        }
}

TEST(GifCodec, InterlacedRowsComeBackInOrder) {
    // 3 x 11: row y has colour index y % 8; interlaced storage writes rows 0,8,4,2,6,10,...
    std::vector<uint32_t> palette;
    // Eight greys 0x20 apart, from black to 0xE0E0E0, so rows with different indices cannot be
    // mistaken for each other.
    for (uint32_t i = 0; i < 8; ++i)
        palette.push_back(i * 0x202020u);
    GifFrame frame{0, 0, 3, 11, {}, -1, true};
    // The indices are listed in picture order. Eleven rows reach all four passes: 0 and 8, then 4,
    // then 2, 6 and 10, then the odd rows. A decoder that kept the stored order would show row 8,
    // with index 0, in row 1, where index 1 is expected.
    for (int y = 0; y < 11; ++y)
        for (int x = 0; x < 3; ++x)
            frame.Indices.push_back(uint8_t(y % 8));
    const PixelImage image = GifCodec::instance().decode(EncodeGif(3, 11, palette, {frame}));
    ASSERT_EQ(image.Height, 11);
    EXPECT_FALSE(image.HasTransparency);
    for (int y = 0; y < 11; ++y)
        EXPECT_EQ(image.Row(y)[1], 0xFF000000u | ((y % 8) * 0x202020u)) << "row " << y;
}

TEST(GifCodec, LocalColourTableWinsAndScreenlessFilesUseTheFrame) {
    // One row of two pixels at (2, 1). Both entries of the file's global table are white, so any
    // use of it in place of the frame's own table shows at once.
    GifFrame frame{2, 1, 2, 1, {0, 1}};
    frame.LocalPalette = {0x112233, 0x445566};
    const PixelImage image =
        GifCodec::instance().decode(EncodeGif(0, 0, {0xFFFFFF, 0xFFFFFF}, {frame}));
    // A screen of 0 x 0 takes its size from where the frame ends: 2 + 2 = 4 columns and 1 + 1 = 2
    // rows. The area outside the frame stays transparent, as the pixel at (0, 0) shows.
    ASSERT_EQ(image.Width, 4);
    ASSERT_EQ(image.Height, 2);
    EXPECT_EQ(image.Row(1)[2], 0xFF112233u);
    EXPECT_EQ(image.Row(1)[3], 0xFF445566u);
    EXPECT_EQ(image.Row(0)[0] >> 24, 0u);
}

TEST(GifCodec, FrameReachingPastTheScreenIsClipped) {
    // The frame covers columns and rows 2 to 5 of a 4 x 4 screen, so just its top left 2 x 2
    // pixels are visible. Written without clipping, columns 4 and 5 would land in the next row,
    // and the last rows behind the picture.
    GifFrame frame{2, 2, 4, 4, std::vector<uint8_t>(16, 1)};
    const PixelImage image = GifCodec::instance().decode(EncodeGif(4, 4, {0, 0xFFFFFF}, {frame}));
    ASSERT_EQ(image.Width, 4);
    // (3, 3) is the last pixel that the screen and the frame share; (1, 1) lies just outside the
    // frame and must have stayed transparent.
    EXPECT_EQ(image.Row(3)[3], 0xFFFFFFFFu);
    EXPECT_EQ(image.Row(1)[1] >> 24, 0u);
}

// --- BMP -------------------------------------------------------------------------------

// The test picture of every bitmap case: 5 x 3 (odd width, so rows need padding).
constexpr int32_t kW = 5, kH = 3;

// An index or value for each pixel of the upright picture, rows top to bottom.
std::vector<uint32_t> Pattern(uint32_t modulo) {
    // Before the modulo the values are 1 4 7 10 13, then 8 11 14 17 20, then 15 18 21 24 27.
    // Passing the number of palette entries as modulo keeps every value a valid index; with 2 the
    // rows become 1 0 1 0 1 and 0 1 0 1 0.
    std::vector<uint32_t> v;
    for (int32_t y = 0; y < kH; ++y)
        for (int32_t x = 0; x < kW; ++x)
            v.push_back((uint32_t(x) * 3 + uint32_t(y) * 7 + 1) % modulo);
    return v;
}

// Rows of an upright picture in bottom-up order, as bitmaps usually store them.
std::vector<uint32_t> BottomUp(const std::vector<uint32_t>& rows) {
    std::vector<uint32_t> out;
    // Row y takes up the kW values from y * kW on, so the output starts with values 10 to 14 and
    // ends with 0 to 4. The counter is signed because the loop ends at -1.
    for (int32_t y = kH - 1; y >= 0; --y)
        out.insert(out.end(), rows.begin() + y * kW, rows.begin() + (y + 1) * kW);
    return out;
}

std::vector<uint32_t> Palette(size_t n) {
    std::vector<uint32_t> p;
    // Blue is 255 - i, so up to 256 entries are all different and a wrong index gives a wrong
    // colour. Entry 0 is 0x0000FF and entry 1 is 0x3B71FE.
    for (size_t i = 0; i < n; ++i)
        p.push_back(uint32_t((i * 0x3B) & 0xFF) << 16 | uint32_t((i * 0x71) & 0xFF) << 8 |
                    uint32_t(255 - i));
    return p;
}

void ExpectPixels(const PixelImage& image, const std::vector<uint32_t>& rgb) {
    // The size must be asserted before the loop, which reads kW pixels in each of kH rows. Bitmaps
    // are lossless, so the colours are compared exactly and the top byte must be 0xFF.
    ASSERT_EQ(image.Width, kW);
    ASSERT_EQ(image.Height, kH);
    EXPECT_FALSE(image.HasTransparency);
    for (int32_t y = 0; y < kH; ++y)
        for (int32_t x = 0; x < kW; ++x)
            EXPECT_EQ(image.Row(y)[x], 0xFF000000u | rgb[size_t(y) * kW + x]) << x << "," << y;
}

std::vector<uint32_t> Lookup(const std::vector<uint32_t>& indices,
                             const std::vector<uint32_t>& palette) {
    std::vector<uint32_t> out;
    // The indices are not checked here: the caller has to keep them below the palette's size, as
    // Pattern does when it is given that size as modulo.
    for (uint32_t i : indices)
        out.push_back(palette[i]);
    return out;
}

TEST(BmpCodec, PalettedDepths) {
    // Some palettes have fewer entries than the depth allows, such as 11 for 4 bpp or 7 for 8 bpp.
    // The 12-byte core header has no field for the number of colours and stores three bytes for an
    // entry, so for 9 colours the table's size has to follow from where the pixels begin.
    struct Case {
        uint16_t bpp;
        size_t colours;
        uint32_t headerSize;
    } cases[] = {{1, 2, 40}, {4, 16, 40}, {4, 11, 40},  {8, 256, 40}, {8, 7, 40},
                 {1, 2, 12}, {4, 16, 12}, {8, 256, 12}, {8, 9, 12},   {8, 40, 124}};
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.bpp) + " bpp, " + std::to_string(c.colours) +
                     " colours, header " + std::to_string(c.headerSize));
        const std::vector<uint32_t> indices = Pattern(uint32_t(c.colours));
        const std::vector<uint32_t> palette = Palette(c.colours);
        // A positive height means that the bottom row comes first in the file, so the rows are
        // reversed before packing, while the expected colours stay in upright order.
        BmpLayout layout{.HeaderSize = c.headerSize,
                         .Width = kW,
                         .Height = kH,
                         .BitCount = c.bpp,
                         .Palette = palette,
                         .Pixels = PackRows(kW, kH, c.bpp, BottomUp(indices))};
        ExpectPixels(BmpCodec::instance().decode(MakeBmp(layout)), Lookup(indices, palette));
    }
}

TEST(BmpCodec, DirectColourDepthsAndBitFields) {
    const std::vector<uint32_t> rgb = Pattern(0x1000000 - 3); // arbitrary 24-bit colours
    // Splits each colour into its channels, has f put them together as one format stores them, and
    // returns the values bottom row first, ready for PackRows.
    auto encode = [&](auto f) {
        std::vector<uint32_t> v;
        for (uint32_t c : rgb)
            v.push_back(f(c >> 16 & 0xFF, c >> 8 & 0xFF, c & 0xFF));
        return BottomUp(v);
    };
    // What 5- and 6-bit channels give back: v * 255 / max, rounded.
    auto through = [](uint32_t c, int rbits, int gbits, int bbits) {
        // Drops the low bits as the encoders below do and stretches the rest back to 0..255. For
        // 27 in 5 bits, s is 27 >> 3 = 3 and the result (3 * 255 + 15) / 31 = 25. Adding half of
        // max rounds to the nearest value, and the largest s gives exactly 255.
        auto q = [](uint32_t v, int bits) {
            const uint32_t max = (1u << bits) - 1, s = v >> (8 - bits);
            return (s * 255 + max / 2) / max;
        };
        return q(c >> 16 & 0xFF, rbits) << 16 | q(c >> 8 & 0xFF, gbits) << 8 | q(c & 0xFF, bbits);
    };
    std::vector<uint32_t> rgb555, rgb565;
    for (uint32_t c : rgb)
        rgb555.push_back(through(c, 5, 5, 5)), rgb565.push_back(through(c, 5, 6, 5));

    struct Case {
        const char* name;
        BmpLayout layout;
        const std::vector<uint32_t>* expected;
    };
    const Case cases[] = {
        {"24 bpp",
         {.Width = kW,
          .Height = kH,
          .BitCount = 24,
          .Pixels = PackRows(kW, kH, 24, encode([](uint32_t r, uint32_t g, uint32_t b) {
                                 return r << 16 | g << 8 | b;
                             }))},
         &rgb},
        {"32 bpp, alpha byte ignored",
         {.Width = kW,
          .Height = kH,
          .BitCount = 32,
          .Pixels = PackRows(kW, kH, 32, encode([](uint32_t r, uint32_t g, uint32_t b) {
                                 // The fourth byte is 0x7F, neither 0 nor 0xFF. ExpectPixels still
                                 // wants 0xFF in the top byte, so a decoder that took it for alpha
                                 // fails.
                                 return 0x7Fu << 24 | r << 16 | g << 8 | b;
                             }))},
         &rgb},
        {"16 bpp 5-5-5",
         {.Width = kW,
          .Height = kH,
          .BitCount = 16,
          .Pixels = PackRows(kW, kH, 16, encode([](uint32_t r, uint32_t g, uint32_t b) {
                                 // Red in bits 10 to 14, green in 5 to 9, blue in 0 to 4, with bit
                                 // 15 unused. Without bit fields this layout is implied, so the
                                 // case gives no masks.
                                 return (r >> 3) << 10 | (g >> 3) << 5 | b >> 3;
                             }))},
         &rgb555},
        {"16 bpp bit fields 5-6-5",
         {.Width = kW,
          .Height = kH,
          .BitCount = 16,
          .Compression = 3,
          .Masks = {0xF800, 0x07E0, 0x001F},
          .Pixels = PackRows(kW, kH, 16, encode([](uint32_t r, uint32_t g, uint32_t b) {
                                 // Green has six bits here, so it loses two low bits where red and
                                 // blue lose three; its mask 0x07E0 covers bits 5 to 10.
                                 return (r >> 3) << 11 | (g >> 2) << 5 | b >> 3;
                             }))},
         &rgb565},
        {"32 bpp bit fields R-G-B-X byte order",
         {.Width = kW,
          .Height = kH,
          .BitCount = 32,
          .Compression = 3,
          .Masks = {0x000000FF, 0x0000FF00, 0x00FF0000},
          .Pixels = PackRows(kW, kH, 32, encode([](uint32_t r, uint32_t g, uint32_t b) {
                                 // The masks put red in the lowest byte, the reverse of the usual
                                 // order. A decoder that ignored the masks of 32 bpp files would
                                 // swap red and blue.
                                 return b << 16 | g << 8 | r;
                             }))},
         &rgb},
        {"V4 header, masks inside",
         {.HeaderSize = 108,
          .Width = kW,
          .Height = kH,
          .BitCount = 32,
          .Compression = 3,
          .Masks = {0x0000FF00, 0x00FF0000, 0xFF000000},
          .Pixels = PackRows(kW, kH, 32, encode([](uint32_t r, uint32_t g, uint32_t b) {
                                 // The colours fill bits 8 to 31 and the lowest byte is empty. The
                                 // blue mask 0xFF000000 uses the top bit, so shifting it has to be
                                 // done unsigned.
                                 return b << 24 | g << 16 | r << 8;
                             }))},
         &rgb},
        {"V3 header (56), 16 bpp 5-6-5",
         {.HeaderSize = 56,
          .Width = kW,
          .Height = kH,
          .BitCount = 16,
          .Compression = 3,
          .Masks = {0xF800, 0x07E0, 0x001F, 0},
          .Pixels = PackRows(kW, kH, 16, encode([](uint32_t r, uint32_t g, uint32_t b) {
                                 // This header has room for a fourth mask, for alpha. It is 0,
                                 // meaning no alpha, and must not be refused like a zero colour
                                 // mask.
                                 return (r >> 3) << 11 | (g >> 2) << 5 | b >> 3;
                             }))},
         &rgb565},
        {"OS/2 core, 24 bpp",
         {.HeaderSize = 12,
          .Width = kW,
          .Height = kH,
          .BitCount = 24,
          .Pixels = PackRows(kW, kH, 24, encode([](uint32_t r, uint32_t g, uint32_t b) {
                                 // The core header has neither a compression field nor masks, so
                                 // the plain 24-bit layout is all that this case can mean.
                                 return r << 16 | g << 8 | b;
                             }))},
         &rgb},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ExpectPixels(BmpCodec::instance().decode(MakeBmp(c.layout)), *c.expected);
    }
}

TEST(BmpCodec, TopDownRows) {
    const std::vector<uint32_t> rgb = Pattern(0xFFFFFF);
    std::vector<uint32_t> stored;
    for (uint32_t c : rgb)
        stored.push_back(c);
    // The negative height says that the top row comes first, so the rows go into the file as they
    // are, without BottomUp. The decoded picture must still have a height of +kH.
    const Bytes file = MakeBmp(
        {.Width = kW, .Height = -kH, .BitCount = 24, .Pixels = PackRows(kW, kH, 24, stored)});
    ExpectPixels(BmpCodec::instance().decode(file), rgb);
}

TEST(BmpCodec, Rle8RunsLiteralsDeltaAndEndOfLine) {
    // Bottom row first: a run of 3 x index 1, literal {2, 3} (padded), end of line;
    // a delta of (2, 0) then a run of 2 x index 4 (the skipped pixels keep index 0), end of
    // line; a literal of 5 (3 entries, odd, so one padding byte), end of picture.
    // Bottom row first: a run, two runs of one, end of line; a delta of (2, 0) (the skipped
    // pixels keep index 0), two runs, end of line; a literal of 5 (odd, so one padding
    // byte), end of picture.
    const Bytes codes = {3, 1, 1, 2, 1, 3, 0, 0,        // bottom: 1 1 1 2 3
                         0, 2, 2, 0, 2, 4, 1, 5, 0, 0,  // middle: 0 0 4 4 5
                         0, 5, 5, 6, 7, 8, 9, 0, 0, 1}; // top: 5 6 7 8 9
    const std::vector<uint32_t> palette = Palette(10);
    // Listed from the top row down, the reverse of the codes: the last five values are what the
    // first line of codes draws. The two zeros in the middle row are the pixels that the delta
    // skipped.
    const std::vector<uint32_t> indices = {5, 6, 7, 8, 9, 0, 0, 4, 4, 5, 1, 1, 1, 2, 3};
    const Bytes file = MakeBmp({.Width = kW,
                                .Height = kH,
                                .BitCount = 8,
                                .Compression = 1,
                                .Palette = palette,
                                .Pixels = codes});
    ExpectPixels(BmpCodec::instance().decode(file), Lookup(indices, palette));
}

TEST(BmpCodec, Rle4RunsAlternateNibbles) {
    const Bytes codes = {
        5, 0x12, 0,    0,                    // bottom: 1 2 1 2 1
        0, 3,    0x34, 0x50, 2, 0x66, 0, 0,  // middle: 3 4 5 6 6 (literal 3, padded)
        0, 2,    1,    0,    4, 0x70, 0, 1}; // top: delta 1 -> 0 7 0 7 0, end
    const std::vector<uint32_t> palette = Palette(16);
    // Top row first again. A literal of three nibbles takes the two bytes 0x34 0x50, whose last
    // nibble is no pixel; as two is already an even count, no padding byte follows. The run of 5
    // ends on the high nibble of 0x12, hence 1 2 1 2 1.
    const std::vector<uint32_t> indices = {0, 7, 0, 7, 0, 3, 4, 5, 6, 6, 1, 2, 1, 2, 1};
    const Bytes file = MakeBmp({.Width = kW,
                                .Height = kH,
                                .BitCount = 4,
                                .Compression = 2,
                                .Palette = palette,
                                .Pixels = codes});
    ExpectPixels(BmpCodec::instance().decode(file), Lookup(indices, palette));
}

// --- damaged files -----------------------------------------------------------------------

struct Damaged {
    std::string name;
    const ImageCodec* codec;
    Bytes data;
    bool headersFine = false; // only a full decode can see the damage
};

Bytes Cut(Bytes b, size_t size) {
    // A size beyond the end leaves the bytes as they are instead of adding zeros. The copy is the
    // caller's to cut, so one good file can serve many cases.
    b.resize(std::min(size, b.size()));
    return b;
}

Bytes Patched(Bytes b, size_t at, std::initializer_list<uint8_t> bytes) {
    // Overwrites bytes in place and keeps the length. at() throws when an offset lies outside the
    // file, so a wrong offset stops the test instead of writing past the end.
    for (uint8_t v : bytes)
        b.at(at++) = v;
    return b;
}

std::vector<Damaged> DamagedBitmaps() {
    const BmpCodec* c = &BmpCodec::instance();
    const BmpLayout good24{
        .Width = kW, .Height = kH, .BitCount = 24, .Pixels = PackRows(kW, kH, 24, Pattern(999))};
    // 14 bytes of file header, 40 of info header and three rows of 16 (15 colour bytes and one of
    // padding) make 102 bytes. So the cuts at 10, 30 and 54 fall in the file header, in the info
    // header and right before the pixels, and 102 / 2 + 20 = 71 falls within the pixels.
    const Bytes ok = MakeBmp(good24);
    const BmpLayout good8{.Width = kW,
                          .Height = kH,
                          .BitCount = 8,
                          .Palette = Palette(16),
                          .Pixels = PackRows(kW, kH, 8, Pattern(16))};
    // Changes a copy of a good layout and builds the file from it, so the good layouts stay as
    // they are for the next case. Damage that is a matter of single bytes in the finished file is
    // made with Patched instead.
    auto with = [](BmpLayout s, auto change) {
        change(s);
        return MakeBmp(s);
    };
    // Three full rows of index 1, two ended by an end of line and the last by the end of the
    // picture. The codes are valid, so the cases that use them fail for the header value they
    // change.
    const Bytes rleRow = {5, 1, 0, 0, 5, 1, 0, 0, 5, 1, 0, 1};
    auto rle8 = [&](Bytes codes) {
        // The picture is 5 x 3, which decides what is too much: {6, 1} runs one pixel past the
        // row, {0, 2, 1, 4} moves up four rows where there are three, and four ends of line leave
        // the picture. Index 9 lies beyond the palette of 4.
        return MakeBmp({.Width = kW,
                        .Height = kH,
                        .BitCount = 8,
                        .Compression = 1,
                        .Palette = Palette(4),
                        .Pixels = codes});
    };
    // Where the last field is true the headers are in order and just the pixel data is bad; in the
    // other cases the probe must fail too. Header values are little-endian, with the pixel offset
    // at byte 10 and the header size at byte 14, so {0, 0, 0, 0x70} is a size of 0x70000000.
    // INT32_MIN has no positive counterpart in 32 bits, so a decoder cannot simply negate it for a
    // top-down picture.
    std::vector<Damaged> d = {
        {"empty", c, {}},
        {"magic only", c, {'B', 'M'}},
        {"wrong magic", c, Patched(ok, 0, {'M', 'B'})},
        {"cut in file header", c, Cut(ok, 10)},
        {"cut in info header", c, Cut(ok, 30)},
        {"cut after header", c, Cut(ok, 54)},
        {"cut in pixels", c, Cut(ok, ok.size() / 2 + 20)},
        {"one byte short", c, Cut(ok, ok.size() - 1)},
        {"cut in palette", c, Cut(MakeBmp(good8), 60)},
        {"header size 0", c, Patched(ok, 14, {0, 0, 0, 0})},
        {"header size 64 (OS/2 2.x)", c, with(good24, [](BmpLayout& s) { s.HeaderSize = 64; })},
        {"header size huge", c, Patched(ok, 14, {0, 0, 0, 0x70})},
        {"width 0", c, with(good24, [](BmpLayout& s) { s.Width = 0; })},
        {"height 0", c, with(good24, [](BmpLayout& s) { s.Height = 0; })},
        {"width negative", c, with(good24, [](BmpLayout& s) { s.Width = -5; })},
        {"width 65536", c, with(good24, [](BmpLayout& s) { s.Width = 65536; })},
        {"height 65536", c, with(good24, [](BmpLayout& s) { s.Height = -65536; })},
        {"65535 x 16385", c, with(good24, [](BmpLayout& s) { s.Width = 65535, s.Height = 16385; })},
        {"height INT32_MIN", c, with(good24, [](BmpLayout& s) { s.Height = INT32_MIN; })},
        {"60000 x 60000", c, with(good24, [](BmpLayout& s) { s.Width = 60000, s.Height = 60000; })},
        {"16384 x 16384 without data", c,
         with(good24, [](BmpLayout& s) { s.Width = 16384, s.Height = 16384; })},
        {"2 planes", c, with(good24, [](BmpLayout& s) { s.Planes = 2; })},
        {"2 bpp", c, with(good24, [](BmpLayout& s) { s.BitCount = 2; })},
        {"0 bpp", c, with(good24, [](BmpLayout& s) { s.BitCount = 0; })},
        {"64 bpp", c, with(good24, [](BmpLayout& s) { s.BitCount = 64; })},
        {"OS/2 core 16 bpp", c,
         with(good24, [](BmpLayout& s) { s.HeaderSize = 12, s.BitCount = 16; })},
        {"JPEG compression", c, with(good24, [](BmpLayout& s) { s.Compression = 4; })},
        {"PNG compression", c, with(good24, [](BmpLayout& s) { s.Compression = 5; })},
        {"RLE8 with 4 bpp", c,
         with(good8, [](BmpLayout& s) { s.Compression = 1, s.BitCount = 4; })},
        {"RLE4 with 8 bpp", c, with(good8, [](BmpLayout& s) { s.Compression = 2; })},
        {"RLE top-down", c,
         with(good8, [&](BmpLayout& s) { s.Compression = 1, s.Height = -kH, s.Pixels = rleRow; })},
        {"bit fields with 24 bpp", c,
         with(good24,
              [](BmpLayout& s) {
                  // The masks themselves are well formed; it is the depth that is wrong, as bit
                  // fields exist for 16 and 32 bpp.
                  s.Compression = 3, s.Masks = {0xFF0000, 0xFF00, 0xFF};
              })},
        {"bit fields missing", c,
         Cut(with(good24,
                  [](BmpLayout& s) { s.Compression = 3, s.BitCount = 32, s.Pixels.clear(); }),
             58)},
        {"zero mask", c,
         with(good24,
              [](BmpLayout& s) {
                  // The green mask is empty, so the channel has no bits to read and no largest
                  // value to divide by when it is stretched to 0..255.
                  s.BitCount = 32, s.Compression = 3, s.Masks = {0xFF0000, 0, 0xFF};
              })},
        {"gap in mask", c,
         with(good24,
              [](BmpLayout& s) {
                  // The red mask 0xF0F000 has bits 12 to 15 and 20 to 23 but not 16 to 19. It
                  // shares no bit with the other two, so the gap is the one thing wrong.
                  s.BitCount = 32, s.Compression = 3, s.Masks = {0xF0F000, 0xFF, 0xF000000};
              })},
        {"overlapping masks", c,
         with(good24,
              [](BmpLayout& s) {
                  // The green mask 0xFFFF is in one piece but contains all of blue's 0xFF.
                  s.BitCount = 32, s.Compression = 3, s.Masks = {0xFF0000, 0xFFFF, 0xFF};
              })},
        {"16 bpp mask beyond 16 bits", c,
         with(good24,
              [](BmpLayout& s) {
                  // The red mask lies in bits 16 to 20, while a 16-bit pixel ends at bit 15. The
                  // other two masks are those of 5-5-5.
                  s.BitCount = 16, s.Compression = 3, s.Masks = {0x1F0000, 0x3E0, 0x1F};
              })},
        {"index beyond palette", c, with(good8, [](BmpLayout& s) { s.Palette.resize(3); }), true},
        {"1 bpp index beyond a 1-colour palette", c,
         MakeBmp({.Width = kW,
                  .Height = kH,
                  .BitCount = 1,
                  .Palette = {0xFFFFFF},
                  .Pixels = PackRows(kW, kH, 1, Pattern(2))}),
         true},
        {"more colours than the depth allows", c,
         with(good8,
              [](BmpLayout& s) { s.BitCount = 1, s.Pixels = PackRows(kW, kH, 1, Pattern(2)); })},
        {"palette overlaps pixels", c, with(good8, [](BmpLayout& s) { s.PixelOffset = 54 + 8; })},
        {"pixel offset inside the header", c, Patched(ok, 10, {20, 0, 0, 0})},
        {"pixel offset beyond the file", c, Patched(ok, 10, {0xFF, 0xFF, 0, 0})},
        {"RLE run past the row", c, rle8({6, 1, 0, 1}), true},
        {"RLE literal past the row", c, rle8({2, 1, 0, 4, 1, 1, 1, 1, 0, 1}), true},
        {"RLE delta past the picture", c, rle8({0, 2, 1, 4, 0, 1}), true},
        {"RLE delta past the row", c, rle8({0, 2, 6, 0, 0, 1}), true},
        {"RLE pixels after the last row", c, rle8({0, 0, 0, 0, 0, 0, 1, 1, 0, 1}), true},
        {"RLE end of line past the picture", c, rle8({0, 0, 0, 0, 0, 0, 0, 0, 0, 1}), true},
        {"RLE without end", c, rle8({5, 1, 0, 0, 5, 1}), true},
        {"RLE cut in a code", c, rle8({5, 1, 0}), true},
        {"RLE literal cut short", c, rle8({0, 5, 1, 1}), true},
        {"RLE index beyond palette", c, rle8({5, 9, 0, 1}), true},
        {"RLE image size beyond file", c,
         MakeBmp({.Width = kW,
                  .Height = kH,
                  .BitCount = 8,
                  .Compression = 1,
                  .Palette = Palette(4),
                  .Pixels = rleRow,
                  .ImageSize = 4000})},
        {"RLE4 index beyond palette", c,
         MakeBmp({.Width = kW,
                  .Height = kH,
                  .BitCount = 4,
                  .Compression = 2,
                  .Palette = Palette(4),
                  .Pixels = {5, 0x1F, 0, 1}}),
         true},
    };
    return d;
}

std::vector<Damaged> DamagedJpegs() {
    const JpegCodec* c = &JpegCodec::instance();
    const Bytes ok = EncodeJpeg(Quadrants(64, 48));
#ifndef _WIN32
    const Bytes progressive = EncodeJpeg(Quadrants(64, 48), {.Progressive = true});
#endif
    // The offset of the height field, which the width follows, both two bytes long with the high
    // byte first. So {0x40, 0x01, 0xFF, 0xFF} means a height of 16385 and a width of 65535, and
    // frame + 2 patches the width alone.
    const size_t frame = JpegFrameHeaderOffset(ok);
    // The offset of the first byte of compressed data. Halfway between it and the end of the file
    // is therefore certain to be inside the scan and not in a header.
    const size_t scan = JpegScanDataOffset(ok);
    // None of these cases sets headersFine, so the probe too has to refuse a file that was cut in
    // its scan or has lost nothing but its end marker, although the header with the size is
    // intact.
    std::vector<Damaged> d = {
        {"empty", c, {}},
        {"start marker only", c, {0xFF, 0xD8}},
        {"wrong magic", c, Patched(ok, 0, {0x00})},
        {"text", c, {'h', 'e', 'l', 'l', 'o', ' ', 'w', 'o', 'r', 'l', 'd'}},
        {"cut in the headers", c, Cut(ok, frame)},
        {"cut right after the scan header", c, Cut(ok, scan)},
        {"cut in the scan", c, Cut(ok, (scan + ok.size()) / 2)},
        {"cut near the end", c, Cut(ok, ok.size() - 20)},
        {"only the end marker missing", c, Cut(ok, ok.size() - 2)},
        {"width 0", c, Patched(ok, frame + 2, {0, 0})},
        {"height 0", c, Patched(ok, frame, {0, 0})},
        {"65535 x 16385", c, Patched(ok, frame, {0x40, 0x01, 0xFF, 0xFF})},
        {"60000 x 60000", c, Patched(ok, frame, {0xEA, 0x60, 0xEA, 0x60})},
        {"bad Huffman table", c,
         [&] {
             Bytes b = ok;
             // Looks for the first Huffman table marker, FF C4, from byte 2 on, behind the start
             // marker. The marker is followed by two bytes of length and one of table class and
             // number, so the 16 counts of codes by length begin at i + 5.
             for (size_t i = 2; i + 4 < b.size(); ++i)
                 if (b[i] == 0xFF && b[i + 1] == 0xC4) {
                     // 16 counts of 255 add up to 4080 codes, where a table can have 256 at most,
                     // and there are no 255 different codes of one bit.
                     for (size_t k = i + 5; k < i + 5 + 16; ++k)
                         b[k] = 0xFF; // impossible code counts
                     // One broken table is enough, and going on would search through the bytes
                     // just overwritten.
                     break;
                 }
             return b;
         }()},
    };
#ifndef _WIN32
    // libjpeg's encoder writes progressive files, and its decoder refuses damaged scan data
    // (WIC's fills it in).
    d.push_back({"progressive cut in the middle", c, Cut(progressive, progressive.size() / 2)});
    d.push_back({"progressive cut near the end", c, Cut(progressive, progressive.size() - 30)});
    // The headers are whole and the file still ends in its own end marker, so the probe is not
    // required to fail. Decoding meets the planted marker with half of the picture still to come.
    d.push_back({"end marker in the middle of the scan", c,
                 Patched(ok, (scan + ok.size()) / 2, {0xFF, 0xD9}), true});
#endif
    return d;
}

std::vector<Damaged> DamagedGifs() {
    const GifCodec* c = &GifCodec::instance();
    const std::vector<uint32_t> palette = {0, 0xFF0000, 0x00FF00, 0x0000FF};
    GifFrame frame{0, 0, 16, 16, std::vector<uint8_t>(256)};
    // The indices repeat 0 3 2 1, so all four colours are used and the compressed data is long
    // enough for a cut 10 bytes before the end to fall in it.
    for (size_t i = 0; i < frame.Indices.size(); ++i)
        frame.Indices[i] = uint8_t(i * 7 % 4);
    const Bytes ok = EncodeGif(16, 16, palette, {frame});
    Bytes noColours = ok; // the global table flag cleared and the table taken out
    // Byte 10 holds the flags of the screen descriptor, and its top bit says that a global colour
    // table follows.
    noColours[10] &= 0x7F;
    // The table begins at 13, behind the 6-byte signature and the 7-byte screen descriptor, and
    // takes 4 * 3 = 12 bytes. It has to go together with the flag, or its bytes would be read as
    // blocks and the file would fail for another reason.
    noColours.erase(noColours.begin() + 13, noColours.begin() + 13 + 12);
    // Index 3 with a table of two colours. GIF codes start from at least two bits for a pixel,
    // even for two colours, so the file can hold such an index.
    GifFrame badIndex{0, 0, 2, 1, {0, 3}};
    // The cuts follow the same layout: 9 is in the screen descriptor (6 to 12), 16 in the colour
    // table (13 to 24) and 13 + 12 + 4 in the image descriptor. The screen size at byte 6 has its
    // low byte first, so 0x60, 0xEA is 60000.
    std::vector<Damaged> d = {
        {"empty", c, {}},
        {"signature only", c, Cut(ok, 6)},
        {"wrong magic", c, Patched(ok, 0, {'P', 'N', 'G'})},
        {"GIF90a", c, Patched(ok, 3, {'9', '0'})},
        {"cut in the screen descriptor", c, Cut(ok, 9)},
        {"cut in the colour table", c, Cut(ok, 16)},
        {"cut in the image descriptor", c, Cut(ok, 13 + 12 + 4)},
        {"cut in the pixel data", c, Cut(ok, ok.size() - 10), true},
        {"no image", c, {'G', 'I', 'F', '8', '9', 'a', 1, 0, 1, 0, 0, 0, 0, 0x3B}},
        {"no colour table", c, noColours},
        {"screen 60000 x 60000", c, Patched(ok, 6, {0x60, 0xEA, 0x60, 0xEA})},
        {"frame of 0 x 0 on a screen of 0 x 0", c,
         [] {
             // Written by hand: a signature, a screen of 0 x 0 and a table of two colours, black
             // and white.
             Bytes b = {'G',  'I', 'F', '8', '9', 'a', 0,   0,   0,  0,
                        0x80, 0,   0,   0,   0,   0,   255, 255, 255};
             // The frame has no size either, so the way out for files without a screen size,
             // taking it from the frame, gives nothing and the decoder has to refuse.
             const Bytes image = {0x2C, 0, 0, 0, 0, 0, 0, 0, 0, 0, 2, 2, 0x4C, 0x01, 0, 0x3B};
             b.insert(b.end(), image.begin(), image.end());
             return b;
         }()},
    };
#ifndef _WIN32 // WIC's GIF decoder gives such pixels a colour instead of failing
    d.push_back(
        {"index beyond the colour table", c, EncodeGif(2, 1, {0, 0xFFFFFF}, {badIndex}), true});
#endif
    return d;
}

void ExpectAllFail(const std::vector<Damaged>& cases) {
    for (const Damaged& d : cases) {
        SCOPED_TRACE(std::string(d.codec->name()) + ": " + d.name);
        // Error is the type that callers of the codecs are prepared for. Any other exception, such
        // as a failed allocation or a length error from the library, fails the test just as a
        // returned picture does.
        EXPECT_THROW(d.codec->decode(d.data), Error);
        // Where headersFine is set the probe is not called at all: whether it notices the damage
        // is left open.
        if (!d.headersFine) {
            EXPECT_THROW(d.codec->probe(d.data), Error);
        }
    }
}

TEST(DamagedFiles, BitmapsFail) {
    ExpectAllFail(DamagedBitmaps());
}
TEST(DamagedFiles, GifsFail) {
    ExpectAllFail(DamagedGifs());
}
TEST(DamagedFiles, JpegsFail) {
    ExpectAllFail(DamagedJpegs());
}

TEST(DamagedFiles, EveryTruncationOfSmallFilesFailsCleanly) {
    // Every prefix of a small file of each format: an error, never a crash or a picture.
#ifndef _WIN32
    const Bytes jpeg = EncodeJpeg(Quadrants(16, 16), {.Progressive = true});
#else // WIC's encoder writes baseline files only
    const Bytes jpeg = EncodeJpeg(Quadrants(16, 16));
#endif
    const Bytes gif =
        EncodeGif(4, 4, {0, 0xFFFFFF}, {{0, 0, 4, 4, std::vector<uint8_t>(16, 1), -1, true}});
    // Four rows of one run each. The file ends with the two-byte code for the end of the picture,
    // so losing a single byte already breaks it.
    const Bytes bmp = MakeBmp({.Width = 4,
                               .Height = 4,
                               .BitCount = 8,
                               .Compression = 1,
                               .Palette = Palette(2),
                               .Pixels = {4, 1, 0, 0, 4, 1, 0, 0, 4, 1, 0, 0, 4, 1, 0, 1}});
    const PixelImage quadrants = Quadrants(12, 10);
    struct File {
        const ImageCodec* codec;
        Bytes data;
        // The first length that is no longer tested. It equals the file's size where each byte is
        // needed and is smaller where a decoder may finish without the last ones.
        size_t keep; // shorter prefixes must fail
    };
    // A JPEG needs its end marker and this bitmap its closing code, hence their full size. The
    // last two bytes of the GIF are the empty block that ends the data and the trailer.
    std::vector<File> files = {{&JpegCodec::instance(), jpeg, jpeg.size()},
                               // Once every pixel is in, the end of the data block and the
                               // trailer may be missing: only the first frame is read.
                               {&GifCodec::instance(), gif, gif.size() - 2},
                               {&BmpCodec::instance(), bmp, bmp.size()}};
#ifdef _WIN32
    // PNG and TIFF, which the system decodes, in files of its own encoders.
    const auto rows = [&quadrants](int32_t y, uint32_t* row) {
        // Hands the encoder one row at a time. The lambda holds quadrants by reference, so the
        // picture has to exist until both files below are written.
        std::copy(quadrants.Row(y), quadrants.Row(y) + quadrants.Width, row);
    };
    const Bytes png = test_support::EncodeWithWic(GUID_ContainerFormatPng, quadrants.Width,
                                                  quadrants.Height, rows, {.Alpha = true});
    const Bytes tiff = test_support::EncodeWithWic(GUID_ContainerFormatTiff, quadrants.Width,
                                                   quadrants.Height, rows);
    // The end chunk (12 bytes) and the last data chunk's checksum may be missing.
    files.push_back({&WicCodec::png(), png, png.size() - 16});
    files.push_back({&WicCodec::tiff(), tiff, tiff.size()});
#else
    const writers::Pixels small{quadrants.Width, quadrants.Height, quadrants.Pixels};
    const Bytes png = writers::WritePng(small, {.Type = writers::PngOptions::Kind::Palette});
    const Bytes webp = writers::WriteWebp(small, {.Alpha = true, .Orientation = 6});
    const Bytes heic = writers::WriteHeif(small);
    const Bytes avif = writers::WriteHeif(small, {.Av1 = true});
    const PixelImage wide = Quadrants(100, 20);
    // 100 x 20 in tiles of 64 x 64 takes two tiles side by side, so this file also has prefixes
    // with one tile complete and the other cut or absent.
    const Bytes heicGrid =
        writers::WriteHeif({wide.Width, wide.Height, wide.Pixels},
                           {.Quality = 30, .Orientation = 6, .TileWidth = 64, .TileHeight = 64});
    const Bytes tiff =
        writers::WriteTiff(small, {.Compression = writers::TiffOptions::Packing::Lzw});
    const Bytes jxl = writers::WriteJxl(small);
    // The end chunk (12 bytes) and the last data chunk's checksum after the last row may be
    // missing: nothing after the picture data is read.
    files.push_back({&PngCodec::instance(), png, png.size() - 16});
    // For the remaining formats the limit is the whole file: even a file that lacks just its last
    // byte must give an error.
    files.push_back({&WebpCodec::instance(), webp, webp.size()});
    files.push_back({&HeifCodec::instance(), heic, heic.size()});
    files.push_back({&HeifCodec::instance(), avif, avif.size()});
    files.push_back({&HeifCodec::instance(), heicGrid, heicGrid.size()});
    files.push_back({&TiffCodec::instance(), tiff, tiff.size()});
    files.push_back({&JxlCodec::instance(), jxl, jxl.size()});
#endif
    for (const File& f : files) {
        // The whole file has to decode first; otherwise the errors below could come from a bad
        // file and would say nothing about the cuts. If it does not, the assertion ends the test.
        ASSERT_NO_THROW(f.codec->decode(f.data));
        // Starts with the empty file and tries each length below keep, every time on a fresh copy.
        // The work grows with the square of the file's size, which is why the pictures here are so
        // small.
        for (size_t n = 0; n < f.keep; ++n)
            EXPECT_THROW(f.codec->decode(Cut(f.data, n)), Error)
                << f.codec->name() << " cut at " << n;
    }
}

} // namespace
} // namespace lumadeck
