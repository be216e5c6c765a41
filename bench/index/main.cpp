// bench_index [--files N[,N...]] [--open-ms M] [--stat-us U] [folder]: the picture index on a
// slow share. Trees of 100,000 and 1,000,000 files (nine in ten of them pictures) in 20,000
// folders are made under the folder (default: a new folder under /tmp) and removed afterwards.
// Every folder listing is slowed down through the folder-listing seam as a network share
// would be: M ms (default 2) per folder opened and M ms per 1,000 entries read (pro rata);
// U µs (default 0) per look at a folder's modification time.
//
// For each tree it prints, on the slideshow worker's own path (index or scan, then the order):
//   cold start  the time to the first picture without an index (the scan, as without one)
//   warm start  the same with the index present and nothing changed (best of 3), random and
//               sorted order, and its ratio to the cold start
//   rescan      the background rescan with 0 %, 1 % and 10 % of the folders changed, handing
//               its list over in scan order (random) and in name order (sorted), and once
//               more at 1 % with a folder look costing 200 µs; each says whether it patched
//               the list of the rescan before (the first rescan of a start walks the stored
//               tree, and runs while the catalog loads, before these)
// The goals: warm start at most 300 ms at 1,000,000 files and at most 1/20 of the cold start;
// a rescan proportional to the folders changed.
#include "platform/FolderListing.h"
#include "platform/Surface.h"
#include "platform/UiBridge.h"
#include "settings/Registry.h"
#include "settings/Settings.h"
#include "slideshow/Discovery.h"
#include "slideshow/PictureCatalog.h"
#include "slideshow/SlideShowThread.h"

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <filesystem>
#include <random>
#include <string>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

namespace {

namespace fs = std::filesystem;
using namespace lumadeck;
using Steady = std::chrono::steady_clock;

constexpr int kTopFolders = 100;
constexpr int kSubFolders = 199; // per top folder: 100 + 100 * 199 = 20,000 folders
constexpr int kFolders = kTopFolders + kTopFolders * kSubFolders;

double Since(Steady::time_point start) {
    return std::chrono::duration<double>(Steady::now() - start).count();
}

// The CPU time of the calling thread: on a busy machine the wall time of a start is mostly
// waiting for a core, which this does not count.
double ThreadCpuSeconds() {
    timespec ts{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &ts);
    return static_cast<double>(ts.tv_sec) + static_cast<double>(ts.tv_nsec) * 1e-9;
}

void SetTime(const std::string& path, time_t seconds) {
    struct timespec times[2] = {{seconds, 0}, {seconds, 0}};
    utimensat(AT_FDCWD, path.c_str(), times, 0);
}

// The folders of the tree, top folders first.
std::vector<std::string> FolderPaths(const std::string& root) {
    std::vector<std::string> folders;
    for (int t = 0; t < kTopFolders; ++t) {
        const std::string top = root + "/Album " + std::to_string(t);
        folders.push_back(top);
        for (int s = 0; s < kSubFolders; ++s)
            folders.push_back(top + "/Teil " + std::to_string(s));
    }
    return folders;
}

void MakeTree(const std::string& root, long files, time_t settled) {
    const auto folders = FolderPaths(root);
    fs::create_directories(root);
    long made = 0;
    for (size_t i = 0; i < folders.size(); ++i) {
        mkdir(folders[i].c_str(), 0755);
        const long upTo = files * static_cast<long>(i + 1) / static_cast<long>(folders.size());
        for (; made < upTo; ++made) {
            char name[64];
            std::snprintf(name, sizeof name, "/IMG_%07ld.%s", made, made % 10 == 9 ? "txt" : "jpg");
            const int fd = open((folders[i] + name).c_str(), O_WRONLY | O_CREAT | O_CLOEXEC, 0644);
            if (fd < 0) {
                std::perror("open");
                std::exit(1);
            }
            close(fd);
        }
    }
    // Settled, as a photo collection is: changed long before the saver starts.
    for (const auto& f : folders)
        SetTime(f, settled);
    SetTime(root, settled);
}

// The worker's start: the list from the index (or the scan), then the order. Returns the
// seconds to the moment the first picture would be loaded.
double Start(const std::string& root, const std::string& index, bool random, bool& fromIndex,
             size_t& count, double* cpu = nullptr) {
    TSlideShowProperties props;
    props.Folder = root;
    props.RandomOrder = random;
    auto worker = std::make_unique<TSlideShowThread>(
        props, TSlideShowThread::Parts{
                   std::make_shared<Surface>(64, 48), std::make_shared<SteadyClock>(),
                   std::make_shared<ImmediateUiBridge>(), std::make_shared<StopSignal>(), index});
    const auto start = Steady::now();
    const double cpuStart = ThreadCpuSeconds();
    worker->CopySettings();
    fromIndex = worker->TakePicturesFromIndex();
    if (!fromIndex) worker->FindPictures(worker->FShow.Folder);
    worker->OrderPictures();
    const double seconds = Since(start);
    if (cpu != nullptr) *cpu = ThreadCpuSeconds() - cpuStart;
    count = worker->FPictures.size();
    // What runs in the background (storing a scan, or the rescan) ends before the next start.
    if (worker->FCatalog) worker->FCatalog->WaitForBackground();
    return seconds;
}

// Adds a file to n folders picked at random and gives each a new (settled) time.
void ChangeFolders(const std::vector<std::string>& folders, size_t n, std::mt19937& gen,
                   time_t settled, int round) {
    std::vector<size_t> picks(folders.size());
    for (size_t i = 0; i < picks.size(); ++i)
        picks[i] = i;
    std::shuffle(picks.begin(), picks.end(), gen);
    for (size_t k = 0; k < n; ++k) {
        const std::string& f = folders[picks[k]];
        const std::string file = f + "/NEW_" + std::to_string(round) + ".jpg";
        const int fd = open(file.c_str(), O_WRONLY | O_CREAT | O_CLOEXEC, 0644);
        if (fd >= 0) close(fd);
        SetTime(f, settled + round);
    }
}

// The CPU time of the whole process (the rescan looks at folders on several threads).
double ProcessCpuSeconds() {
    timespec ts{};
    clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &ts);
    return static_cast<double>(ts.tv_sec) + static_cast<double>(ts.tv_nsec) * 1e-9;
}

