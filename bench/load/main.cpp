// From file name to a 499 x 375 stretched picture, for a 6000 x 4000 photo-like JPEG
// (quality 90, 4:2:0) made here:
//   full    read, decode at full size, nearest-neighbour stretch (the plain way)
//   scaled  TWebImage: load, then StretchDraw, which decodes at the smallest DCT scale
//           covering 499 x 375 (1/8: 750 x 500) and stretches that
//   vips    vips_thumbnail to 500 x 375 on one thread (reference only)
// Prints the median time of each, the ratio scaled / vips, and each path's peak memory
// (the growth of the maximum resident set of a fresh process running it once).
//
// Then the files that claim or hold huge pictures (a 35-byte GIF with a 16384 x 16384 screen,
// a 60-byte RLE bitmap of 16384 x 16384, JPEG headers claiming huge pictures, sparse files of
// up to 1.5 GiB, a 20000 x 3000 panorama): each loaded by TWebImage and drawn into a 500 x 500
// box in a fresh process, with whether it was shown or skipped and the peak memory it took,
// against the memory goal (the whole saver within 96 MiB at 1920 x 1080).
//
// Then the same photo as PNG, WebP (quality 90), HEIC (quality 90; one coded picture, and a
// grid of 512 x 512 tiles as phones write), AVIF (quality 80) and JPEG XL (distance 1), each
// loaded through TWebImage and drawn into 499 x 375 (the codec decodes straight to that size)
// against vips_thumbnail of the same file, in the same run.
// The goal for each: at most 1.0 x libvips (it decodes through the same libraries). For the
// HEIF photos then the peak against libheif's own whole decode, and whether a 1920 x 1080 and
// a 3840 x 2160 screen's decoder budget takes them.
//
// With --saver-only: the whole saver (the real program under Xvfb) in stack and album mode,
// its peak resident set at 1920 x 1080 and 3840 x 2160 with small JPEGs (what the show itself
// takes) and at 1920 x 1080 with the 24 MP HEIF photos, against the memory goal.
//
// Usage: bench_load [runs] [--jpeg-only | --formats-only | --saver-only]   (default 15 runs for
// JPEG, half as many for the other formats; their files are written once into
// /tmp/lumadeck-bench-load-formats/ and reused by later runs, since encoding 24 MP takes a while),
// or bench_load --saver <folder> <WxH>: the whole saver's peak with the pictures of a folder.
#include "E2eSupport.h"
#include "FormatWriters.h"
#include "PictureWriters.h"
#include "TempDir.h"
#include "platform/Bitmap.h"
#include "raster/DecoderMemory.h"
#include "raster/WebImage.h"
#include "raster/codecs/JpegCodec.h"
#include "raster/codecs/posix/JpegCompactCoefficients.h"

#include <algorithm>
#include <chrono>
#include <cmath>
#include <csignal>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <map>
#include <random>
#include <string>
#include <sys/stat.h>
#include <sys/wait.h>
#include <thread>
#include <time.h>
#include <unistd.h>
#include <vector>
#include <vips/vips.h>
// clang-format off
#include <cstdio>
#include <jpeglib.h>
#include <libheif/heif.h>
// clang-format on

using namespace lumadeck;

namespace {

constexpr int kWidth = 6000, kHeight = 4000;
constexpr int kDestWidth = 499, kDestHeight = 375;

// A landscape-like picture: soft gradients, waves of light, some fine texture and grain, so
// the file has about the entropy of a real photo (several megabytes at quality 90). Rows of
// 0xAARRGGBB pixels, opaque.
std::vector<uint32_t> PhotoPixels() {
    std::vector<uint32_t> pixels(size_t(kWidth) * kHeight);
    std::mt19937 random(7);
    std::normal_distribution<double> grain(0.0, 5.0);
    std::vector<double> xs(kWidth);
    for (int x = 0; x < kWidth; ++x)
        xs[x] = double(x) / kWidth;
    for (int y = 0; y < kHeight; ++y) {
        const double fy = double(y) / kHeight;
        uint32_t* row = pixels.data() + size_t(y) * kWidth;
        for (int x = 0; x < kWidth; ++x) {
            const double fx = xs[x];
            const double wave = std::sin(fx * 31.0 + std::sin(fy * 9.0) * 4.0) * 0.5 + 0.5;
            const double leaves = std::sin(fx * 900.0 + fy * 300.0) * std::sin(fy * 1100.0);
            const double sky = fy < 0.4 ? 1.0 - fy : 0.3;
            const double g = grain(random);
            auto c = [](double v) { return uint32_t(std::clamp(v, 0.0, 255.0)); };
            row[x] = 0xFF000000u | c(50 + 110 * sky + 50 * wave + 18 * leaves + g) << 16 |
                     c(70 + 80 * wave + 40 * fx + 25 * leaves + g) << 8 |
                     c(40 + 160 * sky * (1 - 0.4 * wave) + 10 * leaves + g);
        }
    }
    return pixels;
}

void WritePhotoJpeg(const std::vector<uint32_t>& pixels, const std::string& path,
                    bool progressive = false) {
    test_support::WriteJpeg(path, kWidth, kHeight,
                            [&](int32_t y, uint32_t* row) {
                                std::copy_n(pixels.data() + size_t(y) * kWidth, kWidth, row);
                            },
                            {.Quality = 90, .Progressive = progressive, .Subsample420 = true});
}

std::vector<uint8_t> ReadAll(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), {}};
}

