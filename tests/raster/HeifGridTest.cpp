// HEIF grid pictures, as phones write their photos: the layout read from the file's boxes, the
// transforms of libheif's numbering, and the codec's decode a row of tiles at a time, which
// must give exactly the picture libheif gives when it decodes the grid whole.
#include "raster/codecs/HeifGrid.h"

#include "FormatWriters.h"
#include "PictureFixtures.h"
#include "raster/codecs/HeifCodec.h"
#include "raster/codecs/Orientation.h"
#include "util/Errors.h"

#include <algorithm>
#include <cstdlib>
#include <fstream>
#include <gtest/gtest.h>
#include <iterator>
#include <limits>
#include <string>
#include <vector>

namespace lumadeck {
namespace {

using namespace fixtures;
namespace w = writers;

// The largest difference of any channel, alpha included, between two pictures of one size.
int WorstChannel(const PixelImage& a, const PixelImage& b) {
    int worst = 0;
    for (size_t i = 0; i < a.Pixels.size(); ++i)
        for (int shift = 0; shift < 32; shift += 8)
            worst = std::max(worst, std::abs(int(a.Pixels[i] >> shift & 0xFF) -
                                             int(b.Pixels[i] >> shift & 0xFF)));
    return worst;
}

uint32_t PrimaryId(const Bytes& file) {
    // Written by the writer: the grid is the item after its tiles, and the primary one.
    for (uint32_t id = 1; id < 1000; ++id)
        if (auto grid = ReadHeifGrid(file, id)) return id;
    return 0;
}

} // namespace

TEST(HeifGrid, TransformsInLibheifsNumberingGiveTheExifOrientation) {
    struct Case {
        std::vector<HeifTransform> transforms;
        int orientation;
    } cases[] = {
        {{}, 1},
        {{{'m', 1}}, 2},
        {{{'r', 2}}, 3},
        {{{'m', 0}}, 4},
        {{{'r', 3}, {'m', 1}}, 5},
        {{{'r', 3}}, 6},
        {{{'r', 3}, {'m', 0}}, 7},
        {{{'r', 1}}, 8},
        {{{'r', 1}, {'r', 1}}, 3},
        {{{'m', 1}, {'m', 1}}, 1},
        {{{'m', 0}, {'m', 1}}, 3},
        {{{'r', 0}}, 1},
        {{{'m', 1}, {'r', 1}}, 5},
    };
    for (const Case& c : cases)
        EXPECT_EQ(OrientationOfTransforms(c.transforms), c.orientation)
            << c.transforms.size() << " transforms";
}

TEST(HeifGrid, EveryOrientationDecodesAsLibheifDecodesTheWholeGrid) {
    // 3 x 2 tiles of 64 x 64 for a picture of 150 x 100: the last column and row of tiles
    // reach past the picture.
    const PixelImage upright = Quadrants(150, 100);
    for (const OrientationCase& o : kOrientations) {
        SCOPED_TRACE("orientation " + std::to_string(o.tag));
        const PixelImage stored = StoredFor(upright, o);
        const Bytes file =
            w::WriteHeif(Px(stored), {.Orientation = o.tag, .TileWidth = 64, .TileHeight = 64});
        const uint32_t id = PrimaryId(file);
        const auto grid = ReadHeifGrid(file, id);
        ASSERT_TRUE(grid.has_value());
        EXPECT_EQ(grid->Orientation, o.tag);
        EXPECT_EQ(int(grid->Width), stored.Width);
        EXPECT_EQ(int(grid->Height), stored.Height);
        EXPECT_EQ(grid->Columns, OrientationTransposes(o.tag) ? 2 : 3);
        EXPECT_EQ(grid->Rows, OrientationTransposes(o.tag) ? 3 : 2);
        EXPECT_EQ(grid->Tiles.size(), size_t(grid->Rows) * grid->Columns);

        const ImageInfo info = HeifCodec::instance().probe(file);
        EXPECT_EQ(info.Width, 150);
        EXPECT_EQ(info.Height, 100);
        const PixelImage reference = LibheifRgb(file);
        const PixelImage full = HeifCodec::instance().decode(file);
        ASSERT_EQ(full.Width, reference.Width);
        ASSERT_EQ(full.Height, reference.Height);
        EXPECT_EQ(WorstChannel(full, reference), 0);
        EXPECT_TRUE(std::all_of(full.Pixels.begin(), full.Pixels.end(),
                                [](uint32_t p) { return (p >> 24) == 0xFF; }));
        EXPECT_EQ(full.Row(25)[37] & 0xFFC0C0C0u, kRed & 0xFFC0C0C0u);
        EXPECT_EQ(full.Row(25)[112] & 0xFFC0C0C0u, kGreen & 0xFFC0C0C0u);
        EXPECT_EQ(full.Row(75)[37] & 0xFFC0C0C0u, kBlue & 0xFFC0C0C0u);
        EXPECT_EQ(full.Row(75)[112] & 0xFFC0C0C0u, kYellow & 0xFFC0C0C0u);
        // Drawn smaller, turned the same way.
        const PixelImage small =
            HeifCodec::instance().decode(file, {.MinWidth = 30, .MinHeight = 20});
        ASSERT_EQ(small.Width, 30);
        ASSERT_EQ(small.Height, 20);
        EXPECT_EQ(small.Row(5)[7] & 0xFFC0C0C0u, kRed & 0xFFC0C0C0u);
        EXPECT_EQ(small.Row(15)[22] & 0xFFC0C0C0u, kYellow & 0xFFC0C0C0u);
    }
}

TEST(HeifGrid, ATileRowAtATimeReportsProgressAndStops) {
    const Bytes file = w::WriteHeif(Px(PhotoLike(128, 192)), {.TileWidth = 64, .TileHeight = 64});
    std::vector<int> percents;
    DecodeOptions options;
    options.Progress = [&](DecodeStage stage, int percent, const ImageInfo&) {
        if (stage == DecodeStage::Running) percents.push_back(percent);
    };
    const PixelImage image = HeifCodec::instance().decode(file, options);
    EXPECT_EQ(WorstChannel(image, LibheifRgb(file)), 0);
    EXPECT_GT(percents.size(), 10u);
    EXPECT_TRUE(std::is_sorted(percents.begin(), percents.end()));
    struct Stop {};
    int polls = 0;
    options.Progress = {};
    options.Poll = [&] {
        if (++polls == 3) throw Stop{};
    };
    EXPECT_THROW(HeifCodec::instance().decode(file, options), Stop);
}

TEST(HeifGrid, DamagedOrUnusualGridBoxesAreDecodedWholeOrFail) {
    const Bytes good = w::WriteHeif(Px(Quadrants(150, 100)), {.TileWidth = 64, .TileHeight = 64});
    const uint32_t id = PrimaryId(good);
    ASSERT_NE(id, 0u);
    // The box's bytes from offset on (after its type) replaced; the last box of that type.
    auto patched = [&](const char* box, size_t offset, std::vector<uint8_t> bytes) {
        Bytes b = good;
        const auto at = std::find_end(b.begin(), b.end(), box, box + 4);
        EXPECT_NE(at, b.end()) << box;
        std::copy(bytes.begin(), bytes.end(), at + 4 + std::ptrdiff_t(offset));
        return b;
    };
    // The last bytes of the box replaced.
    auto patchedAtEnd = [&](const char* box, std::vector<uint8_t> bytes) {
        Bytes b = good;
        const auto at = std::find_end(b.begin(), b.end(), box, box + 4);
        const size_t size =
            size_t(at[-4]) << 24 | size_t(at[-3]) << 16 | size_t(at[-2]) << 8 | at[-1];
        std::copy(bytes.begin(), bytes.end(), at - 4 + std::ptrdiff_t(size - bytes.size()));
        return b;
    };
    struct Case {
        const char* name;
        Bytes file;
        bool grid;    // still read as a grid
        bool decodes; // libheif decodes it too
    } cases[] = {
        {"as written", good, true, true},
        // dimg's tile count (after version, flags, the box header and the grid's ID).
        {"one tile fewer", patched("dimg", 2, {0, 5}), false, false},
        {"grid version 1 (libheif reads it as 0)", patched("mdat", 0, {1}), false, true},
        // The grid's own entry comes last: its one association, the size.
        {"ipma pointing past the properties", patchedAtEnd("ipma", {0x7F}), false, false},
        {"infe of another type", patched("grid", 0, {'g', 'r', 'i', 'x'}), false, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(ReadHeifGrid(c.file, id).has_value(), c.grid);
        try {
            const PixelImage image = HeifCodec::instance().decode(c.file);
            EXPECT_TRUE(c.decodes);
            EXPECT_EQ(WorstChannel(image, LibheifRgb(c.file)), 0);
        } catch (const Error&) {
            EXPECT_FALSE(c.decodes);
        }
    }
    // Every prefix of the meta box: never a read past it.
    for (size_t length = 0; length < 600 && length < good.size(); ++length) {
        const Bytes cut(good.begin(), good.begin() + std::ptrdiff_t(length));
        const auto grid = ReadHeifGrid(cut, id);
        if (grid) {
            EXPECT_EQ(grid->Tiles.size(), 6u);
        }
    }
}

// libheif allocates a grid's picture at the size the grid's data declares, whatever the size
// of the picture says: a file of 1 KB whose grid claims 65535 x 65535 took 4.6 GB before it
// failed. Such a file is refused before libheif decodes anything.
TEST(HeifGrid, AGridClaimingMoreThanThePictureIsRefusedBeforeItIsDecoded) {
    // libheif writes a picture whose sides are not multiples of 64 as a grid of one tile, with
    // the grid's data in the idat box: version, flags, rows - 1, columns - 1, width, height.
    const PixelImage q = Quadrants(17, 23);
    for (bool alpha : {false, true}) {
        SCOPED_TRACE(alpha ? "with alpha" : "opaque");
        const Bytes good = w::WriteHeif(Px(q), {.Alpha = alpha});
        EXPECT_EQ(LargestDeclaredCanvas(good), 17 * 23);
        EXPECT_EQ(HeifCodec::instance().decode(good).Width, 17);
        Bytes huge = good;
        const auto idat = std::search(huge.begin(), huge.end(), "idat", "idat" + 4);
        ASSERT_NE(idat, huge.end());
        std::fill(idat + 8, idat + 12, uint8_t{0xFF}); // the first grid: 65535 x 65535
        EXPECT_EQ(LargestDeclaredCanvas(huge), int64_t{65535} * 65535);
        EXPECT_THROW(HeifCodec::instance().probe(huge), Error);
        EXPECT_THROW(HeifCodec::instance().decode(huge), Error);
    }
    // The grids this codec takes apart itself are within their picture's size.
    const Bytes tiled = w::WriteHeif(Px(Quadrants(150, 100)), {.TileWidth = 64, .TileHeight = 64});
    EXPECT_EQ(LargestDeclaredCanvas(tiled), 150 * 100);
}

// Found by the fuzzer: a grid or overlay whose sides of 32 bits claim more pixels than int64_t
// holds; their product must not wrap round to a small canvas.
TEST(HeifGrid, CanvasesOfTwoHuge32BitSidesAreTheLargestCanvas) {
    auto u16 = [](Bytes& b, uint32_t v) { b.insert(b.end(), {uint8_t(v >> 8), uint8_t(v)}); };
    auto u32 = [&](Bytes& b, uint32_t v) { u16(b, v >> 16), u16(b, v & 0xFFFF); };
    auto box = [&](const char* type, const Bytes& body) {
        Bytes b;
        u32(b, uint32_t(8 + body.size()));
        b.insert(b.end(), type, type + 4);
        b.insert(b.end(), body.begin(), body.end());
        return b;
    };
    // A meta box of one item, whose data (version 0, flags 1: sides of 32 bits) follows it.
    auto file = [&](const char* type, const Bytes& data) {
        Bytes infe = {2, 0, 0, 0, 0, 1, 0, 0}; // version 2, item 1, protection 0
        infe.insert(infe.end(), type, type + 4);
        infe.push_back(0); // no name
        Bytes iinf = {0, 0, 0, 0, 0, 1};
        const Bytes infeBox = box("infe", infe);
        iinf.insert(iinf.end(), infeBox.begin(), infeBox.end());
        const size_t metaSize = 8 + 4 + (8 + iinf.size()) + (8 + 22);
        Bytes iloc = {0, 0, 0, 0, 0x44, 0, 0, 1, 0, 1, 0, 0, 0, 1}; // item 1, one extent
        u32(iloc, uint32_t(metaSize));
        u32(iloc, uint32_t(data.size()));
        Bytes meta = {0, 0, 0, 0};
        for (const Bytes& b : {box("iinf", iinf), box("iloc", iloc)})
            meta.insert(meta.end(), b.begin(), b.end());
        Bytes f = box("meta", meta);
        EXPECT_EQ(f.size(), metaSize);
        f.insert(f.end(), data.begin(), data.end());
        return f;
    };
    const uint32_t side = 0xFFFFFFFF;
    Bytes grid = {0, 1, 0, 0}, overlay = {0, 1, 0, 0, 0, 0, 0, 0, 0, 0};
    for (Bytes* data : {&grid, &overlay})
        u32(*data, side), u32(*data, side);
    EXPECT_EQ(LargestDeclaredCanvas(file("grid", grid)), std::numeric_limits<int64_t>::max());
    EXPECT_EQ(LargestDeclaredCanvas(file("iovl", overlay)), std::numeric_limits<int64_t>::max());
    Bytes small = {0, 1, 0, 0}; // for comparison
    u32(small, 300), u32(small, 200);
    EXPECT_EQ(LargestDeclaredCanvas(file("grid", small)), 300 * 200);
}

// Found by the fuzzer: 1.4 KB whose primary picture is an overlay ("iovl") of a canvas of
// 112 megapixels, which libheif allocated (643 MB) and filled for seconds before it failed.
TEST(HeifGrid, AnOverlayClaimingAHugeCanvasIsRefusedBeforeItIsDecoded) {
    std::ifstream in(LUMADECK_TEST_DATA_DIR "/overlay-claiming-112-megapixels.heic",
                     std::ios::binary);
    const Bytes file((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    ASSERT_EQ(file.size(), 1403u);
    EXPECT_GT(LargestDeclaredCanvas(file), kWholePictureDecodePixels);
    EXPECT_THROW(HeifCodec::instance().probe(file), Error);
    EXPECT_THROW(HeifCodec::instance().decode(file), Error);
}

// Found by the fuzzer: 1 KB whose primary picture is a grid that claims 26725 x 30307, which
// libheif allocated (2.3 GB) before its tile's data failed. The grid's location box is of
// version 1 with a non-zero size of extent indexes, which libheif (1.15) does not read in that
// version; read with them, the grid's data was not found and its canvas went unchecked.
TEST(HeifGrid, AGridFoundAsLibheifReadsItsLocationIsRefusedBeforeItIsDecoded) {
    std::ifstream in(LUMADECK_TEST_DATA_DIR "/grid-claiming-810-megapixels.heic", std::ios::binary);
    const Bytes file((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    ASSERT_EQ(file.size(), 1091u);
    EXPECT_EQ(LargestDeclaredCanvas(file), int64_t{26725} * 30307);
    for (const bool probe : {true, false}) {
        try {
            if (probe)
                HeifCodec::instance().probe(file);
            else
                HeifCodec::instance().decode(file);
            ADD_FAILURE() << "decoded";
        } catch (const Error& e) {
            // Refused for its size, not failed in libheif's decode.
            EXPECT_NE(std::string(e.what()).find("zu groß"), std::string::npos) << e.what();
        }
    }
}

} // namespace lumadeck
