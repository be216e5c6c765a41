// Pictures decoded at the size they are drawn at: the stretch that the decoders do while they
// decode is the canvas's own, and no file, however large it is or claims to be, takes more
// memory than the picture drawn.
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

// clang-format off
#include <cstddef>
#include <cstdio>
// clang-format on
#include <fcntl.h>
#include <fstream>
#include <gtest/gtest.h>
#include <string>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>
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

// --- Files of any size -------------------------------------------------------------------

constexpr bool kSanitized =
#if defined(__SANITIZE_ADDRESS__)
    true;
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
    true;
#else
    false;
#endif
#else
    false;
#endif

long StatusKb(const char* field) {
    std::ifstream status("/proc/self/status");
    std::string line;
    const std::string key = std::string(field) + ":";
    while (std::getline(status, line))
        if (line.rfind(key, 0) == 0) return std::atol(line.c_str() + key.size());
    return -1;
}

struct Outcome {
    int result = -1; // 0 shown, 1 skipped, else the child failed
    long peakGrowthKb = -1;
    uint32_t centre = 0;
};

// Loads path in a child process, its address space limited to what it has plus 2 GiB (room
// to map a large file; not under the address sanitizer, which reserves terabytes), and draws
// it stretched into a box of boxWidth x boxHeight as the slideshow does. Reports whether the
// picture was shown or skipped, and how far the peak resident set grew.
Outcome LoadInChild(const std::string& path, int32_t boxWidth, int32_t boxHeight) {
    int fds[2];
    if (pipe(fds) != 0) return {};
    const pid_t pid = fork();
    if (pid == 0) {
        close(fds[0]);
        if (!kSanitized) {
            const rlim_t limit = static_cast<rlim_t>(StatusKb("VmSize") + (2048 << 10)) << 10;
            const rlimit rl{limit, limit};
            setrlimit(RLIMIT_AS, &rl);
        }
        Outcome o;
        const long before = StatusKb("VmHWM");
        try {
            TWebImage image;
            image.Picture.LoadFromFile(path);
            TBitmap box(boxWidth, boxHeight);
            box.Canvas().StretchDraw(Rect(0, 0, boxWidth, boxHeight), *image.Picture.Graphic());
            o.centre = box.Canvas().PixelAt(boxWidth / 2, boxHeight / 2);
            o.result = 0;
        } catch (const std::exception&) {
            o.result = 1; // a picture that fails is skipped
        }
        o.peakGrowthKb = StatusKb("VmHWM") - before;
        ssize_t ignored = write(fds[1], &o, sizeof o);
        (void)ignored;
        _exit(0);
    }
    close(fds[1]);
    Outcome o;
    const ssize_t n = read(fds[0], &o, sizeof o);
    close(fds[0]);
    int status = 0;
    waitpid(pid, &status, 0);
    if (n != static_cast<ssize_t>(sizeof o)) return {};
    return o;
}

// A file of size bytes that begins with head; the rest is a hole.
std::string WriteSparse(const TempDir& dir, const std::string& name, const Bytes& head,
                        off_t size) {
    const std::string path = dir.Write(name, head);
    EXPECT_EQ(truncate(path.c_str(), size), 0);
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
    const Bytes progressive = EncodeJpeg(Quadrants(64, 48), {.Progressive = true});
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
    constexpr off_t kHuge = off_t{3} << 29; // 1.5 GiB

    struct Case {
        const char* name;
        std::string path;
        int result; // 0 shown, 1 skipped
    } cases[] = {
        {"JPEG claiming 65535 x 16000", dir.Write("claim.jpg", WithJpegSize(jpeg, 65535, 16000)),
         1},
        {"progressive JPEG claiming 16384 x 16384",
         dir.Write("claim-progressive.jpg", WithJpegSize(progressive, 16384, 16384)), 1},
        {"GIF screen of 16384 x 16384", dir.Write("screen.gif", gifScreen), 0},
        {"GIF frame of 16384 x 16384 without data", dir.Write("frame.gif", gifFrame), 1},
        {"RLE bitmap of 16384 x 16384", dir.Write("rle.bmp", rleBomb), 0},
        {"bitmap of 16384 x 16384 without data", dir.Write("header.bmp", bmpHeader), 1},
        {"sparse JPEG of 1.5 GiB",
         WriteSparse(dir, "sparse.jpg", WithJpegSize(jpeg, 16384, 16384), kHuge), 1},
        {"sparse file of 1.5 GiB named .gif", WriteSparse(dir, "sparse.gif", {}, kHuge), 1},
        {"sparse GIF of 1.5 GiB", WriteSparse(dir, "sparse2.gif", gifFrame, kHuge), 1},
        {"sparse bitmap of 768 MiB",
         WriteSparse(dir, "sparse.bmp", bmpHeader, (off_t{3} << 28) + 4096), 0},
        {"sparse 8-bit bitmap of 256 MiB",
         WriteSparse(dir, "sparse8.bmp", bmp8Header, (off_t{1} << 28) + 4096), 0},
        // Found by the fuzzer: 1 KB whose overlay or grid declares a canvas that libheif
        // would allocate (0.6 and 2.3 GB) before its data fails.
        {"HEIF overlay claiming 112 megapixels",
         LUMADECK_TEST_DATA_DIR "/overlay-claiming-112-megapixels.heic", 1},
        {"HEIF grid claiming 810 megapixels",
         LUMADECK_TEST_DATA_DIR "/grid-claiming-810-megapixels.heic", 1},
    };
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