uint32_t g_sink = 0; // keeps results alive

void RunFull(const std::string& path) {
    const std::vector<uint8_t> data = ReadAll(path);
    const PixelImage image = JpegCodec::instance().decode(data);
    TBitmap dest(kDestWidth, kDestHeight);
    dest.Canvas().DrawImage(Rect(0, 0, kDestWidth, kDestHeight), image);
    g_sink += dest.Canvas().PixelAt(kDestWidth / 2, kDestHeight / 2);
}

void RunScaled(const std::string& path) {
    TWebImage loader;
    loader.Picture.LoadFromFile(path);
    TBitmap dest(kDestWidth, kDestHeight);
    dest.Canvas().StretchDraw(Rect(0, 0, kDestWidth, kDestHeight), *loader.Picture.Graphic());
    g_sink += dest.Canvas().PixelAt(kDestWidth / 2, kDestHeight / 2);
}

void RunVips(const std::string& path) {
    VipsImage* thumb = nullptr;
    if (vips_thumbnail(path.c_str(), &thumb, 500, "height", 375, "size", VIPS_SIZE_FORCE,
                       nullptr) != 0) {
        std::fprintf(stderr, "vips_thumbnail: %s\n", vips_error_buffer());
        std::exit(1);
    }
    size_t size = 0;
    void* pixels = vips_image_write_to_memory(thumb, &size); // runs the pipeline
    if (!pixels) std::exit(1);
    g_sink += static_cast<const uint8_t*>(pixels)[size / 2];
    g_free(pixels);
    g_object_unref(thumb);
}

void InitVips(const char* argv0) {
    if (VIPS_INIT(argv0) != 0) std::exit(1);
    vips_concurrency_set(1);
    vips_cache_set_max(0); // every run does the whole work
}

using Path = void (*)(const std::string&);

double CpuMs() {
    timespec t{};
    clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &t); // all threads (vips runs its pipeline in one)
    return t.tv_sec * 1e3 + t.tv_nsec / 1e6;
}

struct Timing {
    double wallMs; // median
    double cpuMs;  // median
};

// Wall time and CPU time of each run; the CPU time stays honest on a busy machine.
Timing Measure(Path run, const std::string& file, int runs) {
    run(file); // warm-up
    std::vector<double> wall, cpu;
    for (int i = 0; i < runs; ++i) {
        const auto t0 = std::chrono::steady_clock::now();
        const double c0 = CpuMs();
        run(file);
        cpu.push_back(CpuMs() - c0);
        wall.push_back(
            std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - t0)
                .count());
    }
    std::sort(wall.begin(), wall.end());
    std::sort(cpu.begin(), cpu.end());
    return {wall[wall.size() / 2], cpu[cpu.size() / 2]};
}

// The peak resident set of this process image (VmHWM; unlike ru_maxrss it starts afresh at
// exec, so a child does not inherit its parent's peak).
long PeakRssKb() {
    std::ifstream status("/proc/self/status");
    std::string line;
    while (std::getline(status, line))
        if (line.rfind("VmHWM:", 0) == 0) return std::atol(line.c_str() + 6);
    return -1;
}

// The way the slideshow draws a picture file: loaded, then stretched into a 500 x 500 box (or
// the box of its shape that Size 500 gives; with screen, the box that fills a 1920 x 1080
// screen). Returns false when the picture is skipped.
bool RunBox(const std::string& path, bool screen = false) {
    try {
        TWebImage loader;
        loader.Picture.LoadFromFile(path);
        const int32_t w = loader.Width(), h = loader.Height();
        int32_t bw = w >= h ? 500 : std::max(1, 500 * w / h);
        int32_t bh = w >= h ? std::max(1, 500 * h / w) : 500;
        if (screen) {
            bw = std::min<int32_t>(1920, static_cast<int32_t>(int64_t{1080} * w / h));
            bh = std::min<int32_t>(1080, static_cast<int32_t>(int64_t{1920} * h / w));
        }
        TBitmap box(bw, bh);
        box.Canvas().StretchDraw(Rect(0, 0, bw, bh), *loader.Picture.Graphic());
        g_sink += box.Canvas().PixelAt(bw / 2, bh / 2);
        return true;
    } catch (const std::exception&) {
        return false;
    }
}

