// HEIF and AVIF pictures coded in one piece, which libheif decodes only whole: how they are
// coded is read from their boxes, a picture whose decoder would take more than the decoder
// budget is refused before it is decoded, and 8-bit HEVC pictures, which libde265 decodes for
// the codec directly, have exactly the colours of libheif's own conversion.
#include "ChildLoad.h"
#include "FormatWriters.h"
#include "PictureFixtures.h"
#include "raster/DecoderMemory.h"
#include "raster/codecs/HeifCodec.h"
#include "raster/codecs/HeifGrid.h"
#include "util/Errors.h"

#include <algorithm>
#include <cstdlib>
#include <gtest/gtest.h>
#include <string>

namespace lumadeck {
namespace {

using namespace fixtures;
namespace w = writers;

constexpr int64_t kMiB = int64_t{1} << 20;

TEST(HeifOnePiece, HowAPictureIsCodedComesFromItsDecoderConfiguration) {
    const PixelImage q = Quadrants(128, 64); // sides of 64s: one coded picture
    struct Case {
        const char* name;
        w::HeifOptions options;
        bool av1;
        int chroma;
    };
    const Case cases[] = {
        {"HEVC 4:2:0", {}, false, 1},
        {"HEVC 4:2:2", {.Chroma = "422"}, false, 2},
        {"HEVC 4:4:4", {.Chroma = "444"}, false, 3},
        {"HEVC 4:2:0 with alpha", {.Alpha = true}, false, 1},
        {"AV1 4:2:0", {.Av1 = true}, true, 1},
        {"AV1 4:4:4", {.Av1 = true, .Chroma = "444"}, true, 3},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const Bytes file = w::WriteHeif(Px(q), c.options);
        const auto coding = ReadHeifCoding(file, LibheifPrimaryItem(file));
        ASSERT_TRUE(coding.has_value());
        EXPECT_EQ(coding->Av1, c.av1);
        EXPECT_EQ(coding->Chroma, c.chroma);
    }
    // A grid has no decoder configuration of its own; nor has an item that is not there, and
    // a file cut inside its boxes tells nothing.
    const Bytes grid = w::WriteHeif(Px(Quadrants(128, 64)), {.TileWidth = 64, .TileHeight = 64});
    EXPECT_FALSE(ReadHeifCoding(grid, LibheifPrimaryItem(grid)).has_value());
    const Bytes plain = w::WriteHeif(Px(q));
    EXPECT_FALSE(ReadHeifCoding(plain, 999).has_value());
    for (size_t length = 0; length < plain.size(); length += 7) {
        const Bytes cut(plain.begin(), plain.begin() + static_cast<ptrdiff_t>(length));
        if (const auto coding = ReadHeifCoding(cut, LibheifPrimaryItem(plain))) {
            EXPECT_EQ(coding->Chroma, 1) << length;
        }
    }
}

// Decoded by libde265 directly, HEVC pictures have the pixels libheif's own decoding gives, in
// every chroma format, colour description and orientation. The budget given lets only that way
// through, so none of them came from libheif.
TEST(HeifOnePiece, HevcPicturesHaveTheColoursOfLibheifsOwnConversion) {
    const PixelImage photo = PhotoLike(192, 128, 3);
    struct Case {
        const char* name;
        w::HeifOptions options;
    };
    std::vector<Case> cases = {
        {"4:2:0", {}},
        {"4:2:2", {.Chroma = "422"}},
        {"4:4:4", {.Chroma = "444"}},
        {"BT.601, limited range", {.Matrix = 6, .FullRange = false}},
        {"BT.709", {.Matrix = 1}},
        {"BT.709, limited range", {.Matrix = 1, .FullRange = false}},
        {"BT.2020, limited range, 4:2:2", {.Chroma = "422", .Matrix = 9, .FullRange = false}},
        {"SMPTE 240M", {.Matrix = 7}},
        {"FCC", {.Matrix = 4, .FullRange = false}},
        {"unspecified", {.Matrix = 2}},
        {"identity (GBR), 4:4:4", {.Chroma = "444", .Matrix = 0}},
        {"identity (GBR), limited range, 4:4:4",
         {.Chroma = "444", .Matrix = 0, .FullRange = false}},
        {"YCgCo, 4:4:4", {.Chroma = "444", .Matrix = 8}},
    };
    for (int orientation = 2; orientation <= 8; ++orientation)
        cases.push_back({"orientation", {.Orientation = orientation}});
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.name) + " " + std::to_string(c.options.Orientation));
        const Bytes file = w::WriteHeif(Px(photo), c.options);
        const PixelImage reference = LibheifRgb(file);
        ASSERT_FALSE(reference.Pixels.empty());
        DecodeOptions options;
        // Between libde265's estimate (3.4 to 4.9 bytes a pixel) and libheif's (5.3 to 7.0).
        options.DecoderMemory = 192 * 128 * 26 / 5 + 2 * static_cast<int64_t>(file.size());
        PixelImage image;
        try {
            image = HeifCodec::instance().decode(file, options);
        } catch (const Error& e) {
            ADD_FAILURE() << e.what();
            continue;
        }
        ASSERT_EQ(image.Width, reference.Width);
        ASSERT_EQ(image.Height, reference.Height);
        int worst = 0;
        for (size_t i = 0; i < image.Pixels.size(); ++i)
            for (int shift = 0; shift < 32; shift += 8)
                worst = std::max(worst, std::abs(int(image.Pixels[i] >> shift & 0xFF) -
                                                 int(reference.Pixels[i] >> shift & 0xFF)));
        EXPECT_EQ(worst, 0);
    }
}

