// A second process for the picture index tests: another saver that uses the index (and may be
// killed at any moment), or another program that holds the database locked.
//
//   picture_index_helper rescan <index folder> <picture folder> <latency µs>
//       takes the list from the index (or scans), prints "ready <count>", then rescans again
//       and again, each folder listing slowed down by the latency, until killed
//   picture_index_helper scan-limited <index folder> <picture folder> <file size limit>
//       scans with files limited to the given size (a full disk) and prints "found <count>"
//   picture_index_helper hold <index folder>
//       takes an exclusive lock on the database, prints "locked" and waits until killed
#include "platform/FolderListing.h"
#include "slideshow/Discovery.h"
#include "slideshow/PictureCatalog.h"
#include "slideshow/PictureIndex.h"

#include <chrono>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <sqlite3.h>
#include <string>
#include <sys/resource.h>
#include <thread>
#include <unistd.h>
#include <vector>

using namespace lumadeck;

namespace {

int Rescan(const std::string& indexFolder, const std::string& folder, long latencyUs) {
    TFolderListingLatency latency;
    latency.PerFolderOpened = std::chrono::microseconds(latencyUs);
    latency.PerFolderStat = std::chrono::microseconds(latencyUs / 4);
    SetFolderListingLatency(latency);
    PictureCatalog catalog(folder, indexFolder, false);
    std::vector<std::string> pictures;
    if (!catalog.Load(pictures)) catalog.Scan(pictures, nullptr);
    catalog.WaitForBackground();
    std::printf("ready %zu\n", pictures.size());
    std::fflush(stdout);
    for (;;)
        catalog.RescanNow();
}

int ScanLimited(const std::string& indexFolder, const std::string& folder, long limit) {
    std::signal(SIGXFSZ, SIG_IGN); // writes beyond the limit fail with EFBIG instead
    rlimit rl{static_cast<rlim_t>(limit), static_cast<rlim_t>(limit)};
    setrlimit(RLIMIT_FSIZE, &rl);
    size_t count = 0;
    {
        PictureCatalog catalog(folder, indexFolder, false);
        std::vector<std::string> pictures;
        if (!catalog.Load(pictures)) catalog.Scan(pictures, nullptr);
        catalog.WaitForBackground();
        count = pictures.size();
    }
    std::printf("found %zu\n", count);
    return 0;
}

int Hold(const std::string& indexFolder) {
    sqlite3* db = nullptr;
    const std::string path = indexFolder + PictureIndex::FileName;
    if (sqlite3_open(path.c_str(), &db) != SQLITE_OK) return 2;
    // Exclusive locking mode keeps every lock, readers' included, until the end.
    if (sqlite3_exec(db,
                     "PRAGMA locking_mode=EXCLUSIVE; BEGIN EXCLUSIVE; "
                     "CREATE TABLE IF NOT EXISTS held(x); INSERT INTO held VALUES(1);",
                     nullptr, nullptr, nullptr) != SQLITE_OK)
        return 3;
    std::printf("locked\n");
    std::fflush(stdout);
    for (;;)
        pause();
}

} // namespace

int main(int argc, char** argv) {
    const std::vector<std::string> args(argv + 1, argv + argc);
    if (args.size() == 4 && args[0] == "rescan")
        return Rescan(args[1], args[2], std::strtol(args[3].c_str(), nullptr, 10));
    if (args.size() == 4 && args[0] == "scan-limited")
        return ScanLimited(args[1], args[2], std::strtol(args[3].c_str(), nullptr, 10));
    if (args.size() == 2 && args[0] == "hold") return Hold(args[1]);
    std::fprintf(stderr, "usage: see the top of PictureIndexHelper.cpp\n");
    return 2;
}
