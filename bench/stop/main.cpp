// How soon the saver stops, at random moments of three long phases:
//   scan    a folder tree of 100,000 files, sorted order (the scan and the name sort);
//   decode  one 24-megapixel progressive JPEG (6000 x 4000; its input pass and its rows);
//   fade    the fade-in of a picture on a 3840 x 2160 screen.
// Part 1, in this process: the slideshow's worker, stopped with TSlideShow::Stop at a random
// moment of the phase; the time until the worker has ended (goal: 100 ms at the 99th
// percentile).
// Part 2, the real program under Xvfb (1920 x 1080; 3840 x 2160 for the fade): SIGTERM or a
// key press, taking turns, at a random moment of the phase; the time until the process has
// exited (goal: 1 s at the 99th percentile).
// Each prints p50, p99 and max over the tries against the goal.
//
// Usage: bench_stop [tries per case (default 200)] [--worker-only | --program-only]
//                   [--case scan|decode|fade]
#include "PictureWriters.h"
#include "platform/Clock.h"
#include "platform/Surface.h"
#include "platform/UiBridge.h"
#include "platform/qt/QtTextRenderer.h"
#include "slideshow/SlideShow.h"

#include <QtGui/QGuiApplication>
#include <algorithm>
#include <atomic>
#include <chrono>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <mutex>
#include <random>
#include <sys/wait.h>
#include <thread>
#include <time.h>
#include <unistd.h>
#include <vector>
// clang-format off
#include <cstddef>
// Xlib last: its macros (None, Status, Bool) clash with Qt and the engine's names.
#include "E2eSupport.h"
// clang-format on

namespace {

using Ms = std::chrono::duration<double, std::milli>;
using SteadyTime = std::chrono::steady_clock;

constexpr uint32_t BackgroundRgb = 0x205080;
constexpr uint32_t BackgroundColor = 0x805020; // the same as a TColor

// A photo-like JPEG (noise and gradients), so decoding it takes as long as a real photo's.
void WritePhotoJpeg(const std::string& path, int w, int h, bool progressive, uint32_t tint) {
    std::mt19937 random(3);
    lumadeck::test_support::WriteJpeg(
        path, w, h,
        [&](int32_t y, uint32_t* row) {
            for (int x = 0; x < w; ++x) {
                const uint32_t noise = random() % 24;
                const uint32_t r = ((tint >> 16) & 0xFF) * 7 / 8 + noise;
                const uint32_t g = ((tint >> 8) & 0xFF) * 7 / 8 + (x + y) % 16 + noise / 2;
                const uint32_t b = (tint & 0xFF) * 7 / 8 + noise;
                row[x] = (r & 0xFF) << 16 | (g & 0xFF) << 8 | (b & 0xFF);
            }
        },
        {.Quality = 90, .Progressive = progressive});
}

struct Case {
    const char* name;
    std::string folder;
    int width, height; // the screen
    bool fade;         // the phase is the fade-in (else everything up to the first picture)
};

void PrintFigures(const char* what, std::vector<double> ms, double goal) {
    if (ms.empty()) {
        std::printf("  %-34s no tries\n", what);
        return;
    }
    std::sort(ms.begin(), ms.end());
    auto at = [&](double q) {
        return ms[std::min(ms.size() - 1, static_cast<size_t>(q * double(ms.size() - 1) + 0.5))];
    };
    const double p99 = at(0.99);
    std::printf("  %-34s p50 %7.1f ms   p99 %7.1f ms   max %7.1f ms   goal p99 <= %.0f ms: %s "
                "(%zu tries)\n",
                what, at(0.5), p99, ms.back(), goal, p99 <= goal ? "met" : "MISSED", ms.size());
}

// --- Part 1: the worker ----------------------------------------------------------------

struct Show {
    std::shared_ptr<lumadeck::Surface> surface;
    std::unique_ptr<lumadeck::TSlideShow> show;
    std::mutex mutex;
    std::vector<double> changes; // ms from Start of every change of the surface
    SteadyTime::time_point start;