// libjpeg alone, decoding at 3/8 (the scale a 24-megapixel photo is drawn at on a 1920 x 1080
// screen) with its own coefficient store: the reference for the memory of a progressive file.
// With compact, the coefficients go into the store the JPEG codec uses for such pictures.
void DecodeAtThreeEighths(const std::string& path, bool compact) {
    const std::vector<uint8_t> data = ReadAll(path);
    jpeg_decompress_struct cinfo{};
    jpeg_error_mgr err{};
    JpegClientData client;
    cinfo.err = jpeg_std_error(&err);
    jpeg_create_decompress(&cinfo);
    cinfo.client_data = &client;
    std::unique_ptr<JpegCompactCoefficients> store;
    jpeg_mem_src(&cinfo, data.data(), static_cast<unsigned long>(data.size()));
    jpeg_read_header(&cinfo, TRUE);
    cinfo.scale_num = 3;
    cinfo.scale_denom = 8;
    cinfo.out_color_space = JCS_EXT_BGRA;
    cinfo.do_block_smoothing = FALSE;
    if (compact)
        store = std::make_unique<JpegCompactCoefficients>(
            &cinfo, int64_t{1} << 30, [](j_common_ptr, const char*) { std::exit(1); });
    jpeg_start_decompress(&cinfo);
    std::vector<uint8_t> row(static_cast<size_t>(cinfo.output_width) * 4);
    JSAMPROW at = row.data();
    while (cinfo.output_scanline < cinfo.output_height)
        jpeg_read_scanlines(&cinfo, &at, 1);
    g_sink += row[row.size() / 2];
    jpeg_finish_decompress(&cinfo);
    store.reset();
    jpeg_destroy_decompress(&cinfo);
}

void RunLibjpegAtThreeEighths(const std::string& path) {
    DecodeAtThreeEighths(path, false);
}

void RunCompactAtThreeEighths(const std::string& path) {
    DecodeAtThreeEighths(path, true);
}

// libheif alone decoding the primary picture whole to planar RGB (the way HEIF pictures coded in
// one piece went before libde265 decoded HEVC ones directly), the rows not used further.
void RunLibheifWhole(const std::string& path) {
    const std::vector<uint8_t> data = ReadAll(path);
    heif_context* context = heif_context_alloc();
    heif_image_handle* handle = nullptr;
    heif_image* image = nullptr;
    if (heif_context_read_from_memory_without_copy(context, data.data(), data.size(), nullptr)
                .code == heif_error_Ok &&
        heif_context_get_primary_image_handle(context, &handle).code == heif_error_Ok &&
        heif_decode_image(handle, &image, heif_colorspace_RGB, heif_chroma_444, nullptr).code ==
            heif_error_Ok) {
        int stride = 0;
        g_sink += heif_image_get_plane_readonly(image, heif_channel_R, &stride)[0];
    }
    heif_image_release(image);
    heif_image_handle_release(handle);
    heif_context_free(context);
}

// Child mode: run one path once and print how far the peak resident set grew (and, for the
// box mode, 1 when the picture was shown).
int PeakChild(const std::string& mode, const std::string& file, const char* argv0) {
    if (mode == "vips") InitVips(argv0);
    const long before = PeakRssKb();
    int shown = 1;
    if (mode == "full") RunFull(file);
    if (mode == "scaled") RunScaled(file);
    if (mode == "vips") RunVips(file);
    if (mode == "box") shown = RunBox(file) ? 1 : 0;
    if (mode == "screen") shown = RunBox(file, true) ? 1 : 0;
    if (mode == "libjpeg-3/8") RunLibjpegAtThreeEighths(file);
    if (mode == "compact-3/8") RunCompactAtThreeEighths(file);
    if (mode == "libheif") RunLibheifWhole(file);
    std::printf("%ld %d\n", PeakRssKb() - before, shown);
    return 0;
}

// Runs this program in peak mode for one path and reads its answer (in KiB); shown tells
// whether the picture was shown.
long PeakOf(const char* self, const std::string& mode, const std::string& file,
            int* shown = nullptr) {
    int fds[2];
    if (pipe(fds) != 0) return -1;
    const pid_t pid = fork();
    if (pid == 0) {
        dup2(fds[1], STDOUT_FILENO);
        close(fds[0]);
        close(fds[1]);
        execl(self, self, "--peak", mode.c_str(), file.c_str(), static_cast<char*>(nullptr));
        _exit(127);
    }
    close(fds[1]);
    char buffer[64] = {};
    const ssize_t n = read(fds[0], buffer, sizeof buffer - 1);
    close(fds[0]);
    int status = 0;
    waitpid(pid, &status, 0);
    if (n <= 0) return -1;
    char* rest = nullptr;
    const long kb = std::strtol(buffer, &rest, 10);
    if (shown) *shown = static_cast<int>(std::strtol(rest, nullptr, 10));
    return kb;
}

