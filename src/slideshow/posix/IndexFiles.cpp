/*
 * Supplies the POSIX file operations behind the picture index: finding and making its folder,
 * identifying files by device and inode, and locking between processes with flock. An
 * IndexLockFile opens its file on construction and keeps the descriptor until destruction. Check
 * IsOpen before Take, since a failed open leaves a negative descriptor. Release drops the lock but
 * leaves the file open, so Take can be called again.
 */
#include "slideshow/IndexFiles.h"

#include "platform/WorkerThread.h"
#include "slideshow/PictureIndex.h"

#include <cerrno>
#include <chrono>
#include <cstdlib>
#include <fcntl.h>
#include <filesystem>
#include <sys/file.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <thread>
#include <unistd.h>

namespace lumadeck {

std::string DefaultPictureIndexFolder() {
    const char* cache = std::getenv("XDG_CACHE_HOME");
    std::string base;
    // A relative path is ignored here and in HOME below; with neither usable the result is empty,
    // meaning no folder.
    if (cache != nullptr && cache[0] == '/') {
        base = cache;
    } else {
        const char* home = std::getenv("HOME");
        if (home == nullptr || home[0] != '/') return {};
        base = std::string(home) + "/.cache";
    }
    if (base.back() != '/') base += '/';
    return base + "lumadeck/";
}

bool IsAbsolutePath(const std::string& path) {
    return !path.empty() && path[0] == '/';
}

bool MakePrivateFolder(const std::string& folder) {
    std::error_code ec;
    std::filesystem::create_directories(folder, ec);
    // Users who read this folder could learn which pictures there are; keep it private.
    if (!ec) chmod(folder.c_str(), 0700);
    // A folder that already existed counts as success; passing ec makes a failed check return
    // false instead of throwing.
    return std::filesystem::is_directory(folder, ec);
}

// stat follows symbolic links, so a link gets its target's identity; on failure identity is left
// untouched.
bool FileIdentityOf(const std::string& path, TFolderIdentity& identity) {
    struct stat st {};
    if (stat(path.c_str(), &st) != 0) return false;
    identity.Device = static_cast<uint64_t>(st.st_dev);
    identity.Inode = static_cast<uint64_t>(st.st_ino);
    return true;
}

bool FileExists(const std::string& path) {
    struct stat st {};
    return stat(path.c_str(), &st) == 0;
}

void RemoveFile(const std::string& path) {
    unlink(path.c_str());
}

void MakeIndexThread(const char* name) {
    MakeBackgroundThread(name);
    // On Linux the nice value of the calling thread alone.
    const auto tid = static_cast<id_t>(syscall(SYS_gettid));
    (void)setpriority(PRIO_PROCESS, tid, 19);
}

IndexLockFile::IndexLockFile(const std::string& path)
    : FHandle(open(path.c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0600)) {}

IndexLockFile::~IndexLockFile() {
    if (FHandle >= 0) close(static_cast<int>(FHandle)); // drops the lock
}

bool IndexLockFile::IsOpen() const {
    return FHandle >= 0;
}

bool IndexLockFile::Take(Kind kind, bool wait) {
    // flock changes a lock held to the other kind by dropping it first.
    const int operation = (kind == Kind::Exclusive ? LOCK_EX : LOCK_SH) | LOCK_NB;
    // With wait, ten tries with nine pauses of 25 ms give up after about 225 ms; without it, one
    // try.
    for (int attempt = 0; attempt < (wait ? 10 : 1); ++attempt) {
        if (attempt > 0) std::this_thread::sleep_for(std::chrono::milliseconds(25));
        if (flock(static_cast<int>(FHandle), operation) == 0) return true;
        if (errno != EWOULDBLOCK && errno != EINTR) return false;
    }
    return false;
}

void IndexLockFile::Release() {
    flock(static_cast<int>(FHandle), LOCK_UN);
    FHeld = false;
}

} // namespace lumadeck
