#pragma once
// Listing the entries of one folder, the system's way (readdir on POSIX, FindFirstFileExW on
// Windows). Internal to the util library: FolderExists and LongNameOf build on it.
#include <functional>
#include <string>
#include <string_view>

namespace lumadeck {

// One entry of a listing. IsFolder is asked only when needed, because on POSIX it may cost a
// stat of the entry (symbolic links to folders count as folders).
struct FolderEntry {
    std::string_view Name;
    std::function<bool()> IsFolder;
};

// Calls Visit for every entry of Folder ("." and ".." skipped; hidden entries included) until
// Visit returns true. Folder ends in the path delimiter or is empty (the current folder).
// Returns false when the folder cannot be listed; otherwise whether Visit returned true.
bool VisitFolderEntries(const std::string& Folder,
                        const std::function<bool(const FolderEntry&)>& Visit);

// The name the file system keeps for the entry Path names (its long name on Windows), or empty
// when there is no such entry.
std::string EntryNameOf(const std::string& Path);

} // namespace lumadeck