TEST(HeifOnePiece, APictureAboveTheBudgetIsRefusedByProbeAndDecode) {
    const Bytes file = w::WriteHeif(Px(PhotoLike(256, 192)));
    const HeifCodec& codec = HeifCodec::instance();
    // 256 x 192 at 3.4 bytes a pixel and the file twice: about 0.2 MB.
    DecodeOptions tight;
    tight.DecoderMemory = 100 << 10;
    EXPECT_THROW(codec.probe(file, tight), Error);
    EXPECT_THROW(codec.decode(file, tight), Error);
    DecodeOptions enough;
    enough.DecoderMemory = 4 * kMiB;
    EXPECT_EQ(codec.probe(file, enough).Width, 256);
    // Without a budget, as with one it fits: the same picture.
    EXPECT_EQ(codec.decode(file, enough).Pixels, codec.decode(file).Pixels);
    // Grids are decoded a row of tiles at a time: the budget for whole pictures is not theirs.
    const Bytes grid = w::WriteHeif(Px(PhotoLike(256, 192)), {.TileWidth = 64, .TileHeight = 64});
    EXPECT_EQ(codec.decode(grid, tight).Width, 256);
}

// In a child process with a limited address space, as the slideshow loads and draws it: above
// the budget the picture is skipped with next to no memory taken; with room it is shown, its
// decoder taking no more than estimated.
TEST(HeifOnePiece, APictureAboveTheBudgetIsSkippedBeforeItsDecoderTakesTheMemory) {
    TempDir dir;
    struct Case {
        const char* name;
        int32_t width, height;
        bool av1;
        double bytesPerPixel; // the codec's estimate for 8-bit 4:2:0 (HEVC through libde265)
    };
    const Case cases[] = {{"HEIC", 2048, 1536, false, 3.4}, {"AVIF", 1536, 1152, true, 8.5}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const std::string path = dir / (std::string("photo.") + (c.av1 ? "avif" : "heic"));
        const Bytes data =
            w::WriteHeif(Px(PhotoLike(c.width, c.height)), {.Av1 = c.av1, .Quality = 80});
        test_support::WriteFile(path, data);
        const int64_t estimate = static_cast<int64_t>(c.bytesPerPixel * c.width * c.height) +
                                 2 * static_cast<int64_t>(data.size());
        const int64_t refused = 8 * kMiB;
        ASSERT_GT(estimate, refused);

        const Outcome skipped = LoadInChild(path, 500, 375, refused);
        EXPECT_EQ(skipped.result, 1);
        const Outcome shown = LoadInChild(path, 500, 375, estimate);
        EXPECT_EQ(shown.result, 0);
        // A 4K screen's budget has room for it.
        EXPECT_EQ(LoadInChild(path, 500, 375, DecoderMemoryForSurface(3840, 2160)).result, 0);
        if (!kSanitized) {
            EXPECT_LT(skipped.peakGrowthKb, 4 << 10);
            EXPECT_LT(shown.peakGrowthKb, (estimate >> 10) + (2 << 10));
        }
    }
}

} // namespace
} // namespace lumadeck