void WriteBytes(const std::string& path, const std::vector<uint8_t>& bytes, off_t size = 0) {
    std::ofstream(path, std::ios::binary)
        .write(reinterpret_cast<const char*>(bytes.data()),
               static_cast<std::streamsize>(bytes.size()));
    if (size > 0 && truncate(path.c_str(), size) != 0) std::exit(1);
}

void Put16(std::vector<uint8_t>& b, size_t at, uint32_t v) {
    b[at] = uint8_t(v), b[at + 1] = uint8_t(v >> 8);
}
void Put32(std::vector<uint8_t>& b, size_t at, uint32_t v) {
    Put16(b, at, v), Put16(b, at + 2, v >> 16);
}

// A Windows bitmap header (file and info header, palette of one colour when bpp is 8).
std::vector<uint8_t> BmpHeader(int32_t w, int32_t h, int bpp, uint32_t compression,
                               const std::vector<uint8_t>& pixels) {
    const uint32_t palette = bpp == 8 ? 4 : 0;
    std::vector<uint8_t> b(54 + palette);
    b[0] = 'B', b[1] = 'M';
    Put32(b, 10, 54 + palette);
    Put32(b, 14, 40);
    Put32(b, 18, static_cast<uint32_t>(w));
    Put32(b, 22, static_cast<uint32_t>(h));
    Put16(b, 26, 1);
    Put16(b, 28, static_cast<uint32_t>(bpp));
    Put32(b, 30, compression);
    Put32(b, 34, static_cast<uint32_t>(pixels.size()));
    if (palette) Put32(b, 46, 1), b[54 + 1] = 0xFF; // one green entry
    b.insert(b.end(), pixels.begin(), pixels.end());
    return b;
}

// A small baseline (or progressive) JPEG whose frame header then claims w x h.
std::vector<uint8_t> JpegClaiming(const std::string& dir, uint16_t w, uint16_t h,
                                  bool progressive) {
    const std::string path = dir + "/small.jpg";
    test_support::WriteJpeg(path, 64, 48, 0x808080u, {.Progressive = progressive});
    std::vector<uint8_t> bytes = ReadAll(path);
    std::remove(path.c_str());
    for (size_t i = 2; i + 8 < bytes.size(); ++i) {
        if (bytes[i] == 0xFF && (bytes[i + 1] == 0xC0 || bytes[i + 1] == 0xC2)) {
            bytes[i + 5] = uint8_t(h >> 8), bytes[i + 6] = uint8_t(h);
            bytes[i + 7] = uint8_t(w >> 8), bytes[i + 8] = uint8_t(w);
            break;
        }
    }
    return bytes;
}

// 20000 x 3000, left half red, right half blue.
void WritePanorama(const std::string& path) {
    test_support::WriteJpeg(path, 20000, 3000,
                            [](int32_t, uint32_t* row) {
                                for (int x = 0; x < 20000; ++x)
                                    row[x] = x < 10000 ? 0xFF0000u : 0x0000FFu;
                            },
                            {.Quality = 80});
}

