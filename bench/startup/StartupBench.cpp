// How long the saver takes from exec until something is on the screen, under Xvfb at 1280 x 800:
//   - to the first picture fully shown (fade-in off), with a folder of 10 JPEGs (1600 x 1200);
//   - to the searching banner, with a folder of 100,000 files (10 of them JPEGs), and from
//     there to the first picture, which is the scan of that folder.
// Each figure is the median (and the minimum) of several runs; the screen is polled with
// XGetImage, so the figures carry a few milliseconds of polling resolution.
//
// Usage: bench_startup [runs (default 7)]
#include "E2eSupport.h"

#include <algorithm>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>

using namespace e2e;

namespace {

constexpr uint32_t Background = 0x205080;
constexpr uint32_t BackgroundColor = 0x805020;
constexpr uint32_t PictureRgb = 0x30C060;

// Near with a wider margin: JPEG keeps a solid colour within a few steps.
bool Close(uint32_t a, uint32_t b) {
    for (int s : {0, 8, 16}) {
        int d = int((a >> s) & 0xFF) - int((b >> s) & 0xFF);
        if (d < -6 || d > 6) return false;
    }
    return true;
}

int CountClose(const Shot& s, uint32_t rgb) {
    int n = 0;
    for (uint32_t p : s.Px)
        n += Close(p, rgb);
    return n;
}

// The searching banner: light grey button face (with its text) around the centre.
bool BannerAt(const Shot& s, int cx, int cy) {
    int face = 0;
    for (int y = cy - 8; y <= cy + 8; ++y)
        for (int x = cx - 40; x <= cx + 40; ++x) {
            uint32_t p = s.At(x, y);
            int r = (p >> 16) & 0xFF, g = (p >> 8) & 0xFF, b = p & 0xFF;
            face += r == g && g == b && r >= 0xC0;
        }
    return face > 400;
}

struct Times {
    double Banner = -1, Picture = -1; // milliseconds from exec; -1: not seen
};

Times RunOnce(const XServer& x, const std::string& home, bool wantBanner) {
    MovePointer(x, 10, 10);
    // Clear what an earlier run left on the root window.
    XSetWindowBackground(x.Dpy(), x.Root(), 0);
    XClearWindow(x.Dpy(), x.Root());
    XSync(x.Dpy(), False);
    Times t;
    const auto start = Clock::now();
    Program p(x, home, {"/s"});
    const int cx = x.Width() / 2, cy = x.Height() / 2;
    WaitFor(
        [&] {
            Shot s = Screenshot(x.Dpy(), x.Root());
            double ms = std::chrono::duration<double, std::milli>(Clock::now() - start).count();
            bool background = Near(s.At(0, 0), Background);
            if (wantBanner && t.Banner < 0 && background && BannerAt(s, cx, cy)) t.Banner = ms;
            // The picture box is 500 x 375 at the default size; count most of it.
            if (background && CountClose(s, PictureRgb) > 150000) {
                t.Picture = ms;
                return true;
            }
            return false;
        },
        std::chrono::seconds(60));
    p.Signal(SIGTERM);
    p.WaitExit(std::chrono::seconds(5));
    return t;
}

void Report(const char* what, std::vector<double> v) {
    v.erase(std::remove(v.begin(), v.end(), -1.0), v.end());
    if (v.empty()) {
        std::printf("%-52s not seen\n", what);
        return;
    }
    std::sort(v.begin(), v.end());
    std::printf("%-52s median %7.1f ms   min %7.1f ms   (%zu runs)\n", what, v[v.size() / 2], v[0],
                v.size());
}

} // namespace

int main(int argc, char** argv) {
    int runs = argc > 1 ? std::max(1, std::atoi(argv[1])) : 7;
    XServer x({"1280x800"});
    TempDir dir;
    const std::string home = dir.Path();

    // 10 JPEGs.
    std::string ten = home + "/ten/";
    std::filesystem::create_directories(ten);
    for (int i = 0; i < 10; ++i)
        WriteJpeg(ten + "p" + std::to_string(i) + ".jpg", 1600, 1200, PictureRgb, {.Quality = 90});

    // 100,000 files in 100 folders; 10 of them JPEGs, the rest other files.
    std::string many = home + "/many/";
    for (int d = 0; d < 100; ++d) {
        std::string sub = many + "d" + std::to_string(d) + "/";
        std::filesystem::create_directories(sub);
        for (int f = 0; f < 1000; ++f) {
            if (d % 10 == 0 && f == 0) {
                WriteJpeg(sub + "p.jpg", 1600, 1200, PictureRgb, {.Quality = 90});
                continue;
            }
            std::ofstream(sub + "f" + std::to_string(f) + ".txt");
        }
    }

    auto hive = [&](const std::string& folder) {
        WriteHive(home, {Str("Folder", folder), Num("UseColor", 1), Num("Color", BackgroundColor),
                         Num("FadeIn", 0), Num("FadeOut", 0), Num("Seconds", 300),
                         Num("UseShadow", 0), Num("RandomOrder", 1)});
    };

    std::printf("lumadeck start-up under Xvfb 1280x800 (%s)\n", LUMADECK_EXECUTABLE);
    hive(ten);
    RunOnce(x, home, false); // warm the file cache and the fonts
    std::vector<double> first;
    for (int i = 0; i < runs; ++i)
        first.push_back(RunOnce(x, home, false).Picture);
    Report("exec -> first picture shown, 10 JPEGs, fade-in off", first);

    hive(many);
    RunOnce(x, home, true);
    std::vector<double> banner, scanned;
    for (int i = 0; i < runs; ++i) {
        Times t = RunOnce(x, home, true);
        banner.push_back(t.Banner);
        scanned.push_back(t.Picture);
    }
    Report("exec -> searching banner, 100,000 files", banner);
    Report("exec -> first picture shown, 100,000 files", scanned);
    return 0;
}
