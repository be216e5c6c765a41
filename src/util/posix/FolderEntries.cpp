/*
 * Lists a folder through the POSIX directory calls and checks whether a single path names an
 * entry. VisitFolderEntries hands the entries to the visitor one by one and returns true only when
 * the visitor stopped it; a folder that cannot be opened and one read to its end both give false.
 */
#include "util/FolderEntries.h"

#include "util/PathDelim.h"

#include <dirent.h>
#include <memory>
#include <sys/stat.h>

namespace lumadeck {

namespace {

struct DirCloser {
    void operator()(DIR* dir) const { closedir(dir); }
};

} // namespace

bool VisitFolderEntries(const std::string& Folder,
                        const std::function<bool(const FolderEntry&)>& Visit) {
    std::unique_ptr<DIR, DirCloser> dir(opendir(Folder.empty() ? "." : Folder.c_str()));
    if (!dir) return false;
    while (const dirent* entry = readdir(dir.get())) {
        const std::string_view name = entry->d_name;
        if (name == "." || name == "..") continue;
        const unsigned char type = entry->d_type;
        DIR* const d = dir.get();
        // The name and the folder test point into the record of the current readdir call, so the
        // visitor must not keep them beyond its own call.
        const FolderEntry e{name, [d, entry, type] {
                                if (type == DT_DIR) return true;
                                // Links and entries of unknown type need a stat call, made only
                                // when the visitor asks. It follows links, so a link to a folder
                                // counts as a folder.
                                if (type != DT_LNK && type != DT_UNKNOWN) return false;
                                struct stat st;
                                return fstatat(dirfd(d), entry->d_name, &st, 0) == 0 &&
                                       S_ISDIR(st.st_mode);
                            }};
        if (Visit(e)) return true;
    }
    return false;
}

std::string EntryNameOf(const std::string& Path) {
    // POSIX keeps one name per entry: the long name is the entry's own name, if it is there.
    const auto slash = Path.rfind(PathDelim);
    const std::string name = slash == std::string::npos ? Path : Path.substr(slash + 1);
    if (name.empty()) return {};
    struct stat st {};
    // lstat does not follow a link, so a link whose target is gone still has a name.
    if (::lstat(Path.c_str(), &st) != 0) return {};
    return name;
}

} // namespace lumadeck