// The files that claim or hold huge pictures, each drawn into its box in a fresh process.
void BombCases(const std::string& dir) {
    struct Case {
        const char* name;
        std::string file;
    };
    std::vector<Case> cases;
    auto add = [&](const char* name, const std::string& file, const std::vector<uint8_t>& bytes,
                   off_t size = 0) {
        WriteBytes(dir + "/" + file, bytes, size);
        cases.push_back({name, dir + "/" + file});
    };
    // 35 bytes: a 16384 x 16384 screen, two colours, one 1 x 1 frame.
    const std::vector<uint8_t> gif = {
        'G',  'I',  'F', '8', '9', 'a', 0x00, 0x40, 0x00, 0x40, 0x80, 0, 0, 0xFF, 0,    0, 0,   0,
        0xFF, 0x2C, 0,   0,   0,   0,   1,    0,    1,    0,    0,    2, 2, 0x4C, 0x01, 0, 0x3B};
    add("GIF 35 B, screen 16384 x 16384", "screen.gif", gif);
    add("BMP 60 B, RLE8 16384 x 16384", "rle.bmp", BmpHeader(16384, 16384, 8, 1, {0, 1}));
    add("JPEG claiming 16384 x 16384", "claim.jpg", JpegClaiming(dir, 16384, 16384, false));
    add("progressive JPEG claiming 16384^2", "claim-p.jpg", JpegClaiming(dir, 16384, 16384, true));
    add("JPEG claiming 65535 x 16000", "claim-wide.jpg", JpegClaiming(dir, 65535, 16000, false));
    add("sparse x.jpg, 1.5 GiB of zeros", "zeros.jpg", {}, off_t{3} << 29);
    add("sparse JPEG, 1.5 GiB, header first", "sparse.jpg", JpegClaiming(dir, 16384, 16384, false),
        off_t{3} << 29);
    add("sparse BMP 16384^2 24 bit, 768 MiB", "sparse.bmp", BmpHeader(16384, 16384, 24, 0, {}),
        (off_t{3} << 28) + 4096);
    add("sparse x.gif, 1.5 GiB of zeros", "zeros.gif", {}, off_t{3} << 29);
    WritePanorama(dir + "/panorama.jpg");
    cases.push_back({"JPEG 20000 x 3000 panorama", dir + "/panorama.jpg"});

    std::printf("\nfiles claiming or holding huge pictures, drawn into a box of at most 500 x 500 "
                "by a fresh process:\n");
    std::printf("  %-38s %10s %8s %12s\n", "file", "size MB", "result", "peak MB");
    for (const Case& c : cases) {
        struct stat st {};
        stat(c.file.c_str(), &st);
        int shown = -1;
        const long kb = PeakOf("/proc/self/exe", "box", c.file, &shown);
        std::printf("  %-38s %10.1f %8s %12.1f\n", c.name, st.st_size / 1048576.0,
                    shown == 1   ? "shown"
                    : shown == 0 ? "skipped"
                                 : "FAILED",
                    kb / 1024.0);
        std::remove(c.file.c_str());
    }
    std::printf("  peak MB: growth of the peak resident set for the picture (goal: the whole "
                "saver <= 96 MiB at 1920 x 1080, <= 256 MiB at 3840 x 2160)\n");
}

// The same photo stored progressive, drawn to fill a 1920 x 1080 screen (1620 x 1080, decoded
// at 3/8) in a fresh process: the peak memory against libjpeg's own coefficient store at the
// same scale, and the time against the baseline file.
void ProgressiveOnScreen(const std::vector<uint32_t>& pixels, const std::string& file) {
    const std::string baseline = file + ".baseline.jpg";
    WritePhotoJpeg(pixels, file, true);
    WritePhotoJpeg(pixels, baseline);
    int shown = 0;
    const long peak = PeakOf("/proc/self/exe", "screen", file, &shown);
    const long own = PeakOf("/proc/self/exe", "libjpeg-3/8", file);
    const long peakBaseline = PeakOf("/proc/self/exe", "screen", baseline);
    auto draw = [](const std::string& path) { RunBox(path, true); };
    const Timing progressive = Measure(draw, file, 5);
    const Timing plain = Measure(draw, baseline, 5);
    const Timing reference = Measure(RunLibjpegAtThreeEighths, file, 5);
    const Timing compact = Measure(RunCompactAtThreeEighths, file, 5);
    const long compactPeak = PeakOf("/proc/self/exe", "compact-3/8", file);
    std::printf("\nthe photo stored progressive, drawn to fill 1920 x 1080 (decoded at 3/8), "
                "fresh process, median of 5:\n");
    std::printf("  %-44s %8s %10.1f MB  %8.1f ms CPU\n", "progressive (TWebImage)",
                shown == 1 ? "shown" : "SKIPPED", peak / 1024.0, progressive.cpuMs);
    std::printf("  %-44s %8s %10.1f MB  %8.1f ms CPU\n",
                "progressive, libjpeg's own store (reference)", "", own / 1024.0, reference.cpuMs);
    std::printf("  %-44s %8s %10.1f MB  %8.1f ms CPU\n",
                "progressive, libjpeg with the compact store", "", compactPeak / 1024.0,
                compact.cpuMs);
    std::printf("  %-44s %8s %10.1f MB  %8.1f ms CPU\n", "baseline (TWebImage)", "shown",
                peakBaseline / 1024.0, plain.cpuMs);
    std::printf("  progressive / libjpeg's own store: peak %.2f, CPU %.2f; CPU progressive / "
                "baseline: %.2f\n",
                double(peak) / double(own), progressive.cpuMs / reference.cpuMs,
                progressive.cpuMs / plain.cpuMs);
    std::remove(file.c_str());
    std::remove(baseline.c_str());
}

// One of the formats beyond JPEG: how its file is written.
struct Format {
    const char* name;
    const char* file;
    writers::Bytes (*write)(const writers::Pixels&);
};

