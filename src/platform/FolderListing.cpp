#include "FolderListing.h"

#include "Clock.h"
#include "PseudoFileSystem.h"

#include <cerrno>
#include <cstring>
#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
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

} // namespace

bool ListFolder(const std::string& path, TFolderIdentity& identity,
                std::vector<TFolderEntry>& entries, const StopSignal* stop) {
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

    for (;;) {
        if (stop != nullptr && stop->Requested()) break;
        errno = 0;
        struct dirent* e = readdir(dir);
        if (e == nullptr) {
            if (errno != 0) {
                // A read error part-way: keep what was read, as a listing that ends there.
            }
            break;
        }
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
