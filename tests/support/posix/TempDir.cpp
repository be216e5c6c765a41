#include "TempDir.h"

#include <cstdlib>
#include <dirent.h>
#include <fcntl.h>
#include <filesystem>
#include <stdexcept>
#include <sys/stat.h>
#include <unistd.h>

namespace lumadeck::test_support {

namespace {

struct Entry {
    std::string Name;
    bool IsFolder;
};

std::vector<Entry> ListFd(int fd) {
    std::vector<Entry> out;
    const int dup = ::dup(fd);
    DIR* d = fdopendir(dup);
    if (d == nullptr) {
        ::close(dup);
        return out;
    }
    // The duplicate shares the position of fd, which an earlier listing left at the end.
    rewinddir(d);
    while (dirent* e = readdir(d)) {
        const std::string n = e->d_name;
        if (n == "." || n == "..") continue;
        struct stat st {};
        const bool folder =
            fstatat(fd, n.c_str(), &st, AT_SYMLINK_NOFOLLOW) == 0 && S_ISDIR(st.st_mode);
        out.push_back(Entry{n, folder});
    }
    closedir(d);
    return out;
}

// Removes everything inside the folder fd. Subfolders are emptied the same way up to a depth
// that keeps the number of open descriptors small; below that, the content of each subfolder is
// moved up a level before the subfolder goes, so trees of any depth (and paths far beyond
// PATH_MAX) are removed too.
void EmptyFolder(int fd, int depth = 0) {
    constexpr int MaxOpenDepth = 32;
    unsigned long counter = 0;
    for (;;) {
        const std::vector<Entry> entries = ListFd(fd);
        if (entries.empty()) return;
        bool removedAny = false;
        for (const Entry& e : entries) {
            if (!e.IsFolder) {
                removedAny |= unlinkat(fd, e.Name.c_str(), 0) == 0;
                continue;
            }
            fchmodat(fd, e.Name.c_str(), 0700, 0); // a test may have taken the access away
            const int child = openat(fd, e.Name.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW);
            if (child >= 0) {
                if (depth < MaxOpenDepth) {
                    EmptyFolder(child, depth + 1);
                } else {
                    for (const Entry& ce : ListFd(child)) {
                        const std::string hoisted = ".hoisted-" + std::to_string(counter++);
                        renameat(child, ce.Name.c_str(), fd, hoisted.c_str());
                    }
                }
                ::close(child);
            }
            removedAny |= unlinkat(fd, e.Name.c_str(), AT_REMOVEDIR) == 0;
        }
        if (!removedAny) return; // what is left cannot go
    }
}

} // namespace

TempDir::TempDir(const std::string& prefix, const std::string& parent) {
    const std::filesystem::path base =
        parent.empty() ? std::filesystem::temp_directory_path() : std::filesystem::path(parent);
    std::string pattern = (base / (prefix + "-XXXXXX")).string();
    if (mkdtemp(pattern.data()) == nullptr) throw std::runtime_error("mkdtemp failed");
    FPath = pattern;
}

TempDir::~TempDir() {
    const int fd = ::open(FPath.c_str(), O_RDONLY | O_DIRECTORY);
    if (fd >= 0) {
        EmptyFolder(fd);
        ::close(fd);
    }
    ::rmdir(FPath.c_str());
}

} // namespace lumadeck::test_support