const Format kFormats[] = {
    {"PNG", "photo.png", [](const writers::Pixels& p) { return writers::WritePng(p); }},
    {"WebP", "photo.webp",
     [](const writers::Pixels& p) { return writers::WriteWebp(p, {.Quality = 90}); }},
    {"HEIC", "photo.heic",
     [](const writers::Pixels& p) { return writers::WriteHeif(p, {.Quality = 90}); }},
    // As phones write them: a grid of 512 x 512 tiles.
    {"HEIC grid", "photo-grid.heic",
     [](const writers::Pixels& p) {
         return writers::WriteHeif(p, {.Quality = 90, .TileWidth = 512, .TileHeight = 512});
     }},
    {"AVIF", "photo.avif",
     [](const writers::Pixels& p) { return writers::WriteHeif(p, {.Av1 = true, .Quality = 80}); }},
    {"JPEG XL", "photo.jxl",
     [](const writers::Pixels& p) { return writers::WriteJxl(p, {.Distance = 1.0f}); }},
};

// The photo in every format, written once into a folder kept for later runs.
std::string FormatFile(const Format& f, const std::vector<uint32_t>& pixels) {
    const std::string dir = "/tmp/lumadeck-bench-load-formats";
    mkdir(dir.c_str(), 0755);
    const std::string path = dir + "/" + f.file;
    if (access(path.c_str(), R_OK) == 0) return path;
    const writers::Bytes data = f.write({kWidth, kHeight, pixels});
    const std::string partial = path + ".part";
    std::ofstream(partial, std::ios::binary)
        .write(reinterpret_cast<const char*>(data.data()), std::streamsize(data.size()));
    std::rename(partial.c_str(), path.c_str());
    return path;
}

// The peak resident set (VmHWM) of a running process, in KiB; -1 when it is gone.
long PeakRssKbOf(int pid) {
    std::ifstream status("/proc/" + std::to_string(pid) + "/status");
    std::string line;
    while (std::getline(status, line))
        if (line.rfind("VmHWM:", 0) == 0) return std::atol(line.c_str() + 6);
    return -1;
}

// The whole saver (the real program, /s, under an Xvfb of the given size) showing the pictures
// of folder for `seconds` with the given settings: its peak resident set in KiB.
long SaverPeakKb(const std::string& screen, const std::string& folder,
                 std::vector<e2e::HiveValue> settings, int seconds) {
    const test_support::TempDir home("lumadeck-bench-load-home");
    settings.push_back(e2e::Str("Folder", folder));
    settings.push_back(e2e::Num("Seconds", 1));
    settings.push_back(e2e::Num("FadeIn", 1));
    settings.push_back(e2e::Num("FadeOut", 1));
    e2e::WriteHive(home.Path(), settings);
    const std::string run = home / "run";
    std::filesystem::create_directories(run);
    std::filesystem::permissions(run, std::filesystem::perms::owner_all);
    e2e::XServer x({screen});
    std::map<std::string, std::string> env{{"XDG_RUNTIME_DIR", run}};
    if (const char* arenas = std::getenv("MALLOC_ARENA_MAX")) env["MALLOC_ARENA_MAX"] = arenas;
    e2e::Program program(x, home.Path(), {"/s"}, env);
    std::this_thread::sleep_for(std::chrono::seconds(seconds));
    const long kb = PeakRssKbOf(program.Pid());
    program.Signal(SIGTERM);
    program.WaitExit(std::chrono::seconds(10));
    return kb;
}

// The settings the whole saver is measured with.
struct SaverMode {
    const char* name;
    std::vector<e2e::HiveValue> settings;
};

std::vector<SaverMode> SaverModes() {
    return {
        {"stack, Size 500", {e2e::Str("Mode", "stack")}},
        {"stack, Size 0 (natural)", {e2e::Str("Mode", "stack"), e2e::Num("Size", 0)}},
        {"album 1 x 1", {e2e::Str("Mode", "album"), e2e::Num("Rows", 1), e2e::Num("Columns", 1)}},
        {"album 3 x 4", {e2e::Str("Mode", "album"), e2e::Num("Rows", 3), e2e::Num("Columns", 4)}},
    };
}

// The whole saver's peak in every mode with the pictures of folder, on one screen size.
void SaverPeaksOf(const std::string& folder, const std::string& screen, int seconds) {
    for (const SaverMode& m : SaverModes())
        std::printf("  %-26s %s %7.1f MiB\n", m.name, screen.c_str(),
                    SaverPeakKb(screen, folder, m.settings, seconds) / 1024.0);
}