// Whether a rescan patched the list of the one before or walked the whole stored tree.
const char* HowRescanned(const PictureCatalog& catalog) {
    return catalog.LastRescanPatched() ? "patched" : "walked the stored tree";
}

double Rescan(PictureCatalog& catalog, size_t& count, double& cpu) {
    const auto start = Steady::now();
    const double cpuStart = ProcessCpuSeconds();
    count = catalog.RescanNow().size();
    cpu = ProcessCpuSeconds() - cpuStart;
    return Since(start);
}

void RunTree(const fs::path& base, long files, long openMs, long statUs) {
    const std::string root = (base / ("tree-" + std::to_string(files))).string();
    const std::string index =
        (base / ("cache-" + std::to_string(files)) / "lumadeck").string() + "/";
    const time_t settled = time(nullptr) - 86400;
    std::printf("\n== %ld files in %d folders: making the tree ...\n", files, kFolders);
    std::fflush(stdout);
    MakeTree(root, files, settled);

    TFolderListingLatency latency;
    latency.PerFolderOpened = std::chrono::milliseconds(openMs);
    latency.PerThousandEntries = std::chrono::milliseconds(openMs);
    latency.PerFolderStat = std::chrono::microseconds(statUs);
    SetFolderListingLatency(latency);
    RegWriteString(SettingsKey, LastPictureName, root + "/Album 50/Teil 7/x.jpg");

    bool fromIndex = false;
    size_t count = 0;
    auto storeStart = Steady::now();
    const double cold = Start(root, index, true, fromIndex, count);
    const double stored = Since(storeStart) - cold;
    std::printf("cold start (no index, scan):   %9.1f ms  (%zu pictures%s; index stored %.1f s "
                "later)\n",
                cold * 1e3, count, fromIndex ? ", FROM INDEX?" : "", stored);
    double warm = 1e9, warmSorted = 1e9, warmCpu = 1e9, sortedCpu = 1e9, cpu = 0;
    for (int i = 0; i < 3; ++i) {
        warm = std::min(warm, Start(root, index, true, fromIndex, count, &cpu));
        warmCpu = std::min(warmCpu, cpu);
        if (!fromIndex) std::printf("  (warm start did not use the index)\n");
        warmSorted = std::min(warmSorted, Start(root, index, false, fromIndex, count, &cpu));
        sortedCpu = std::min(sortedCpu, cpu);
    }
    std::printf("warm start, random order:      %9.1f ms  (CPU %.1f ms; %zu pictures, best of 3)\n",
                warm * 1e3, warmCpu * 1e3, count);
    std::printf("warm start, sorted, resuming:  %9.1f ms  (CPU %.1f ms)\n", warmSorted * 1e3,
                sortedCpu * 1e3);
    std::printf("warm / cold:                   %9.4f  (goal <= 0.05; at 1,000,000 files warm "
                "<= 300 ms)\n",
                warm / cold);

    const auto folders = FolderPaths(root);
    std::mt19937 gen(20);
    int round = 0;
    for (const bool sorted : {false, true}) {
        const char* order = sorted ? "sorted" : "random";
        PictureCatalog catalog(root, index, sorted);
        std::vector<std::string> list;
        catalog.Load(list);
        catalog.WaitForBackground();
        double cpu = 0;
        const double none = Rescan(catalog, count, cpu);
        std::printf("rescan (%s), nothing changed:    %9.1f ms  (CPU %.1f ms; %zu folders "
                    "listed; %s)\n",
                    order, none * 1e3, cpu * 1e3, catalog.FoldersListed(), HowRescanned(catalog));
        for (const int percent : {1, 10}) {
            const size_t n = folders.size() * static_cast<size_t>(percent) / 100;
            ChangeFolders(folders, n, gen, settled, ++round);
            const double t = Rescan(catalog, count, cpu);
            std::printf("rescan (%s), %2d %% changed (%5zu): %9.1f ms  (CPU %.1f ms; %zu folders "
                        "listed, %zu pictures; %s)\n",
                        order, percent, n, t * 1e3, cpu * 1e3, catalog.FoldersListed(), count,
                        HowRescanned(catalog));
        }
    }
    latency.PerFolderStat = std::chrono::microseconds(200);
    SetFolderListingLatency(latency);
    {
        PictureCatalog catalog(root, index, false);
        std::vector<std::string> list;
        catalog.Load(list);
        catalog.WaitForBackground();
        ChangeFolders(folders, folders.size() / 100, gen, settled, ++round);
        double cpu = 0;
        const double slowStat = Rescan(catalog, count, cpu);
        std::printf("rescan, 1 %% changed, 200 us per folder look: %9.1f ms  (CPU %.1f ms; %zu "
                    "folders listed; %s)\n",
                    slowStat * 1e3, cpu * 1e3, catalog.FoldersListed(), HowRescanned(catalog));
    }
    SetFolderListingLatency({});
    fs::remove_all(root);
    fs::remove_all(base / ("cache-" + std::to_string(files)));
}

} // namespace