    Show(const Case& c) : surface(std::make_shared<lumadeck::Surface>(c.width, c.height)) {
        show = std::make_unique<lumadeck::TSlideShow>(
            surface, std::make_shared<lumadeck::SteadyClock>(),
            std::make_shared<lumadeck::ImmediateUiBridge>());
        show->Folder = c.folder;
        show->RandomOrder = false;
        show->Color = BackgroundColor;
        show->Size = 0;
        show->Seconds = 3;
        show->FadeIn = true;
        surface->SetChangeListener([this](const lumadeck::TRect&) {
            std::lock_guard lock(mutex);
            changes.push_back(Ms(SteadyTime::now() - start).count());
        });
        start = SteadyTime::now();
        show->Start();
    }
    // ms from Start to the n-th change (1-based), waiting for it.
    double Change(size_t n) {
        for (;;) {
            {
                std::lock_guard lock(mutex);
                if (changes.size() >= n) return changes[n - 1];
            }
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        }
    }
    // Stops, lets the control go, and returns how long the worker took to end; cpu gets the
    // processor time the process spent meanwhile (on a busy machine the honest figure of the
    // work left after the stop).
    double StopAndWait(double* cpu = nullptr) {
        const auto t0 = SteadyTime::now();
        const double c0 = CpuMs();
        show->Stop();
        show.reset();
        if (!lumadeck::TSlideShow::WaitForWorkers(std::chrono::seconds(30))) return 30000;
        if (cpu) *cpu = CpuMs() - c0;
        return Ms(SteadyTime::now() - t0).count();
    }
    static double CpuMs() {
        timespec t{};
        clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &t);
        return double(t.tv_sec) * 1e3 + double(t.tv_nsec) / 1e6;
    }
};

// The phase of a case as [from, to] ms after Start: background (1), banner (2) and its erasing
// (3) come first, then the first step of the fade-in (4).
std::pair<double, double> WorkerPhase(const Case& c) {
    Show s(c);
    const double erased = s.Change(3), firstStep = s.Change(4);
    s.StopAndWait();
    if (!c.fade) return {0.0, firstStep};
    (void)erased;
    return {firstStep, firstStep + 3000.0};
}

void WorkerPart(const std::vector<Case>& cases, int tries, std::mt19937& random) {
    std::printf("worker end after TSlideShow::Stop (in this process):\n");
    for (const Case& c : cases) {
        const auto [from, to] = WorkerPhase(c);
        std::uniform_real_distribution<double> moment(from, to);
        std::vector<double> ms, cpu;
        for (int i = 0; i < tries; ++i) {
            Show s(c);
            const double at = moment(random);
            std::this_thread::sleep_until(s.start + std::chrono::microseconds(int64_t(at * 1000)));
            double used = 0;
            ms.push_back(s.StopAndWait(&used));
            cpu.push_back(used);
        }
        char label[96];
        std::snprintf(label, sizeof label, "%s (phase %.0f-%.0f ms)", c.name, from, to);
        PrintFigures(label, ms, 100.0);
        std::snprintf(label, sizeof label, "  the same, CPU time after the stop");
        PrintFigures(label, cpu, 100.0);
    }
}

// --- Part 2: the program ---------------------------------------------------------------

using namespace e2e;

int CountNot(const Shot& s, uint32_t rgb) {
    int n = 0;
    for (uint32_t p : s.Px)
        n += !Near(p, rgb);
    return n;
}

// A runtime folder of its own for the program (Qt asks for one).
std::map<std::string, std::string> Environment(const std::string& home) {
    const std::string run = home + "/run";
    std::filesystem::create_directories(run);
    std::filesystem::permissions(run, std::filesystem::perms::owner_all);
    return {{"XDG_RUNTIME_DIR", run}};
}

// ms from exec until the screen shows the background, and until a picture covers some of it.
std::pair<double, double> ProgramPhase(const XServer& x, const std::string& home) {
    const auto start = SteadyTime::now();
    Program p(x, home, {"/s"}, Environment(home));
    double background = -1, picture = -1;
    WaitFor(
        [&] {
            const Shot s = Screenshot(x.Dpy(), x.Root());
            const double ms = Ms(SteadyTime::now() - start).count();
            if (s.Px.empty() || !Near(s.At(0, 0), BackgroundRgb)) return false;
            if (background < 0) background = ms;
            // More than the banner: a picture box.
            if (CountNot(s, BackgroundRgb) > 200000) {
                picture = ms;
                return true;
            }
            return false;
        },
        std::chrono::seconds(120));
    p.Signal(SIGTERM);
    p.WaitExit(std::chrono::seconds(10));
    return {background, picture};
}

double WaitGone(Program& p, int pid, SteadyTime::time_point from) {
    for (;;) {
        int status = 0;
        if (waitpid(pid, &status, WNOHANG) == pid) break;
        if (SteadyTime::now() - from > std::chrono::seconds(30)) {
            p.Signal(SIGKILL);
            return 30000;
        }
        std::this_thread::sleep_for(std::chrono::microseconds(500));
    }
    const double ms = Ms(SteadyTime::now() - from).count();
    // waitpid reaped it: tell the Program object, so it does not kill a stranger.
    p.WaitExit(std::chrono::milliseconds(0));
    return ms;
}