// The whole saver's peak at 1920 x 1080 and 3840 x 2160 in stack and album mode, first with a
// folder of small JPEGs (what the show itself takes), then at 1920 x 1080 with the large
// HEIF/AVIF photos (one-piece HEIC, one-piece AVIF, HEIC grid).
void SaverPeaks(const std::string& dir, const std::vector<std::string>& heifFiles) {
    // Pictures smaller than the screen, and pictures that fill it (decoded smaller through DCT
    // scaling): what the show itself takes, without a large decode.
    struct Folder {
        const char* name;
        std::string path;
        int32_t width, height;
    };
    const std::vector<Folder> folders = {{"1280x853 JPEG", dir + "/small", 1280, 853},
                                         {"2560x1707 JPEG", dir + "/filling", 2560, 1707}};
    for (const Folder& f : folders) {
        std::filesystem::create_directories(f.path);
        for (int i = 0; i < 6; ++i)
            test_support::WriteJpeg(f.path + "/p" + std::to_string(i) + ".jpg", f.width, f.height,
                                    [i](int32_t x, int32_t y) {
                                        return uint32_t((x * 3 + i * 40) & 255) << 16 |
                                               uint32_t((y * 2) & 255) << 8 | uint32_t(i * 30);
                                    });
    }
    std::printf(
        "\nthe whole saver (/s under Xvfb, Seconds 1, fades on, 8 s), peak resident set:\n");
    std::printf("  %-26s %-16s %10s %10s\n", "mode", "folder", "1920x1080", "3840x2160");
    for (const Folder& f : folders) {
        for (const SaverMode& m : SaverModes()) {
            const long fullHd = SaverPeakKb("1920x1080", f.path, m.settings, 8);
            const long uhd = SaverPeakKb("3840x2160", f.path, m.settings, 8);
            std::printf("  %-26s %-16s %7.1f MiB %7.1f MiB\n", m.name, f.name, fullHd / 1024.0,
                        uhd / 1024.0);
        }
    }
    const std::string large = dir + "/large";
    std::filesystem::create_directories(large);
    for (const std::string& file : heifFiles)
        std::filesystem::copy_file(file,
                                   large + "/" + std::filesystem::path(file).filename().string());
    for (const SaverMode& m : SaverModes()) {
        const long fullHd = SaverPeakKb("1920x1080", large, m.settings, 12);
        std::printf("  %-26s %-16s %7.1f MiB\n", m.name, "24 MP HEIF", fullHd / 1024.0);
    }
    std::printf("  goal: <= 96 MiB at 1920 x 1080, <= 256 MiB at 3840 x 2160 (24 MP HEIF: "
                "one-piece HEIC, one-piece AVIF, HEIC grid of 512 x 512 tiles)\n");
}

// The 24-megapixel HEIF photos: the peak growth of the decode (to 499 x 375) against libheif's
// whole decode, what the codec estimates a picture in one piece needs, and whether the show
// takes each on a 1920 x 1080 and a 3840 x 2160 screen (the decoders' budget there).
void HeifMemory(const std::vector<uint32_t>& pixels) {
    const int64_t fullHd = DecoderMemoryForSurface(1920, 1080);
    const int64_t uhd = DecoderMemoryForSurface(3840, 2160);
    std::printf("\nthe 24 MP HEIF photos, peak growth of a fresh process decoding to %d x %d; "
                "shown on a screen whose decoder budget has room (1920 x 1080: %lld MiB, "
                "3840 x 2160: %lld MiB):\n",
                kDestWidth, kDestHeight, static_cast<long long>(fullHd >> 20),
                static_cast<long long>(uhd >> 20));
    std::printf("  %-10s %10s %14s %12s %10s %10s\n", "format", "ours", "libheif whole", "file MB",
                "1920x1080", "3840x2160");
    for (const Format& f : kFormats) {
        if (std::strncmp(f.name, "HEIC", 4) != 0 && std::strcmp(f.name, "AVIF") != 0) continue;
        const std::string path = FormatFile(f, pixels);
        const long ours = PeakOf("/proc/self/exe", "scaled", path);
        const long whole = PeakOf("/proc/self/exe", "libheif", path);
        auto shownWith = [&](int64_t budget) {
            try {
                TWebImage loader;
                loader.DecoderMemory = budget;
                loader.Picture.LoadFromFile(path);
                return "shown";
            } catch (const std::exception&) {
                return "skipped";
            }
        };
        std::printf("  %-10s %7.1f MB %11.1f MB %12.1f %10s %10s\n", f.name, ours / 1024.0,
                    whole / 1024.0, ReadAll(path).size() / 1e6, shownWith(fullHd), shownWith(uhd));
    }
}

} // namespace

