// How long the saver takes from exec until something is on the screen, under Xvfb.
//
// 1. Side by side with a plain image viewer (feh, full screen) at 1920 x 1080: from exec to
//    the first picture's pixel at the screen's centre, album 1 x 1, fade-in off; once with
//    24-megapixel JPEGs (6000 x 4000) and once with 1280 x 853 JPEGs. Prints the medians and
//    the ratio lumadeck / feh (goals: <= 0.6 with the large pictures, <= 1.0 with the small
//    ones).
// 2. At 1280 x 800, stack mode: exec to the first picture fully shown with a folder of 10
//    JPEGs (1600 x 1200); exec to the searching banner with a folder of 100,000 files (10 of
//    them JPEGs), and from there to the first picture, which is the scan of that folder.
//
// Each figure is the median (and the minimum) of several runs. The centre pixel is polled
// every millisecond or so; the full-screen figures of part 2 poll whole screenshots and carry
// a few milliseconds of polling resolution. Part 1 also gives the CPU time each program has
// used (all its threads, from the kernel's schedstat) when its picture is seen: on a busy
// machine that figure moves much less than the wall-clock one.
//
// Usage: bench_startup [runs (default 7)] [--compare-only]
#include "E2eSupport.h"

#include <X11/Xutil.h>
#include <algorithm>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <spawn.h>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>

extern char** environ;

using namespace e2e;

