// bench_scan [folder]: the picture scan of the slideshow (FindPictureFiles) on a generated tree
// of 100,000 files in 2,000 folders, most of them pictures with extensions in mixed letter
// case, against find(1) with the same extension tests, both with a warm cache. Prints files
// per second for each and the ratio of the times (scan / find).
//
// The tree is made under the given folder (default: a new folder under /tmp) and removed
// afterwards.
#include "slideshow/Discovery.h"

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <fcntl.h>
#include <filesystem>
#include <spawn.h>
#include <string>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>

extern char** environ;

namespace {

namespace fs = std::filesystem;
using Clock = std::chrono::steady_clock;

constexpr int kTopFolders = 50;
constexpr int kSubFolders = 39; // per top folder: 50 + 50 * 39 = 2,000 folders
constexpr int kFolders = kTopFolders + kTopFolders * kSubFolders;
constexpr int kFilesPerFolder = 50; // 100,000 files

// Nine in ten names are pictures; the letter case of the extensions varies.
const char* const kExtensions[] = {".jpg", ".JPG", ".jpeg", ".Jpeg", ".bmp",
                                   ".BMP", ".gif", ".GIF",  ".jpg",  ".txt"};

int MakeTree(const fs::path& root) {
    int files = 0;
    auto fill = [&](const fs::path& folder) {
        fs::create_directories(folder);
        for (int i = 0; i < kFilesPerFolder; ++i) {
            char name[64];
            std::snprintf(name, sizeof name, "IMG_%05d%s", files, kExtensions[files % 10]);
            std::FILE* f = std::fopen((folder / name).c_str(), "w");
            if (f == nullptr) {
                std::perror("fopen");
                std::exit(1);
            }
            std::fclose(f);
            ++files;
        }
    };
    for (int t = 0; t < kTopFolders; ++t) {
        const fs::path top = root / ("Album " + std::to_string(t));
        fill(top);
        for (int s = 0; s < kSubFolders; ++s)
            fill(top / ("Teil " + std::to_string(s)));
    }
    return files;
}

double ScanOnce(const std::string& root, size_t& found) {
    std::vector<std::string> pictures;
    const auto start = Clock::now();
    lumadeck::FindPictureFiles(root, pictures, nullptr);
    const double seconds = std::chrono::duration<double>(Clock::now() - start).count();
    found = pictures.size();
    return seconds;
}

double FindOnce(const std::string& root) {
    std::vector<std::string> args = {"find",   root, "-type",  "f",     "(",  "-iname",
                                     "*.bmp",  "-o", "-iname", "*.jpg", "-o", "-iname",
                                     "*.jpeg", "-o", "-iname", "*.gif", ")"};
    std::vector<char*> argv;
    for (auto& a : args)
        argv.push_back(a.data());
    argv.push_back(nullptr);
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, 1, "/dev/null", O_WRONLY, 0);
    pid_t pid = 0;
    const auto start = Clock::now();
    if (posix_spawnp(&pid, "find", &actions, nullptr, argv.data(), environ) != 0) {
        std::fprintf(stderr, "cannot start find\n");
        std::exit(1);
    }
    int status = 0;
    waitpid(pid, &status, 0);
    const double seconds = std::chrono::duration<double>(Clock::now() - start).count();
    posix_spawn_file_actions_destroy(&actions);
    return seconds;
}

double Median(std::vector<double> v) {
    std::sort(v.begin(), v.end());
    return v[v.size() / 2];
}

} // namespace

int main(int argc, char** argv) {
    fs::path base = argc > 1 ? fs::path(argv[1]) : fs::temp_directory_path();
    const fs::path root = base / ("lumadeck-bench-scan-" + std::to_string(getpid()));
    std::printf("Making %d files in %d folders under %s ...\n", kFolders * kFilesPerFolder,
                kFolders, root.c_str());
    const int files = MakeTree(root);

    // Warm the cache with one run of each, then alternate.
    size_t found = 0;
    ScanOnce(root.string(), found);
    FindOnce(root.string());
    constexpr int kRuns = 7;
    std::vector<double> scan, find;
    for (int i = 0; i < kRuns; ++i) {
        scan.push_back(ScanOnce(root.string(), found));
        find.push_back(FindOnce(root.string()));
    }
    const double s = Median(scan);
    const double f = Median(find);
    std::printf("files: %d, folders: %d, pictures found: %zu\n", files, kFolders, found);
    std::printf("FindPictures: %8.2f ms  %10.0f files/s (median of %d)\n", s * 1e3, files / s,
                kRuns);
    std::printf("find:         %8.2f ms  %10.0f files/s (median of %d)\n", f * 1e3, files / f,
                kRuns);
    std::printf("ratio FindPictures / find: %.2f\n", s / f);
    fs::remove_all(root);
    return 0;
}