void ProgramPart(const std::vector<Case>& cases, const std::string& home, int tries,
                 std::mt19937& random) {
    std::printf("process exit after SIGTERM or a key press (%s under Xvfb):\n",
                LUMADECK_EXECUTABLE);
    for (const Case& c : cases) {
        XServer x({std::to_string(c.width) + "x" + std::to_string(c.height)});
        WriteHive(home, {Str("Folder", c.folder), Num("UseColor", 1), Num("Color", BackgroundColor),
                         Num("FadeIn", 1), Num("FadeOut", 0), Num("Seconds", 3), Num("UseSize", 0),
                         Num("RandomOrder", 0)});
        ProgramPhase(x, home); // warm the file cache and the fonts
        auto [background, picture] = ProgramPhase(x, home);
        double from = background, to = picture;
        if (c.fade) from = picture, to = picture + 3000.0;
        std::uniform_real_distribution<double> moment(std::max(0.0, from), std::max(from, to));
        std::vector<double> bySignal, byKey;
        for (int i = 0; i < tries; ++i) {
            MovePointer(x, 10, 10);
            const auto start = SteadyTime::now();
            Program p(x, home, {"/s"}, Environment(home));
            std::this_thread::sleep_until(
                start + std::chrono::microseconds(int64_t(moment(random) * 1000)));
            const auto t0 = SteadyTime::now();
            if (i % 2 == 0) {
                p.Signal(SIGTERM);
                bySignal.push_back(WaitGone(p, p.Pid(), t0));
            } else {
                Keys(x, "x");
                byKey.push_back(WaitGone(p, p.Pid(), t0));
            }
        }
        char label[96];
        std::snprintf(label, sizeof label, "%s SIGTERM (%.0f-%.0f ms)", c.name, from, to);
        PrintFigures(label, bySignal, 1000.0);
        std::snprintf(label, sizeof label, "%s key press", c.name);
        PrintFigures(label, byKey, 1000.0);
        std::vector<double> all = bySignal;
        all.insert(all.end(), byKey.begin(), byKey.end());
        std::snprintf(label, sizeof label, "%s either", c.name);
        PrintFigures(label, all, 1000.0);
    }
}

} // namespace

int main(int argc, char** argv) {
    int tries = 200;
    bool workerOnly = false, programOnly = false;
    std::string only;
    for (int i = 1; i < argc; ++i) {
        if (std::strcmp(argv[i], "--case") == 0 && i + 1 < argc)
            only = argv[++i];
        else if (std::strcmp(argv[i], "--worker-only") == 0)
            workerOnly = true;
        else if (std::strcmp(argv[i], "--program-only") == 0)
            programOnly = true;
        else
            tries = std::max(1, std::atoi(argv[i]));
    }
    std::setvbuf(stdout, nullptr, _IOLBF, 0);
    e2e::TempDir dir;
    const std::string home = dir.Path();
    setenv("XDG_RUNTIME_DIR", Environment(home)["XDG_RUNTIME_DIR"].c_str(), 0);
    setenv("QT_QPA_PLATFORM", "offscreen", 0);
    QGuiApplication app(argc, argv); // the searching banner needs it
    lumadeck::InstallQtTextRenderer();

    // 100,000 files in 100 folders, one picture among them (the first in name order).
    const std::string many = home + "/many/";
    for (int d = 0; d < 100; ++d) {
        const std::string sub = many + "d" + std::to_string(d) + "/";
        std::filesystem::create_directories(sub);
        for (int f = 0; f < 1000; ++f) {
            if (d == 0 && f == 0) {
                WritePhotoJpeg(sub + "a.jpg", 1600, 1200, false, 0xC04020);
                continue;
            }
            std::ofstream(sub + "f" + std::to_string(f) + ".jpg");
        }
    }
    const std::string big = home + "/big/";
    std::filesystem::create_directories(big);
    WritePhotoJpeg(big + "photo.jpg", 6000, 4000, true, 0xC04020);
    const std::string one = home + "/one/";
    std::filesystem::create_directories(one);
    WritePhotoJpeg(one + "photo.jpg", 3000, 2000, false, 0xC04020);

    std::vector<Case> cases;
    if (only.empty() || only == "scan")
        cases.push_back({"scan of 100,000 files", many, 1920, 1080, false});
    if (only.empty() || only == "decode")
        cases.push_back({"24 MP progressive JPEG", big, 1920, 1080, false});
    if (only.empty() || only == "fade")
        cases.push_back({"fade at 3840 x 2160", one, 3840, 2160, true});
    std::mt19937 random(11);
    std::printf("bench_stop: %d tries per case at random moments of each phase\n", tries);
    std::fflush(stdout);
    if (!programOnly) WorkerPart(cases, tries, random);
    if (!workerOnly) ProgramPart(cases, home, tries, random);
    return 0;
}