int main(int argc, char** argv) {
    std::vector<long> sizes = {100000, 1000000};
    long openMs = 2, statUs = 0;
    fs::path base = fs::temp_directory_path();
    for (int i = 1; i < argc; ++i) {
        const std::string a = argv[i];
        if (a == "--files" && i + 1 < argc) {
            sizes.clear();
            for (char* p = argv[++i]; *p != 0;) {
                sizes.push_back(std::strtol(p, &p, 10));
                if (*p == ',') ++p;
            }
        } else if (a == "--open-ms" && i + 1 < argc) {
            openMs = std::strtol(argv[++i], nullptr, 10);
        } else if (a == "--stat-us" && i + 1 < argc) {
            statUs = std::strtol(argv[++i], nullptr, 10);
        } else {
            base = a;
        }
    }
    const fs::path work = base / ("lumadeck-bench-index-" + std::to_string(getpid()));
    // The bench's own settings and index, not the user's.
    setenv("XDG_CONFIG_HOME", (work / "config").c_str(), 1);
    std::printf("latency: %ld ms per folder opened, %ld ms per 1,000 entries, %ld us per folder "
                "look\n",
                openMs, openMs, statUs);
    for (long files : sizes)
        RunTree(work, files, openMs, statUs);
    fs::remove_all(work);
    return 0;
}
