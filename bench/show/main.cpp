// bench_show: the slideshow worker on a 1920 x 1080 and a 3840 x 2160 surface over a folder of
// large JPEGs (24 and 12 megapixels, made by the benchmark with libjpeg).
//
// Part 1, virtual clock: the worker's CPU time per picture split into loading, composing
// (JPEG pictures decode when first drawn, so this holds the decoding), the fade-in steps (the
// first one builds the mask as well), the fade-out steps and the dimming, for three typical
// settings. Every run is a child process of its own, so its peak resident memory is its own.
//
// Part 2, real clock, Seconds 1: how long after the previous picture's end the first fade-in
// step of each 24-megapixel picture is on the screen, with and without decoding ahead. Its
// wait is 66 ms, so the step is on time when this stays below 66 ms.
#include "PictureWriters.h"
#include "platform/Clock.h"
#include "platform/Surface.h"
#include "platform/UiBridge.h"
#include "platform/qt/QtTextRenderer.h"
#include "slideshow/SlideShowThread.h"

#include <QtGui/QGuiApplication>
#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <filesystem>
#include <map>
#include <string>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>

namespace {

using namespace lumadeck;
namespace fs = std::filesystem;

double ThreadCpuMs() {
    timespec ts{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &ts);
    return ts.tv_sec * 1e3 + ts.tv_nsec / 1e6;
}

double ProcessCpuMs() {
    timespec ts{};
    clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &ts);
    return ts.tv_sec * 1e3 + ts.tv_nsec / 1e6;
}

double WallMs() {
    return std::chrono::duration<double, std::milli>(
               std::chrono::steady_clock::now().time_since_epoch())
        .count();
}

double PeakRssMiB() {
    rusage ru{};
    getrusage(RUSAGE_SELF, &ru);
    return ru.ru_maxrss / 1024.0;
}

// A photo-like picture: smooth gradients with some fine texture, so that it compresses and
// decodes like a photograph.
void WriteJpeg(const std::string& path, int width, int height, unsigned seed) {
    unsigned noise = seed * 2654435761u + 1;
    test_support::WriteJpeg(
        path, width, height,
        [&](int32_t y, uint32_t* row) {
            for (int x = 0; x < width; ++x) {
                noise = noise * 1103515245u + 12345u;
                const int n = static_cast<int>((noise >> 24) & 15) - 8;
                const double u = static_cast<double>(x) / width;
                const double v = static_cast<double>(y) / height;
                const auto r = static_cast<uint32_t>(
                    std::clamp(static_cast<int>(128 + 100 * std::sin(6 * u + seed) + n), 0, 255));
                const auto g = static_cast<uint32_t>(
                    std::clamp(static_cast<int>(128 + 90 * std::cos(5 * v + u * 3) + n), 0, 255));
                const auto b = static_cast<uint32_t>(
                    std::clamp(static_cast<int>(60 + 150 * u * v + n), 0, 255));
                row[x] = r << 16 | g << 8 | b;
            }
        },
        {.Quality = 90});
}

struct Config {
    const char* Name;
    std::string Mode;
    uint16_t Size;
    uint16_t Clear;
};

// CPU milliseconds of one kind of step, over all pictures.
struct Stat {
    double Sum = 0, Max = 0;
    int Count = 0;
    void Add(double v) {
        Sum += v;
        Max = std::max(Max, v);
        ++Count;
    }
    double Mean() const { return Count ? Sum / Count : 0; }
};

TSlideShowProperties PropertiesFor(const Config& c, const std::string& folder) {
    TSlideShowProperties p;
    p.Folder = folder;
    p.RandomOrder = false;
    p.Mode = c.Mode;
    p.Size = c.Size;
    p.Clear = c.Clear;
    return p;
}

// Part 1 in a child process: prints one block of figures.
void RunCpuSplit(const Config& c, int width, int height, const std::string& folder, int pictures) {
    auto surface = std::make_shared<Surface>(width, height);
    auto clock = std::make_shared<VirtualClock>();
    TSlideShowThread t(PropertiesFor(c, folder),
                       TSlideShowThread::Parts{surface, clock,
                                               std::make_shared<ImmediateUiBridge>(),
                                               std::make_shared<StopSignal>()});
    t.CopySettings();
    t.FLastTick = clock->Now();
    t.PaintBackground();
    if (t.FMode == "album") t.LayoutAlbumGrid();
    t.FindPictures(folder);
    t.OrderPictures();

    std::map<std::string, Stat> stats;
    double last = ThreadCpuMs();
    int fadeInStep = 0;
    t.OnShowEvent = [&](TShowEvent e) {
        const double now = ThreadCpuMs();
        const double spent = now - last;
        last = now;
        switch (e) {
        case TShowEvent::PictureStart:
            fadeInStep = 0;
            break;
        case TShowEvent::Loaded:
            stats["load"].Add(spent);
            break;
        case TShowEvent::Composed:
            stats["compose"].Add(spent);
            break;
        case TShowEvent::FadeInStep:
            stats[++fadeInStep == 1 ? "fade-in step 1 (with mask)" : "fade-in steps 2-16"].Add(
                spent);
            break;
        case TShowEvent::FadeOutStep:
            stats["fade-out step"].Add(spent);
            break;
        case TShowEvent::Dimmed:
            stats["dim"].Add(spent);
            break;
        case TShowEvent::NextRequested:
        case TShowEvent::PictureEnd:
            break;
        }
    };
    const double processStart = ProcessCpuMs();
    for (int i = 0; i < pictures; ++i)
        t.ShowNext();
    const double perPicture = (ProcessCpuMs() - processStart) / pictures;
    std::printf("%-26s %4dx%-4d  %d pictures, CPU per picture %.0f ms, peak RSS %.0f MiB\n", c.Name,
                width, height, pictures, perPicture, PeakRssMiB());
    for (const auto& [name, s] : stats) {
        std::printf("    %-28s mean %7.1f ms  max %7.1f ms  (%d)\n", name.c_str(), s.Mean(), s.Max,
                    s.Count);
    }
    std::fflush(stdout);
}

