// Speed of the fade blend against pixman, in one run on the same areas.
//   (a)  the blend loop alone, as DrawBlended runs it: 24-bit picture rows and weights over
//        32-bit screen rows, the result also stored in 24-bit work rows
//   (a') pixman OVER of an x8r8g8b8 source with an a8 mask pre-scaled by the level onto
//        x8r8g8b8
//   (b)  a whole DrawBlended: read the area from a surface, blend, write it back
//   (b') pixman's analogue: copy the background into the destination, then (a')
// The mask is fully opaque, as in the fade-outs and the dimming of the whole screen. At level
// 255 pixman's OVER of an opaque source under a full mask is a plain copy, while the exact
// blend still reads and weighs the background, so both are bound by memory there.
// Usage: bench_blend [seconds per measurement, default 0.4] [--cold]. Figures are the best of
// many calls in CPU time of the measuring thread. By default every function runs in bursts of
// consecutive calls, as the steps of a fade follow each other over the same picture and area;
// --cold puts the background back and switches to the next function before every call, so
// each call starts with its data pushed out of the cache by the others.
#include "AlphaBitmap.h"
#include "BlendRows.h"
#include "Surface.h"

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <functional>
#include <pixman.h>
#include <random>
#include <vector>

using namespace lumadeck;
using Clock = std::chrono::steady_clock;

namespace {

double g_seconds = 0.4;

// The CPU time of this thread: what a call costs, without the time other programs on a busy
// machine take the processor away from it.
double Now() {
    timespec ts;
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &ts);
    return static_cast<double>(ts.tv_sec) + static_cast<double>(ts.tv_nsec) * 1e-9;
}

bool g_cold = false;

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
    std::printf("blend kernel: %s, %s calls\n", blend::Name(blend::Best()),
                g_cold ? "cold" : "consecutive");
    std::printf("%-11s %5s  %9s %9s %6s   %9s %9s %6s\n", "size", "alpha", "a MP/s", "a' MP/s",
                "a/a'", "b MP/s", "b' MP/s", "b/b'");

    std::mt19937 rng(1);
    const Size sizes[] = {{1024, 768}, {1920, 1080}, {3840, 2160}};
    for (const Size sz : sizes) {
        const int32_t w = sz.W, h = sz.H;
        const size_t n = static_cast<size_t>(w) * h;
        const double mp = static_cast<double>(n) / 1e6;

        // Our side: an alpha bitmap with a random picture and an opaque mask, over a surface.
        TBitmap picture(w, h);
        for (int32_t y = 0; y < h; ++y)
            for (int32_t x = 0; x < w; ++x)
                picture.ScanLine(y)[x] = rng() & 0xFFFFFF;
        talphabitmap alpha(w, h);
        alpha.Bitmap().Assign(picture);
        Surface surface(w, h);
        for (int32_t y = 0; y < h; ++y)
            for (int32_t x = 0; x < w; ++x)
                surface.SetPixelAt(x, y, rng() & 0xFFFFFF);
        const int32_t stride = alpha.Stride();
        std::vector<uint8_t> work(static_cast<size_t>(stride) * h);
        ReadRows24(surface, 0, 0, w, h, work.data(), stride);
        std::vector<uint32_t> screen(n);
        surface.CopyOut(Rect(0, 0, w, h), screen.data(), w);
        TBitmap backgroundBitmap(w, h);
        backgroundBitmap.Canvas().CopyRect(Rect(0, 0, w, h), surface, Rect(0, 0, w, h));
        const std::vector<uint8_t> weights(n, 255);

        // pixman's side: the same picture and background as x8r8g8b8.
        std::vector<uint32_t> src(n), background(n), dst(n);
        surface.CopyOut(Rect(0, 0, w, h), background.data(), w);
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
            std::memcpy(dst.data(), background.data(), n * 4);

            const std::vector<double> t = Measure(
                {
                    [&] { // (a)
                        for (int32_t y = 0; y < h; ++y)
                            blend::BlendScreenRow(screen.data() + static_cast<size_t>(y) * w,
                                                  work.data() + static_cast<size_t>(y) * stride,
                                                  alpha.ScanLine(y),
                                                  weights.data() + static_cast<size_t>(y) * w,
                                                  static_cast<size_t>(w), level);
                    },
                    [&] { // (a')
                        pixman_image_composite32(PIXMAN_OP_OVER, srcImage, maskImage, dstImage, 0,
                                                 0, 0, 0, 0, 0, w, h);
                    },
                    [&] { alpha.DrawBlended(surface, 0, 0, level); }, // (b)
                    [&] {                                             // (b')
                        std::memcpy(dst.data(), background.data(), n * 4);
                        pixman_image_composite32(PIXMAN_OP_OVER, srcImage, maskImage, dstImage, 0,
                                                 0, 0, 0, 0, 0, w, h);
                    },
                },
                [&] {
                    std::memcpy(dst.data(), background.data(), n * 4);
                    std::memcpy(screen.data(), background.data(), n * 4);
                    surface.CopyRect(Rect(0, 0, w, h), backgroundBitmap.Canvas(), Rect(0, 0, w, h));
                });
            const double a = t[0], a2 = t[1], b = t[2], b2 = t[3];
            std::printf("%4d x %-4d %5d  %9.0f %9.0f %6.2f   %9.0f %9.0f %6.2f\n", w, h, level,
                        mp / a, mp / a2, a2 / a, mp / b, mp / b2, b2 / b);
        }

        // What the alpha bitmap holds at this size after a DrawBlended: three 24-bit stores
        // (picture, mask, work: (h + 1) rows each), three 32-bit platform bitmaps and the
        // weight cache of one byte per pixel.
        const double stores = static_cast<double>(alpha.StoreSize() + alpha.Mask().StoreSize() +
                                                  alpha.Work().StoreSize());
        const double bitmaps = 3.0 * static_cast<double>(n) * 4;
        const double cache = static_cast<double>(n);
        std::printf("%4d x %-4d memory of the alpha bitmap: %.1f MiB (stores %.1f, platform "
                    "bitmaps %.1f, weights %.1f)\n",
                    w, h, (stores + bitmaps + cache) / 1048576.0, stores / 1048576.0,
                    bitmaps / 1048576.0, cache / 1048576.0);

        pixman_image_unref(srcImage);
        pixman_image_unref(dstImage);
        pixman_image_unref(maskImage);
    }
    return 0;
}
