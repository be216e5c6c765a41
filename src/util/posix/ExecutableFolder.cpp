#include "util/ExecutableFolder.h"

#include "util/CoreUtils.h"

#include <climits>
#include <cstdlib>
#include <memory>
#include <unistd.h>

namespace lumadeck {

std::string ExecutableFolder() {
    std::string folder = ResolvedFolderOf("/proc/self/exe");
    if (!folder.empty()) return folder;
    // Without /proc the executable cannot be found; the start-up folder is the best stand-in.
    std::unique_ptr<char, decltype(&std::free)> cwd(getcwd(nullptr, 0), &std::free);
    return FolderOfFile(cwd ? std::string(cwd.get()) + "/" : std::string("/"));
}

std::string ResolvedFolderOf(const std::string& link) {
    if (char* resolved = realpath(link.c_str(), nullptr)) {
        std::string path(resolved);
        std::free(resolved);
        return FolderOfFile(path);
    }
    // A running executable that has been deleted or replaced resolves to a name that no
    // longer exists; /proc still reports where it was.
    char buf[PATH_MAX];
    const ssize_t n = readlink(link.c_str(), buf, sizeof buf);
    if (n <= 0 || n >= static_cast<ssize_t>(sizeof buf) || buf[0] != '/') return {};
    return FolderOfFile(std::string_view(buf, static_cast<size_t>(n)));
}

} // namespace lumadeck
