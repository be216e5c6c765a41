// Speed of the fades' blend against pixman, in one run on the same areas. The fades blend a
// 32-bit picture over the screen's own pixels: the fade-in with the picture's key-colour
// weights, the fade-out and the dimming without weights (fully opaque).
//   (a)  the row loop alone: BlendPixelRow over 32-bit rows with a weight row
//   (a') pixman OVER of an x8r8g8b8 source with an a8 mask pre-scaled by the level onto
//        x8r8g8b8
//   (b)  a whole fade-in step: BlendOnto of a picture with its weights onto a surface
//   (b') pixman's analogue: (a') onto the destination in place
//   (c)  a whole fade-out or dimming step: BlendOnto without weights
//   (c') pixman OVER of the x8r8g8b8 source with a solid mask of the level
// and (a) for every kernel this CPU runs. The weights are fully opaque, as inside a picture's
// box. At level 255 pixman's OVER of an opaque source under a full mask is a plain copy, while
// the exact blend still reads and weighs the background, so both are bound by memory there.
// Usage: bench_blend [seconds per measurement, default 0.4] [--cold]. Figures are the best of
// many calls in CPU time of the measuring thread. By default every function runs in bursts of
// consecutive calls, as the steps of a fade follow each other over the same picture and area;
// --cold puts the background back and switches to the next function before every call, so
// each call starts with its data pushed out of the cache by the others.
#include "platform/Surface.h"
#include "raster/BlendRows.h"
#include "slideshow/Blend.h"

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <functional>
#include <pixman.h>
#include <random>
#include <string>
#include <vector>

using namespace lumadeck;
using Clock = std::chrono::steady_clock;

namespace {

double g_seconds = 0.4;
bool g_cold = false;

// The CPU time of this thread: what a call costs, without the time other programs on a busy
// machine take the processor away from it.
double Now() {
    timespec ts;
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &ts);
    return static_cast<double>(ts.tv_sec) + static_cast<double>(ts.tv_nsec) * 1e-9;
}

// Best time of one call in seconds for each function. The functions take turns, so a load
// that comes and goes hits all of them alike, and the best of many calls is the figure least
// disturbed by it. reset runs untimed before every burst (every call when cold) and puts the
// same background back; the cost of a call does not depend on the pixel values.
std::vector<double> Measure(const std::vector<std::function<void()>>& fns,
                            const std::function<void()>& reset) {
    const int burst = g_cold ? 1 : 8;
    std::vector<double> best(fns.size(), 1e30);
    for (const auto& fn : fns)
        fn(); // lazily sized buffers
    const auto end = Clock::now() + std::chrono::duration<double>(g_seconds * fns.size());
    for (int round = 0; round < 5 || (Clock::now() < end && round < 400); ++round) {
        for (size_t i = 0; i < fns.size(); ++i) {
            reset();
            for (int call = 0; call < burst; ++call) {
                const double t0 = Now();
                fns[i]();
                best[i] = std::min(best[i], Now() - t0);
            }
        }
    }
    return best;
}

struct Size {
    int32_t W, H;
};

} // namespace

