/*
 * Lists folders and looks up single names through the Windows find functions. Both public
 * functions go through VisitMatches, which runs the search, closes its handle on every way out and
 * returns true only if the callback stopped it.
 */
#include "util/FolderEntries.h"

#include "util/win32/WideText.h"

#include <windows.h>

namespace lumadeck {

namespace {

struct FindCloser {
    HANDLE handle;
    ~FindCloser() { FindClose(handle); }
};

// Finds the entries that match Pattern; calls Visit with each until it returns true.
bool VisitMatches(const std::string& Pattern,
                  const std::function<bool(const WIN32_FIND_DATAW&)>& Visit) {
    // A zero byte would end the pattern early inside c_str() and search for something else.
    if (Pattern.find('\0') != std::string::npos) return false;
    WIN32_FIND_DATAW data;
    const HANDLE handle = FindFirstFileExW(WideFromUtf8(Pattern).c_str(), FindExInfoStandard, &data,
                                           FindExSearchNameMatch, nullptr, 0);
    if (handle == INVALID_HANDLE_VALUE) return false;
    FindCloser closer{handle};
    do {
        if (Visit(data)) return true;
    } while (FindNextFileW(handle, &data));
    return false;
}

} // namespace

bool VisitFolderEntries(const std::string& Folder,
                        const std::function<bool(const FolderEntry&)>& Visit) {
    // The pattern is appended directly, so Folder must end in a delimiter; an empty one means the
    // current folder. On Windows *.* also matches names without a dot.
    return VisitMatches(Folder + "*.*", [&](const WIN32_FIND_DATAW& data) {
        const std::wstring_view wide = data.cFileName;
        if (wide == L"." || wide == L"..") return false;
        const std::string name = Utf8FromWide(wide);
        const bool folder = (data.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) != 0;
        return Visit(FolderEntry{name, [folder] { return folder; }});
    });
}

// The path itself is the pattern, and the first match ends the search. A short name such as
// PROGRA~1 thus comes back as its long name; without a match the result stays empty.
std::string EntryNameOf(const std::string& Path) {
    std::string name;
    VisitMatches(Path, [&](const WIN32_FIND_DATAW& data) {
        name = Utf8FromWide(data.cFileName[0] ? data.cFileName : data.cAlternateFileName);
        return true;
    });
    return name;
}

} // namespace lumadeck