namespace {

constexpr uint32_t Background = 0x205080;
constexpr uint32_t BackgroundColor = 0x805020;
constexpr uint32_t PictureRgb = 0x30C060;

// A JPEG of a noisy texture around rgb (noise of +-noise per channel), so decoding costs what a
// photograph of that size costs more nearly than a flat colour would.
void WriteJpeg(const std::string& path, int w, int h, uint32_t rgb, int noise = 0) {
    uint32_t seed = 12345;
    lumadeck::test_support::WriteJpeg(
        path, w, h,
        [&](int32_t, uint32_t* row) {
            for (int x = 0; x < w; ++x) {
                uint32_t pixel = 0;
                for (int ch = 0; ch < 3; ++ch) {
                    int v = int((rgb >> (16 - 8 * ch)) & 0xFF);
                    if (noise > 0) {
                        seed = seed * 1664525u + 1013904223u;
                        v += int((seed >> 24) % unsigned(2 * noise + 1)) - noise;
                    }
                    pixel |= uint32_t(std::clamp(v, 0, 255)) << (16 - 8 * ch);
                }
                row[x] = pixel;
            }
        },
        {.Quality = 90});
}

// Near with a margin: JPEG keeps a colour within a few steps.
bool Close(uint32_t a, uint32_t b, int margin = 6) {
    for (int s : {0, 8, 16}) {
        int d = int((a >> s) & 0xFF) - int((b >> s) & 0xFF);
        if (d < -margin || d > margin) return false;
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

uint32_t PixelAt(Display* dpy, Window w, int x, int y) {
    XImage* img = XGetImage(dpy, w, x, y, 1, 1, AllPlanes, ZPixmap);
    if (!img) return 0;
    uint32_t p = static_cast<uint32_t>(XGetPixel(img, 0, 0)) & 0xFFFFFF;
    XDestroyImage(img);
    return p;
}

void ClearRoot(const XServer& x) {
    MovePointer(x, 10, 10);
    XSetWindowBackground(x.Dpy(), x.Root(), 0);
    XClearWindow(x.Dpy(), x.Root());
    XSync(x.Dpy(), False);
}

double Ms(Clock::time_point since) {
    return std::chrono::duration<double, std::milli>(Clock::now() - since).count();
}

// The CPU time all threads of a process have used so far, in milliseconds (-1 when it cannot
// be read).
double CpuMs(pid_t pid) {
    const std::string tasks = "/proc/" + std::to_string(pid) + "/task";
    std::error_code error;
    double ns = 0;
    bool any = false;
    for (const auto& task : std::filesystem::directory_iterator(tasks, error)) {
        std::ifstream in(task.path() / "schedstat");
        double running = 0;
        if (in >> running) ns += running, any = true;
    }
    return any ? ns / 1e6 : -1;
}

struct Run {
    double Wall = -1; // ms from exec to the picture at the centre; -1: not seen
    double Cpu = -1;  // ms of CPU the program had used by then
};

// Polls the centre pixel until it shows the picture; not seen after 60 s.
Run WaitForCentre(const XServer& x, pid_t pid, Clock::time_point start) {
    const int cx = x.Width() / 2, cy = x.Height() / 2;
    while (Ms(start) < 60000) {
        if (Close(PixelAt(x.Dpy(), x.Root(), cx, cy), PictureRgb, 16))
            return Run{Ms(start), CpuMs(pid)};
        std::this_thread::sleep_for(std::chrono::microseconds(500));
    }
    return {};
}

// Starts a program on the display with nothing from this process's environment but the
// search path; returns its process id (-1 when it cannot be started).
pid_t StartProgram(const XServer& x, const std::string& home, std::vector<std::string> args) {
    std::vector<std::string> env = {"DISPLAY=" + x.Name(), "HOME=" + home,
                                    "XDG_CONFIG_HOME=" + home, "PATH=/usr/bin:/bin"};
    std::vector<char*> a, e;
    for (auto& s : args)
        a.push_back(s.data());
    a.push_back(nullptr);
    for (auto& s : env)
        e.push_back(s.data());
    e.push_back(nullptr);
    pid_t pid = -1;
    if (posix_spawnp(&pid, a[0], nullptr, nullptr, a.data(), e.data()) != 0) return -1;
    return pid;
}

void EndProgram(pid_t pid) {
    if (pid <= 0) return;
    kill(pid, SIGTERM);
    int status = 0;
    for (int i = 0; i < 500; ++i) {
        if (waitpid(pid, &status, WNOHANG) == pid) return;
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    kill(pid, SIGKILL);
    waitpid(pid, &status, 0);
}

// The program measured: LUMADECK_BENCH_PROGRAM when set (to compare builds), else this build's.
std::string LumadeckProgram() {
    const char* other = std::getenv("LUMADECK_BENCH_PROGRAM");
    return other && *other ? other : LUMADECK_EXECUTABLE;
}

Run RunLumadeckOnce(const XServer& x, const std::string& home) {
    ClearRoot(x);
    const auto start = Clock::now();
    pid_t pid = StartProgram(x, home, {LumadeckProgram(), "/s"});
    Run r = pid > 0 ? WaitForCentre(x, pid, start) : Run{};
    EndProgram(pid);
    return r;
}

Run RunFehOnce(const XServer& x, const std::string& home, const std::string& folder) {
    ClearRoot(x);
    const auto start = Clock::now();
    pid_t pid =
        StartProgram(x, home, {"feh", "--fullscreen", "--hide-pointer", "--no-menus", folder});
    Run r = pid > 0 ? WaitForCentre(x, pid, start) : Run{};
    EndProgram(pid);
    return r;
}

struct Figures {
    double Median = -1, Min = -1;
    size_t Runs = 0;
};

Figures Summarise(std::vector<double> v) {
    v.erase(std::remove(v.begin(), v.end(), -1.0), v.end());
    Figures f;
    if (v.empty()) return f;
    std::sort(v.begin(), v.end());
    f.Median = v[v.size() / 2];
    f.Min = v[0];
    f.Runs = v.size();
    return f;
}

void Report(const char* what, const Figures& f) {
    if (f.Runs == 0) {
        std::printf("%-56s not seen\n", what);
        return;
    }
    std::printf("%-56s median %7.1f ms   min %7.1f ms   (%zu runs)\n", what, f.Median, f.Min,
                f.Runs);
}

bool HaveFeh() {
    return std::system("command -v feh >/dev/null 2>&1") == 0;
}

// Part 1: lumadeck against feh on a folder of 7 copies of one w x h JPEG.
void CompareWithFeh(int runs, int w, int h, double goal) {
    XServer x({"1920x1080"});
    TempDir dir;
    const std::string home = dir.Path();
    const std::string folder = home + "/pictures/";
    std::filesystem::create_directories(folder);
    WriteJpeg(folder + "p0.jpg", w, h, PictureRgb, 4);
    for (int i = 1; i < 7; ++i)
        std::filesystem::copy_file(folder + "p0.jpg", folder + "p" + std::to_string(i) + ".jpg");
    WriteHive(home, {Str("Folder", folder), Num("UseColor", 1), Num("Color", BackgroundColor),
                     Num("FadeIn", 0), Num("FadeOut", 0), Num("Seconds", 300), Num("Stack", 0),
                     Num("Album", 1), Num("Rows", 1), Num("Columns", 1), Num("RandomOrder", 0),
                     Num("UseShadow", 0)});

    // Both once to warm the file cache and the fonts.
    RunLumadeckOnce(x, home);
    const bool feh = HaveFeh();
    if (feh) RunFehOnce(x, home, folder);
    std::vector<double> ours, theirs, oursCpu, theirsCpu;
    for (int i = 0; i < runs; ++i) {
        const Run a = RunLumadeckOnce(x, home);
        ours.push_back(a.Wall);
        oursCpu.push_back(a.Cpu);
        if (!feh) continue;
        const Run b = RunFehOnce(x, home, folder);
        theirs.push_back(b.Wall);
        theirsCpu.push_back(b.Cpu);
    }
    char label[128];
    std::snprintf(label, sizeof label, "lumadeck: exec -> centre pixel, %dx%d JPEGs", w, h);
    Figures a = Summarise(ours);
    Report(label, a);
    Figures aCpu = Summarise(oursCpu);
    Report("          CPU used by then", aCpu);
    if (!feh) {
        std::printf("feh is not installed: no reference figure\n");
        return;
    }
    std::snprintf(label, sizeof label, "feh:      exec -> centre pixel, %dx%d JPEGs", w, h);
    Figures b = Summarise(theirs);
    Report(label, b);
    Figures bCpu = Summarise(theirsCpu);
    Report("          CPU used by then", bCpu);
    if (a.Runs && b.Runs) {
        std::printf("%-56s %.2f (goal <= %.1f)\n", "ratio lumadeck / feh (medians)",
                    a.Median / b.Median, goal);
        // On a busy machine the medians carry other programs' load; the minima show each
        // program's own cost more nearly, and the CPU times more nearly still.
        std::printf("%-56s %.2f\n", "ratio lumadeck / feh (minima)", a.Min / b.Min);
    }
    if (aCpu.Runs && bCpu.Runs)
        std::printf("%-56s %.2f\n", "ratio of the CPU times (medians)", aCpu.Median / bCpu.Median);
}

struct Times {
    double Banner = -1, Picture = -1; // milliseconds from exec; -1: not seen
};

Times RunStackOnce(const XServer& x, const std::string& home, bool wantBanner) {
    ClearRoot(x);
    Times t;
    const auto start = Clock::now();
    Program p(x, home, {"/s"});
    const int cx = x.Width() / 2, cy = x.Height() / 2;
    WaitFor(
        [&] {
            Shot s = Screenshot(x.Dpy(), x.Root());
            double ms = Ms(start);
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

// Part 2: stack mode, a small folder and a folder of 100,000 files.
void StackAndScan(int runs) {
    XServer x({"1280x800"});
    TempDir dir;
    const std::string home = dir.Path();

    std::string ten = home + "/ten/";
    std::filesystem::create_directories(ten);
    for (int i = 0; i < 10; ++i)
        WriteJpeg(ten + "p" + std::to_string(i) + ".jpg", 1600, 1200, PictureRgb);

    std::string many = home + "/many/";
    for (int d = 0; d < 100; ++d) {
        std::string sub = many + "d" + std::to_string(d) + "/";
        std::filesystem::create_directories(sub);
        for (int f = 0; f < 1000; ++f) {
            if (d % 10 == 0 && f == 0) {
                WriteJpeg(sub + "p.jpg", 1600, 1200, PictureRgb);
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

    std::printf("\nstack mode under Xvfb 1280x800\n");
    hive(ten);
    RunStackOnce(x, home, false);
    std::vector<double> first;
    for (int i = 0; i < runs; ++i)
        first.push_back(RunStackOnce(x, home, false).Picture);
    Report("exec -> first picture shown, 10 JPEGs, fade-in off", Summarise(first));

    hive(many);
    RunStackOnce(x, home, true);
    std::vector<double> banner, scanned;
    for (int i = 0; i < runs; ++i) {
        Times t = RunStackOnce(x, home, true);
        banner.push_back(t.Banner);
        scanned.push_back(t.Picture);
    }
    Report("exec -> searching banner, 100,000 files", Summarise(banner));
    Report("exec -> first picture shown, 100,000 files", Summarise(scanned));
}

} // namespace

int main(int argc, char** argv) {
    int runs = 7;
    bool compareOnly = false;
    for (int i = 1; i < argc; ++i) {
        if (std::strcmp(argv[i], "--compare-only") == 0)
            compareOnly = true;
        else
            runs = std::max(1, std::atoi(argv[i]));
    }
    std::printf("lumadeck start-up under Xvfb (%s)\n", LumadeckProgram().c_str());
    std::printf("\nside by side with feh at 1920x1080, album 1x1, fade-in off\n");
    CompareWithFeh(runs, 6000, 4000, 0.6);
    CompareWithFeh(runs, 1280, 853, 1.0);
    if (!compareOnly) StackAndScan(runs);
    return 0;
}