int main(int argc, char** argv) {
    if (argc == 4 && std::strcmp(argv[1], "--peak") == 0)
        return PeakChild(argv[2], argv[3], argv[0]);
    if (argc == 4 && std::strcmp(argv[1], "--saver") == 0) {
        SaverPeaksOf(argv[2], argv[3], 12);
        return 0;
    }
    bool jpegOnly = false, formatsOnly = false, saverOnly = false;
    int runs = 15;
    for (int i = 1; i < argc; ++i) {
        if (std::strcmp(argv[i], "--jpeg-only") == 0)
            jpegOnly = true;
        else if (std::strcmp(argv[i], "--formats-only") == 0)
            formatsOnly = true;
        else if (std::strcmp(argv[i], "--saver-only") == 0)
            saverOnly = true;
        else
            runs = std::max(1, std::atoi(argv[i]));
    }

    const test_support::TempDir dir("lumadeck-bench-load");
    const std::vector<uint32_t> pixels = PhotoPixels();
    InitVips(argv[0]);
    if (saverOnly) {
        std::vector<std::string> heif;
        for (const Format& f : kFormats)
            if (std::strncmp(f.name, "HEIC", 4) == 0 || std::strcmp(f.name, "AVIF") == 0)
                heif.push_back(FormatFile(f, pixels));
        SaverPeaks(dir.Path(), heif);
        vips_shutdown();
        return 0;
    }
    if (!formatsOnly) {
        const std::string file = dir / "photo.jpg";
        WritePhotoJpeg(pixels, file);
        const long fileBytes = static_cast<long>(ReadAll(file).size());
        std::printf(
            "bench_load: %d x %d JPEG, quality 90, 4:2:0, %.1f MB, to %d x %d, median of %d runs\n",
            kWidth, kHeight, fileBytes / 1e6, kDestWidth, kDestHeight, runs);

        // Peaks first, from fresh processes.
        const long peakFull = PeakOf("/proc/self/exe", "full", file);
        const long peakScaled = PeakOf("/proc/self/exe", "scaled", file);
        const long peakVips = PeakOf("/proc/self/exe", "vips", file);

        const Timing full = Measure(RunFull, file, runs);
        const Timing scaled = Measure(RunScaled, file, runs);
        const Timing vips = Measure(RunVips, file, runs);

        std::printf("  %-28s %10s %10s %12s\n", "path", "wall ms", "CPU ms", "peak MB");
        auto line = [](const char* name, const Timing& t, long peakKb) {
            std::printf("  %-28s %10.1f %10.1f %12.1f\n", name, t.wallMs, t.cpuMs, peakKb / 1024.0);
        };
        line("full decode + stretch", full, peakFull);
        line("DCT-scaled (TWebImage)", scaled, peakScaled);
        line("vips_thumbnail (reference)", vips, peakVips);
        std::printf("  ratio scaled / vips: %.2f wall, %.2f CPU (goal <= 0.80)\n",
                    scaled.wallMs / vips.wallMs, scaled.cpuMs / vips.cpuMs);
        std::printf("  ratio scaled / full: %.2f wall, %.2f CPU\n", scaled.wallMs / full.wallMs,
                    scaled.cpuMs / full.cpuMs);
        std::printf("  peak memory: growth of the peak resident set of a fresh process running the "
                    "path once (file data included)\n");
        std::remove(file.c_str());
        ProgressiveOnScreen(pixels, dir / "progressive.jpg");
        BombCases(dir.Path());
    }

    if (!jpegOnly) {
        const int formatRuns = std::max(3, runs / 2);
        std::printf("\nThe same photo in the other formats, TWebImage to %d x %d against "
                    "vips_thumbnail, median of %d runs:\n",
                    kDestWidth, kDestHeight, formatRuns);
        std::printf("  %-10s %8s %12s %12s %12s %12s %12s %12s\n", "format", "MB", "ours ms",
                    "vips ms", "ours CPU", "vips CPU", "ours peak", "vips peak");
        for (const Format& f : kFormats) {
            const std::string path = FormatFile(f, pixels);
            const long ourPeak = PeakOf("/proc/self/exe", "scaled", path);
            const long vipsPeak = PeakOf("/proc/self/exe", "vips", path);
            const Timing ours = Measure(RunScaled, path, formatRuns);
            const Timing theirs = Measure(RunVips, path, formatRuns);
            std::printf("  %-10s %8.1f %12.1f %12.1f %12.1f %12.1f %10.1f MB %9.1f MB   "
                        "ratio %.2f wall, %.2f CPU (goal <= 1.0)\n",
                        f.name, ReadAll(path).size() / 1e6, ours.wallMs, theirs.wallMs, ours.cpuMs,
                        theirs.cpuMs, ourPeak / 1024.0, vipsPeak / 1024.0,
                        ours.wallMs / theirs.wallMs, ours.cpuMs / theirs.cpuMs);
        }
        HeifMemory(pixels);
    }
    vips_shutdown();
    return g_sink == 0xFFFFFFFF; // never; keeps g_sink used
}
