#include "util/FileUtils.h"

#include "util/AsciiCase.h"
#include "util/FolderEntries.h"
#include "util/PathDelim.h"
#include "util/StrUtilsEx.h"

#include <string>

namespace lumadeck {

bool FolderExists(std::string_view path) {
    if (path.size() < 2 && path != std::string_view(&PathDelim, 1)) return false;
    if (path.find('\0') != std::string_view::npos) return false; // no file name holds a NUL
    std::string p(path);
    AddBackslash(p);

    // The parent is the folder part of p without its final delimiter; a root ("/", "C:\") is
    // its own parent, and a name without any separator lives in the current folder.
    const std::string_view whole = p;
    const std::string_view body = whole.substr(0, whole.size() - 1);
    const size_t cut = body.find_last_of(PathSeparators);
    std::string parent(cut == std::string_view::npos ? std::string_view{}
                                                     : body.substr(0, cut + 1));
    AddBackslash(parent);
    if (body.empty()) parent = p;

    // p = parent + name + delimiter: the name to look for is what lies between.
    const std::string_view wanted = whole.substr(parent.size(), whole.size() - parent.size() - 1);
    return VisitFolderEntries(parent, [&](const FolderEntry& entry) {
        if (parent == whole) return true; // a root exists once it lists anything
        return !wanted.empty() && EqualsIgnoringAsciiCase(entry.Name, wanted) && entry.IsFolder();
    });
}

std::string_view FileExtension(std::string_view fileName) {
    const size_t dot = fileName.rfind('.');
    if (dot == std::string_view::npos) return {};
    const size_t separator = fileName.find_last_of(PathSeparators);
    if (separator != std::string_view::npos && separator > dot) return {};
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
