// The compact coefficient store of progressive JPEGs decoded at a reduced size: the same
// pixels as libjpeg's own store at every scale, in a fraction of its memory.
#include "raster/codecs/posix/JpegCompactCoefficients.h"

#include "PictureWriters.h"

#include <csetjmp>
#include <gtest/gtest.h>
#include <memory>
#include <random>
#include <string>
#include <vector>

namespace lumadeck {
namespace {

using namespace test_support;

struct Failure {
    jpeg_error_mgr pub;
    jmp_buf jump;
};

[[noreturn]] void OnError(j_common_ptr cinfo) {
    longjmp(reinterpret_cast<Failure*>(cinfo->err)->jump, 1);
}

[[noreturn]] void OnStoreError(j_common_ptr cinfo, const char*) {
    OnError(cinfo);
}

struct Decoded {
    bool Ok = false;
    int Width = 0;
    int Height = 0;
    std::vector<uint8_t> Pixels;
    size_t StoreBytes = 0;
};

struct Client : JpegClientData {};

// The picture at scale/8 through libjpeg, with its own coefficient store or the compact one.
// No C++ object with a destructor lives inside the part a libjpeg error jumps out of.
Decoded Decode(const Bytes& file, int scale, bool compact, int64_t limit = int64_t{1} << 30) {
    Decoded out;
    jpeg_decompress_struct cinfo{};
    Failure err{};
    Client client;
    cinfo.err = jpeg_std_error(&err.pub);
    err.pub.error_exit = OnError;
    std::unique_ptr<JpegCompactCoefficients> store;
    std::vector<uint8_t> row;
    if (setjmp(err.jump) != 0) {
        store.reset();
        jpeg_destroy_decompress(&cinfo);
        return out;
    }
    jpeg_create_decompress(&cinfo);
    cinfo.client_data = static_cast<JpegClientData*>(&client);
    jpeg_mem_src(&cinfo, file.data(), static_cast<unsigned long>(file.size()));
    jpeg_read_header(&cinfo, TRUE);
    cinfo.scale_num = static_cast<unsigned>(scale);
    cinfo.scale_denom = 8;
    cinfo.dct_method = JDCT_ISLOW;
    cinfo.out_color_space = JCS_EXT_BGRA;
    cinfo.do_block_smoothing = FALSE;
    if (compact) store = std::make_unique<JpegCompactCoefficients>(&cinfo, limit, &OnStoreError);
    jpeg_start_decompress(&cinfo);
    out.Width = static_cast<int>(cinfo.output_width);
    out.Height = static_cast<int>(cinfo.output_height);
    out.Pixels.resize(static_cast<size_t>(out.Width) * out.Height * 4);
    while (cinfo.output_scanline < cinfo.output_height) {
        JSAMPROW at =
            out.Pixels.data() + static_cast<size_t>(cinfo.output_scanline) * out.Width * 4;
        jpeg_read_scanlines(&cinfo, &at, 1);
    }
    out.StoreBytes = store ? store->Bytes() : 0;
    jpeg_finish_decompress(&cinfo);
    store.reset();
    jpeg_destroy_decompress(&cinfo);
    out.Ok = true;
    return out;
}

// Noise over gradients, so the blocks have many non-zero coefficients at every frequency.
Bytes Photo(int w, int h, const JpegOptions& options) {
    std::mt19937 random(5);
    return EncodeJpeg(
        w, h,
        [&](int32_t y, uint32_t* row) {
            for (int x = 0; x < w; ++x) {
                const uint32_t n = random() % 64;
                row[x] = ((x * 3 + n) & 0xFF) << 16 | ((y * 2 + n) & 0xFF) << 8 | ((x ^ y) & 0xFF);
            }
        },
        options);
}

TEST(JpegCompactCoefficients, EveryScaleGivesLibjpegsOwnPixels) {
    using Space = JpegOptions::Space;
    const struct {
        const char* Name;
        JpegOptions Options;
    } files[] = {
        {"4:2:0", {.Quality = 97, .Progressive = true, .Subsample420 = true}},
        {"4:4:4", {.Quality = 80, .Progressive = true}},
        {"grey", {.ColorSpace = Space::Grey, .Progressive = true}},
        {"many scans", {.Progressive = true, .Subsample420 = true, .ManyScans = 40}},
    };
    for (const auto& f : files) {
        // Sides that are no multiple of a block or of an MCU.
        const Bytes file = Photo(203, 157, f.Options);
        for (int scale = 1; scale <= 8; ++scale) {
            SCOPED_TRACE(testing::Message() << f.Name << ", " << scale << "/8");
            const Decoded own = Decode(file, scale, false);
            const Decoded compact = Decode(file, scale, true);
            ASSERT_TRUE(own.Ok);
            ASSERT_TRUE(compact.Ok);
            EXPECT_EQ(compact.Width, own.Width);
            EXPECT_EQ(compact.Height, own.Height);
            EXPECT_TRUE(compact.Pixels == own.Pixels);
        }
    }
}

TEST(JpegCompactCoefficients, KeepsAFractionOfTheCoefficientsAndHonoursItsLimit) {
    const Bytes file = Photo(1600, 1216, {.Progressive = true, .Subsample420 = true});
    // libjpeg's own store: 64 coefficients of 2 bytes per block, 1.5 blocks per 64 pixels.
    const size_t full = size_t{1600} * 1216 / 64 * 3 / 2 * 128;
    // Per 4:2:0 unit of 4 + 2 blocks: at 1/8 the DC values and 5 rows of 8 chroma coefficients
    // (2 x 2 output reads from them), at 2/8 those and whole chroma blocks, at 3/8 3 x 3 and
    // 6 x 6 (a third); and the window of full blocks libjpeg works on, a few rows of blocks.
    const struct {
        int Scale;
        size_t Tenths;
    } bounds[] = {{1, 4}, {2, 9}, {3, 5}};
    for (const auto& b : bounds) {
        SCOPED_TRACE(b.Scale);
        const Decoded d = Decode(file, b.Scale, true);
        ASSERT_TRUE(d.Ok);
        EXPECT_GT(d.StoreBytes, 0u);
        EXPECT_LT(d.StoreBytes, full * b.Tenths / 10);
    }
    EXPECT_FALSE(Decode(file, 3, true, 100000).Ok); // over the limit: refused before allocating
}

TEST(JpegCompactCoefficients, PositionsReadAreTheLowFrequenciesOfEachReducedTransform) {
    EXPECT_EQ(JpegCompactCoefficients::PositionsRead(1), std::vector<uint8_t>{0});
    EXPECT_EQ(JpegCompactCoefficients::PositionsRead(3),
              (std::vector<uint8_t>{0, 1, 2, 8, 9, 10, 16, 17, 18}));
    EXPECT_EQ(JpegCompactCoefficients::PositionsRead(2).size(), 25u);
    EXPECT_EQ(JpegCompactCoefficients::PositionsRead(4).size(), 49u);
    EXPECT_TRUE(JpegCompactCoefficients::PositionsRead(8).empty());
    EXPECT_TRUE(JpegCompactCoefficients::PositionsRead(16).empty());
}

} // namespace
} // namespace lumadeck
