#include "FileUtils.h"

#include "AsciiCase.h"
#include "StrUtilsEx.h"

#include <dirent.h>
#include <fcntl.h>
#include <memory>
#include <string>
#include <sys/stat.h>

namespace lumadeck {

namespace {

struct DirCloser {
    void operator()(DIR* dir) const { closedir(dir); }
};

// Whether the entry `name` of the open folder is a folder, following symbolic links.
bool IsFolderEntry(DIR* dir, const dirent& entry) {
    if (entry.d_type == DT_DIR) return true;
    if (entry.d_type != DT_LNK && entry.d_type != DT_UNKNOWN) return false;
    struct stat st;
    return fstatat(dirfd(dir), entry.d_name, &st, 0) == 0 && S_ISDIR(st.st_mode);
}

} // namespace

bool FolderExists(std::string_view path) {
    if (path.size() < 2 && path != "/") return false;
    if (path.find('\0') != std::string_view::npos) return false; // no file name holds a NUL
    std::string p(path);
    AddBackslash(p);

    // The parent is everything up to and including the last '/' before the final one; the
    // root is its own parent, and a name without any '/' lives in the current folder.
    const std::string_view whole = p;
    std::string_view parent;
    if (whole == "/") {
        parent = whole;
    } else {
        const size_t cut = whole.find_last_of('/', whole.size() - 2);
        if (cut != std::string_view::npos) parent = whole.substr(0, cut + 1);
    }

    std::unique_ptr<DIR, DirCloser> dir(
        opendir(parent.empty() ? "." : std::string(parent).c_str()));
    if (!dir) return false;
    // p = parent + name + "/": the name to look for is what lies between.
    const std::string_view wanted = whole.substr(parent.size(), whole.size() - parent.size() - 1);
    while (const dirent* entry = readdir(dir.get())) {
        const std::string_view name = entry->d_name;
        if (name == "." || name == "..") continue;
        if (parent == whole) return true; // the root exists once it lists anything
        if (!wanted.empty() && EqualsIgnoringAsciiCase(name, wanted) &&
            IsFolderEntry(dir.get(), *entry))
            return true;
    }
    return false;
}

std::string_view FileExtension(std::string_view fileName) {
    const size_t dot = fileName.find_last_of("./");
    if (dot == std::string_view::npos || fileName[dot] != '.') return {};
    return fileName.substr(dot);
}

bool IsBitmapFile(std::string_view fileName) {
    return EqualsIgnoringAsciiCase(FileExtension(fileName), ".bmp");
}

bool IsJpegFile(std::string_view fileName) {
    const std::string_view ext = FileExtension(fileName);
    return EqualsIgnoringAsciiCase(ext, ".jpg") || EqualsIgnoringAsciiCase(ext, ".jpeg");
}

bool IsGifFile(std::string_view fileName) {
    return EqualsIgnoringAsciiCase(FileExtension(fileName), ".gif");
}

} // namespace lumadeck
