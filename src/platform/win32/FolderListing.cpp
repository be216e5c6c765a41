// Listing a folder with FindFirstFileExW. Names are UTF-16 at the system's boundary and UTF-8
// in the program. Junctions and symbolic links are followed: an entry that is a reparse point
// is opened (which resolves it) to see what it leads to, and the folder's identity is its
// volume serial number and file index, taken from the folder itself once opened, so a scan
// that reaches the same folder again through a link recognises it.
#include "platform/FolderListing.h"

#include "platform/Clock.h"
#include "util/win32/WideText.h"

#include <windows.h>

namespace lumadeck {

namespace {

struct HandleCloser {
    HANDLE handle;
    ~HandleCloser() { CloseHandle(handle); }
};

struct FindCloser {
    HANDLE handle;
    ~FindCloser() { FindClose(handle); }
};

// Paths longer than the classic limit need the "\\?\" form, which takes no '/' and no
// relative parts; drive paths and UNC paths get it when they are long.
std::wstring SystemPath(const std::string& path) {
    std::wstring wide = WideFromUtf8(path);
    if (wide.size() < MAX_PATH - 12) return wide;
    for (wchar_t& c : wide)
        if (c == L'/') c = L'\\';
    if (wide.rfind(L"\\\\?\\", 0) == 0) return wide;
    if (wide.size() > 2 && wide[1] == L':' && wide[2] == L'\\') return L"\\\\?\\" + wide;
    if (wide.rfind(L"\\\\", 0) == 0) return L"\\\\?\\UNC\\" + wide.substr(2);
    return wide;
}

// Opens what path leads to (through any links) to read its attributes and identity.
bool Resolve(const std::wstring& path, BY_HANDLE_FILE_INFORMATION& info) {
    // No access rights are needed for the information; FILE_FLAG_BACKUP_SEMANTICS opens
    // folders as well.
    const HANDLE h =
        CreateFileW(path.c_str(), 0, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE,
                    nullptr, OPEN_EXISTING, FILE_FLAG_BACKUP_SEMANTICS, nullptr);
    if (h == INVALID_HANDLE_VALUE) return false;
    HandleCloser closer{h};
    return GetFileInformationByHandle(h, &info) != 0;
}

TEntryKind KindOfAttributes(DWORD attributes) {
    if (attributes & FILE_ATTRIBUTE_DIRECTORY) return TEntryKind::Folder;
    if (attributes & FILE_ATTRIBUTE_DEVICE) return TEntryKind::Other;
    return TEntryKind::File;
}

// FILETIME counts 100 ns steps since 1601; the program counts nanoseconds since 1970.
int64_t ModifiedNs(const FILETIME& t) {
    constexpr int64_t kSteps1601To1970 = 116444736000000000;
    const int64_t steps = static_cast<int64_t>(uint64_t{t.dwHighDateTime} << 32 | t.dwLowDateTime);
    return (steps - kSteps1601To1970) * 100;
}

void SetIdentity(const BY_HANDLE_FILE_INFORMATION& info, TFolderIdentity& identity) {
    identity.Device = info.dwVolumeSerialNumber;
    identity.Inode = static_cast<uint64_t>(info.nFileIndexHigh) << 32 | info.nFileIndexLow;
}

// The folder's path with a separator at the end, in the system's form.
std::wstring FolderPath(const std::string& path) {
    std::string folder = path.empty() ? std::string(".") : path;
    if (folder.back() != '\\' && folder.back() != '/') folder += '\\';
    return SystemPath(folder);
}

} // namespace

bool StatFolder(const std::string& path, TFolderIdentity& identity, int64_t& modifiedNs) {
    if (path.find('\0') != std::string::npos) return false;
    BY_HANDLE_FILE_INFORMATION self{};
    if (!Resolve(FolderPath(path), self) || !(self.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY))
        return false;
    SetIdentity(self, identity);
    modifiedNs = ModifiedNs(self.ftLastWriteTime);
    return true;
}

bool ListFolder(const std::string& path, TFolderIdentity& identity,
                std::vector<TFolderEntry>& entries, const StopSignal* stop, int64_t* modifiedNs) {
    entries.clear();
    if (path.find('\0') != std::string::npos) return false;
    const std::wstring wideFolder = FolderPath(path);

    BY_HANDLE_FILE_INFORMATION self{};
    if (!Resolve(wideFolder, self) || !(self.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY))
        return false;
    SetIdentity(self, identity);
    if (modifiedNs != nullptr) *modifiedNs = ModifiedNs(self.ftLastWriteTime);

    WIN32_FIND_DATAW data;
    const HANDLE find = FindFirstFileExW((wideFolder + L"*").c_str(), FindExInfoBasic, &data,
                                         FindExSearchNameMatch, nullptr, FIND_FIRST_EX_LARGE_FETCH);
    if (find == INVALID_HANDLE_VALUE) {
        // An empty folder (not even "." and "..", as at a drive's root) lists as empty.
        return GetLastError() == ERROR_FILE_NOT_FOUND;
    }
    FindCloser closer{find};
    do {
        if (stop != nullptr && stop->Requested()) break;
        const std::wstring_view name = data.cFileName;
        if (name == L"." || name == L"..") continue;
        TEntryKind kind = KindOfAttributes(data.dwFileAttributes);
        if (data.dwFileAttributes & FILE_ATTRIBUTE_REPARSE_POINT) {
            // A link: what it leads to decides; a link that leads nowhere is Other.
            BY_HANDLE_FILE_INFORMATION target{};
            kind = Resolve(wideFolder + std::wstring(name), target)
                       ? KindOfAttributes(target.dwFileAttributes)
                       : TEntryKind::Other;
        }
        entries.push_back(TFolderEntry{Utf8FromWide(name), kind});
    } while (FindNextFileW(find, &data));
    return true;
}

} // namespace lumadeck