// Part 2 in a child process.
void RunOnTime(int width, int height, uint16_t size, bool ahead, const std::string& folder,
               int pictures) {
    auto surface = std::make_shared<Surface>(width, height);
    auto clock = std::make_shared<SteadyClock>();
    Config c{"", "stack", size, 0};
    TSlideShowThread t(PropertiesFor(c, folder),
                       TSlideShowThread::Parts{surface, clock,
                                               std::make_shared<ImmediateUiBridge>(),
                                               std::make_shared<StopSignal>()});
    t.CopySettings();
    t.FLastTick = clock->Now();
    t.PaintBackground();
    t.FindPictures(folder);
    t.OrderPictures();
    t.EnableDecodeAhead(ahead);
    t.StartDecodeAhead();
    double pictureEnd = WallMs();
    int step = 0;
    std::vector<double> late;
    t.OnShowEvent = [&](TShowEvent e) {
        if (e == TShowEvent::PictureStart) step = 0;
        if (e == TShowEvent::FadeInStep && ++step == 1) late.push_back(WallMs() - pictureEnd);
        if (e == TShowEvent::PictureEnd) pictureEnd = WallMs();
    };
    for (int i = 0; i < pictures; ++i)
        t.ShowNext();
    std::printf("%4dx%-4d Size %3u, decoding ahead %-3s: first fade-in step after", width, height,
                size, ahead ? "on" : "off");
    for (size_t i = 0; i < late.size(); ++i)
        std::printf(" %s%.0f", i ? "" : "[", late[i]);
    const double worst = late.size() > 1 ? *std::max_element(late.begin() + 1, late.end()) : 0;
    std::printf("] ms; worst after the first %.0f ms (%s 66 ms), peak RSS %.0f MiB\n", worst,
                worst <= 66 ? "within" : "over", PeakRssMiB());
    std::fflush(stdout);
}

template <typename F> void InChild(int argc, char** argv, F&& body) {
    std::fflush(stdout);
    const pid_t pid = fork();
    if (pid == 0) {
        QGuiApplication app(argc, argv); // the searching banner and the fonts need it
        lumadeck::InstallQtTextRenderer();
        body();
        std::_Exit(0);
    }
    int status = 0;
    waitpid(pid, &status, 0);
    if (!WIFEXITED(status) || WEXITSTATUS(status) != 0) std::printf("    (run failed)\n");
}

} // namespace

int main(int argc, char** argv) {
    setenv("QT_QPA_PLATFORM", "offscreen", 0);
    const fs::path root =
        fs::temp_directory_path() / ("lumadeck-bench-show-" + std::to_string(getpid()));
    // The resume point is stored with every picture: in memory, where there is a shared-memory
    // folder, so that flushing the settings file does not count as picture time.
    const fs::path config =
        fs::is_directory("/dev/shm")
            ? fs::path("/dev/shm") / ("lumadeck-bench-show-" + std::to_string(getpid()))
            : root / "config";
    fs::create_directories(root / "large");
    fs::create_directories(root / "24mp");
    fs::create_directories(config);
    setenv("XDG_CONFIG_HOME", config.c_str(), 1);

    std::printf("Making JPEGs (3 of 6000x4000, 3 of 4000x3000) ...\n");
    for (unsigned i = 0; i < 3; ++i) {
        const std::string big = (root / "large" / ("big" + std::to_string(i) + ".jpg")).string();
        WriteJpeg(big, 6000, 4000, i);
        fs::copy_file(big, root / "24mp" / ("big" + std::to_string(i) + ".jpg"));
        WriteJpeg((root / "large" / ("mid" + std::to_string(i) + ".jpg")).string(), 4000, 3000,
                  10 + i);
    }
    for (const auto& e : fs::directory_iterator(root / "large")) {
        std::printf("  %s %.1f MB\n", e.path().filename().c_str(), e.file_size() / 1e6);
    }

    const Config configs[] = {
        {"stack, Size 500, dimming", "stack", 500, 0},
        {"stack, Size 0, Clear 2", "stack", 0, 2},
        {"album 3x4, Clear 1", "album", 500, 1},
    };
    std::printf("\nPart 1: CPU time of the worker per phase (virtual clock, Seconds 1)\n");
    const std::pair<int32_t, int32_t> screens[] = {{1920, 1080}, {3840, 2160}};
    for (const auto& [w, h] : screens) {
        for (const Config& c : configs) {
            InChild(argc, argv,
                    [&, w = w, h = h] { RunCpuSplit(c, w, h, (root / "large").string(), 12); });
        }
    }
    std::printf("\nPart 2: the first fade-in step of 24-megapixel pictures (real clock, "
                "Seconds 1; the first picture cannot be decoded ahead)\n");
    for (const auto& [w, h] : screens) {
        for (const uint16_t size : {uint16_t{500}, uint16_t{0}}) {
            for (const bool ahead : {false, true}) {
                InChild(argc, argv, [&, w = w, h = h] {
                    RunOnTime(w, h, size, ahead, (root / "24mp").string(), 4);
                });
            }
        }
    }
    fs::remove_all(root);
    fs::remove_all(config);
    return 0;
}
