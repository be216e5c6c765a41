#include "platform/FolderListing.h"

#include "platform/Clock.h"
#include "platform/PseudoFileSystem.h"

#include <atomic>
#include <cerrno>
#include <cstring>
#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <thread>
#include <unistd.h>

namespace lumadeck {

namespace {

TEntryKind KindOfStat(const struct stat& st) {
    if (S_ISDIR(st.st_mode)) return TEntryKind::Folder;
    if (S_ISREG(st.st_mode)) return TEntryKind::File;
    return TEntryKind::Other;
}

// Closes the directory stream on every path out.
struct DirCloser {
    DIR* Dir;
    ~DirCloser() {
        if (Dir != nullptr) closedir(Dir);
    }
};

// The injected latency in microseconds; read on every listing, so kept atomic.
std::atomic<int64_t> gOpenLatency{0};
std::atomic<int64_t> gThousandLatency{0};
std::atomic<int64_t> gStatLatency{0};

void Wait(const std::atomic<int64_t>& micros) {
    const int64_t us = micros.load(std::memory_order_relaxed);
    if (us > 0) std::this_thread::sleep_for(std::chrono::microseconds(us));
}

// The per-entry share of the latency, pro rata, once a listing has read its entries.
void WaitForEntries(size_t entries) {
    const int64_t us = gThousandLatency.load(std::memory_order_relaxed);
    if (us > 0 && entries > 0)
        std::this_thread::sleep_for(
            std::chrono::microseconds(us * static_cast<int64_t>(entries) / 1000));
}

int64_t ModifiedNs(const struct stat& st) {
    return static_cast<int64_t>(st.st_mtim.tv_sec) * 1'000'000'000 +
           static_cast<int64_t>(st.st_mtim.tv_nsec);
}

} // namespace

void SetFolderListingLatency(const TFolderListingLatency& latency) {
    gOpenLatency.store(latency.PerFolderOpened.count(), std::memory_order_relaxed);
    gThousandLatency.store(latency.PerThousandEntries.count(), std::memory_order_relaxed);
    gStatLatency.store(latency.PerFolderStat.count(), std::memory_order_relaxed);
}

bool StatFolder(const std::string& path, TFolderIdentity& identity, int64_t& modifiedNs) {
    Wait(gStatLatency);
    struct stat st {};
    if (stat(path.empty() ? "." : path.c_str(), &st) != 0 || !S_ISDIR(st.st_mode)) return false;
    identity.Device = static_cast<uint64_t>(st.st_dev);
    identity.Inode = static_cast<uint64_t>(st.st_ino);
    modifiedNs = ModifiedNs(st);
    return true;
}

bool ListFolder(const std::string& path, TFolderIdentity& identity,
                std::vector<TFolderEntry>& entries, const StopSignal* stop, int64_t* modifiedNs) {
    entries.clear();
    const char* name = path.empty() ? "." : path.c_str();
    // O_NONBLOCK: opening a FIFO that has been put where a folder was expected must not hang;
    // O_DIRECTORY makes such an open fail instead.
    int fd = open(name, O_RDONLY | O_DIRECTORY | O_CLOEXEC | O_NONBLOCK);
    if (fd < 0) return false;
    struct stat self {};
    if (fstat(fd, &self) != 0 || OnPseudoFileSystem(fd)) {
        close(fd);
        return false;
    }
    DIR* dir = fdopendir(fd);
    if (dir == nullptr) {
        close(fd);
        return false;
    }
    DirCloser closer{dir};
    identity.Device = static_cast<uint64_t>(self.st_dev);
    identity.Inode = static_cast<uint64_t>(self.st_ino);
    if (modifiedNs != nullptr) *modifiedNs = ModifiedNs(self);
    Wait(gOpenLatency);

    size_t entriesRead = 0;
    for (;;) {
        if (stop != nullptr && stop->Requested()) break;
        errno = 0;
        struct dirent* e = readdir(dir);
        if (e == nullptr) {
            WaitForEntries(entriesRead);
            if (errno != 0) {
                // A read error part-way: keep what was read, as a listing that ends there.
            }
            break;
        }
        ++entriesRead;
        const char* n = e->d_name;
        if (n[0] == '.' && (n[1] == 0 || (n[1] == '.' && n[2] == 0))) continue;

        TEntryKind kind;
        switch (e->d_type) {
        case DT_DIR:
            kind = TEntryKind::Folder;
            break;
        case DT_REG:
            kind = TEntryKind::File;
            break;
        case DT_LNK:
        case DT_UNKNOWN: {
            // Follow the link (or find out what the entry is) relative to the open folder.
            struct stat st {};
            if (fstatat(dirfd(dir), n, &st, 0) == 0) {
                kind = KindOfStat(st);
            } else {
                kind = TEntryKind::Other;
            }
            break;
        }
        default:
            kind = TEntryKind::Other;
            break;
        }
        entries.push_back(TFolderEntry{std::string(n), kind});
    }
    return true;
}

} // namespace lumadeck
