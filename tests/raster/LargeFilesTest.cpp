// No file, however large it is or claims to be, takes more memory than the picture drawn: each
// is loaded in a child process of its own and drawn into a box, and the child's peak memory may
// grow by a few rows, the box and the decoded part only.
#include "ChildLoad.h"
#include "PictureFixtures.h"

#include <gtest/gtest.h>
#include <string>
#include <vector>

namespace lumadeck {
namespace {

using namespace fixtures;

// A file of size bytes that begins with head; the rest is a hole.
std::string WriteSparse(const TempDir& dir, const std::string& name, const Bytes& head,
                        uint64_t size) {
    const std::string path = dir.Write(name, head);
    ExtendSparse(path, size);
    return path;
}

Bytes WithJpegSize(Bytes jpeg, uint16_t width, uint16_t height) {
    const size_t at = JpegFrameHeaderOffset(jpeg);
    jpeg[at] = static_cast<uint8_t>(height >> 8);
    jpeg[at + 1] = static_cast<uint8_t>(height);
    jpeg[at + 2] = static_cast<uint8_t>(width >> 8);
    jpeg[at + 3] = static_cast<uint8_t>(width);
    return jpeg;
}

TEST(BoundedMemory, HugeOrHugeClaimingFilesAreShownSmallOrSkipped) {
    TempDir dir;
    const Bytes jpeg = EncodeJpeg(Quadrants(64, 48));
    // A logical screen of 16384 x 16384 with one 1 x 1 frame.
    const Bytes gifScreen = EncodeGif(16384, 16384, {0xFF0000, 0x0000FF}, {{0, 0, 1, 1, {1}}});
    // A frame of 16384 x 16384 whose data ends at once.
    Bytes gifFrame =
        EncodeGif(16, 16, {0xFF0000, 0x0000FF}, {{0, 0, 16, 16, std::vector<uint8_t>(256, 1)}});
    gifFrame[6] = 0x00, gifFrame[7] = 0x40, gifFrame[8] = 0x00, gifFrame[9] = 0x40;
    const size_t desc = 13 + 6 + 1; // screen, two colours, the image separator
    gifFrame[desc + 4] = 0x00, gifFrame[desc + 5] = 0x40, gifFrame[desc + 6] = 0x00,
                    gifFrame[desc + 7] = 0x40;
    gifFrame.resize(desc + 9 + 4);
    // RLE8, 16384 x 16384, end of picture at once: every pixel takes colour 0.
    const Bytes rleBomb = MakeBmp({.Width = 16384,
                                   .Height = 16384,
                                   .BitCount = 8,
                                   .Compression = 1,
                                   .Palette = {0x00FF00},
                                   .Pixels = {0, 1}});
    // 24 bits, 16384 x 16384, no pixel data.
    const Bytes bmpHeader = MakeBmp({.Width = 16384, .Height = 16384, .Pixels = {}});
    const Bytes bmp8Header = MakeBmp(
        {.Width = 16384, .Height = 16384, .BitCount = 8, .Palette = {0x0000FF}, .Pixels = {}});
    constexpr uint64_t kHuge = uint64_t{3} << 29; // 1.5 GiB

    struct Case {
        const char* name;
        std::string path;
        int result; // 0 shown, 1 skipped
    };
    std::vector<Case> cases = {
        {"JPEG claiming 65535 x 16000", dir.Write("claim.jpg", WithJpegSize(jpeg, 65535, 16000)),
         1},
        {"GIF screen of 16384 x 16384", dir.Write("screen.gif", gifScreen), 0},
        {"GIF frame of 16384 x 16384 without data", dir.Write("frame.gif", gifFrame), 1},
        {"RLE bitmap of 16384 x 16384", dir.Write("rle.bmp", rleBomb), 0},
        {"bitmap of 16384 x 16384 without data", dir.Write("header.bmp", bmpHeader), 1},
        {"sparse JPEG of 1.5 GiB",
         WriteSparse(dir, "sparse.jpg", WithJpegSize(jpeg, 16384, 16384), kHuge), 1},
        {"sparse file of 1.5 GiB named .gif", WriteSparse(dir, "sparse.gif", {}, kHuge), 1},
        {"sparse GIF of 1.5 GiB", WriteSparse(dir, "sparse2.gif", gifFrame, kHuge), 1},
        {"sparse bitmap of 768 MiB",
         WriteSparse(dir, "sparse.bmp", bmpHeader, (uint64_t{3} << 28) + 4096), 0},
        {"sparse 8-bit bitmap of 256 MiB",
         WriteSparse(dir, "sparse8.bmp", bmp8Header, (uint64_t{1} << 28) + 4096), 0},
    };
    if (test_support::kJpegVariants) {
        const Bytes progressive = EncodeJpeg(Quadrants(64, 48), {.Progressive = true});
        cases.push_back(
            {"progressive JPEG claiming 16384 x 16384",
             dir.Write("claim-progressive.jpg", WithJpegSize(progressive, 16384, 16384)), 1});
    }
#ifndef _WIN32
    // Found by the fuzzer: 1 KB whose overlay or grid declares a canvas that libheif would
    // allocate (0.6 and 2.3 GB) before its data fails.
    cases.push_back({"HEIF overlay claiming 112 megapixels",
                     LUMADECK_TEST_DATA_DIR "/overlay-claiming-112-megapixels.heic", 1});
    cases.push_back({"HEIF grid claiming 810 megapixels",
                     LUMADECK_TEST_DATA_DIR "/grid-claiming-810-megapixels.heic", 1});
#endif
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const Outcome o = LoadInChild(c.path, 500, 500);
        EXPECT_EQ(o.result, c.result);
        // The box itself is 1 MB; the decode may add a few rows and its output.
        if (!kSanitized) {
            EXPECT_LT(o.peakGrowthKb, 32 << 10);
        }
    }
}

} // namespace
} // namespace lumadeck