int main(int argc, char** argv) {
    for (int i = 1; i < argc; ++i) {
        if (std::strcmp(argv[i], "--cold") == 0)
            g_cold = true;
        else
            g_seconds = std::max(0.05, std::atof(argv[i]));
    }
    std::printf("fade blend kernel: %s, %s calls\n", blend::Name(blend::Best()),
                g_cold ? "cold" : "consecutive");
    std::printf("%-11s %5s  %8s %8s %5s  %8s %8s %5s  %8s %8s %5s\n", "size", "level", "a MP/s",
                "a' MP/s", "a/a'", "b MP/s", "b' MP/s", "b/b'", "c MP/s", "c' MP/s", "c/c'");

    std::mt19937 rng(1);
    const Size sizes[] = {{1024, 768}, {1920, 1080}, {3840, 2160}};
    std::string perKernel;
    for (const Size sz : sizes) {
        const int32_t w = sz.W, h = sz.H;
        const size_t n = static_cast<size_t>(w) * h;
        const double mp = static_cast<double>(n) / 1e6;

        // Our side: a random picture and background, opaque weights, a surface.
        TBitmap picture(w, h);
        for (int32_t y = 0; y < h; ++y)
            for (int32_t x = 0; x < w; ++x)
                picture.ScanLine(y)[x] = rng() & 0xFFFFFF;
        std::vector<uint32_t> background(n);
        for (auto& p : background)
            p = rng() & 0xFFFFFF;
        Surface surface(w, h);
        TBitmap backgroundBitmap(w, h);
        for (int32_t y = 0; y < h; ++y)
            std::memcpy(backgroundBitmap.ScanLine(y), background.data() + size_t(y) * w,
                        size_t(w) * 4);
        const std::vector<uint8_t> weights(n, 255);
        std::vector<uint32_t> screen(n);

        // pixman's side: the same picture and background as x8r8g8b8.
        std::vector<uint32_t> src(n), dst(n);
        for (int32_t y = 0; y < h; ++y)
            std::memcpy(src.data() + static_cast<size_t>(y) * w, picture.ScanLine(y),
                        static_cast<size_t>(w) * 4);
        const int maskStride = (w + 3) & ~3;
        std::vector<uint8_t> mask(static_cast<size_t>(maskStride) * h);
        pixman_image_t* srcImage =
            pixman_image_create_bits(PIXMAN_x8r8g8b8, w, h, src.data(), w * 4);
        pixman_image_t* dstImage =
            pixman_image_create_bits(PIXMAN_x8r8g8b8, w, h, dst.data(), w * 4);
        pixman_image_t* maskImage = pixman_image_create_bits(
            PIXMAN_a8, w, h, reinterpret_cast<uint32_t*>(mask.data()), maskStride);

        for (int32_t level : {128, 255}) {
            // The mask pre-scaled by the level, outside the timing.
            for (int32_t y = 0; y < h; ++y)
                for (int32_t x = 0; x < w; ++x)
                    mask[static_cast<size_t>(y) * maskStride + x] =
                        static_cast<uint8_t>(weights[static_cast<size_t>(y) * w + x] * level / 255);
            const pixman_color_t levelColor = {0, 0, 0, static_cast<uint16_t>(level * 257)};
            pixman_image_t* solid = pixman_image_create_solid_fill(&levelColor);
            auto rows = [&](blend::PixelRowFunction fn) {
                for (int32_t y = 0; y < h; ++y)
                    fn(screen.data() + static_cast<size_t>(y) * w, picture.ScanLine(y),
                       weights.data() + static_cast<size_t>(y) * w, static_cast<size_t>(w), level);
            };
            const std::vector<double> t = Measure(
                {
                    [&] { // (a)
                        for (int32_t y = 0; y < h; ++y)
                            blend::BlendPixelRow(screen.data() + static_cast<size_t>(y) * w,
                                                 picture.ScanLine(y),
                                                 weights.data() + static_cast<size_t>(y) * w,
                                                 static_cast<size_t>(w), level);
                    },
                    [&] { // (a') and (b')
                        pixman_image_composite32(PIXMAN_OP_OVER, srcImage, maskImage, dstImage, 0,
                                                 0, 0, 0, 0, 0, w, h);
                    },
                    [&] { // (b)
                        BlendOnto(surface, 0, 0, picture, 0, 0, w, h, weights.data(), level);
                    },
                    [&] { // (c)
                        BlendOnto(surface, 0, 0, picture, 0, 0, w, h, nullptr, level);
                    },
                    [&] { // (c')
                        pixman_image_composite32(PIXMAN_OP_OVER, srcImage, solid, dstImage, 0, 0, 0,
                                                 0, 0, 0, w, h);
                    },
                },
                [&] {
                    std::memcpy(dst.data(), background.data(), n * 4);
                    std::memcpy(screen.data(), background.data(), n * 4);
                    surface.CopyRect(Rect(0, 0, w, h), backgroundBitmap.Canvas(), Rect(0, 0, w, h));
                });
            const double a = t[0], a2 = t[1], b = t[2], c = t[3], c2 = t[4];
            std::printf("%4d x %-4d %5d  %8.0f %8.0f %5.2f  %8.0f %8.0f %5.2f  %8.0f %8.0f %5.2f\n",
                        w, h, level, mp / a, mp / a2, a2 / a, mp / b, mp / a2, a2 / b, mp / c,
                        mp / c2, c2 / c);

            // (a) with every kernel, at the full-HD size.
            if (w == 1920) {
                std::vector<std::function<void()>> kernels;
                const std::vector<blend::Kernel> supported = blend::SupportedKernels();
                for (blend::Kernel k : supported)
                    kernels.push_back([&, k] { rows(blend::PixelFunction(k)); });
                const std::vector<double> tk =
                    Measure(kernels, [&] { std::memcpy(screen.data(), background.data(), n * 4); });
                char line[160];
                std::snprintf(line, sizeof line, "  (a) at 1920 x 1080, level %d:", level);
                perKernel += line;
                for (size_t i = 0; i < supported.size(); ++i) {
                    std::snprintf(line, sizeof line, " %s %.0f MP/s", blend::Name(supported[i]),
                                  mp / tk[i]);
                    perKernel += line;
                }
                perKernel += "\n";
            }
            pixman_image_unref(solid);
        }
        pixman_image_unref(srcImage);
        pixman_image_unref(dstImage);
        pixman_image_unref(maskImage);
    }
    std::printf("every fade kernel this CPU runs:\n%s", perKernel.c_str());
    return 0;
}
