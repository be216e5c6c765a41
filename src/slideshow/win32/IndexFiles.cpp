// The picture index on Windows: its folder is in the user's local application data (never
// roamed to other machines), the lock between processes is LockFileEx's, and a file's identity
// is its volume serial number and file index.
#include "slideshow/IndexFiles.h"

#include "platform/WorkerThread.h"
#include "slideshow/PictureIndex.h"
#include "util/win32/WideText.h"

#include <chrono>
#include <filesystem>
#include <thread>
#include <windows.h>
// After windows.h, which they need.
#include <knownfolders.h>
#include <shlobj.h>

namespace lumadeck {

namespace {

HANDLE OpenForInformation(const std::string& path) {
    // No access rights are needed for the information; FILE_FLAG_BACKUP_SEMANTICS opens
    // folders as well.
    return CreateFileW(WideFromUtf8(path).c_str(), 0,
                       FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr,
                       OPEN_EXISTING, FILE_FLAG_BACKUP_SEMANTICS, nullptr);
}

HANDLE AsHandle(intptr_t h) {
    return reinterpret_cast<HANDLE>(h);
}

} // namespace

std::string DefaultPictureIndexFolder() {
    PWSTR wide = nullptr;
    std::string folder;
    if (SHGetKnownFolderPath(FOLDERID_LocalAppData, 0, nullptr, &wide) == S_OK && wide != nullptr)
        folder = Utf8FromWide(wide);
    CoTaskMemFree(wide);
    if (folder.empty()) return {};
    if (folder.back() != '\\') folder += '\\';
    return folder + "Lumadeck\\";
}

bool IsAbsolutePath(const std::string& path) {
    auto separator = [](char c) { return c == '\\' || c == '/'; };
    const bool drive = path.size() >= 3 &&
                       ((path[0] >= 'A' && path[0] <= 'Z') || (path[0] >= 'a' && path[0] <= 'z')) &&
                       path[1] == ':' && separator(path[2]);
    const bool network = path.size() >= 3 && separator(path[0]) && separator(path[1]);
    return drive || network;
}

bool MakePrivateFolder(const std::string& folder) {
    // The local application data folder is the user's own already.
    const std::filesystem::path path(std::u8string(folder.begin(), folder.end()));
    std::error_code ec;
    std::filesystem::create_directories(path, ec);
    return std::filesystem::is_directory(path, ec);
}

bool FileIdentityOf(const std::string& path, TFolderIdentity& identity) {
    const HANDLE h = OpenForInformation(path);
    if (h == INVALID_HANDLE_VALUE) return false;
    BY_HANDLE_FILE_INFORMATION info{};
    const bool ok = GetFileInformationByHandle(h, &info) != 0;
    CloseHandle(h);
    if (!ok) return false;
    identity.Device = info.dwVolumeSerialNumber;
    identity.Inode = static_cast<uint64_t>(info.nFileIndexHigh) << 32 | info.nFileIndexLow;
    return true;
}

bool FileExists(const std::string& path) {
    return GetFileAttributesW(WideFromUtf8(path).c_str()) != INVALID_FILE_ATTRIBUTES;
}

void RemoveFile(const std::string& path) {
    DeleteFileW(WideFromUtf8(path).c_str());
}

void MakeIndexThread(const char* name) {
    MakeBackgroundThread(name);
    SetThreadPriority(GetCurrentThread(), THREAD_PRIORITY_LOWEST);
}

IndexLockFile::IndexLockFile(const std::string& path) {
    // Not inherited by child processes; others may open, write and delete it meanwhile.
    const HANDLE h = CreateFileW(WideFromUtf8(path).c_str(), GENERIC_READ | GENERIC_WRITE,
                                 FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr,
                                 OPEN_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr);
    FHandle = h == INVALID_HANDLE_VALUE ? -1 : reinterpret_cast<intptr_t>(h);
}

IndexLockFile::~IndexLockFile() {
    if (IsOpen()) CloseHandle(AsHandle(FHandle)); // drops the lock
}

bool IndexLockFile::IsOpen() const {
    return FHandle != -1;
}

bool IndexLockFile::Take(Kind kind, bool wait) {
    // A handle cannot change the kind of a lock it holds: the old one goes first, as flock
    // does it on POSIX systems. The lock covers the file's first byte, whether it exists or not.
    if (FHeld) Release();
    const DWORD flags =
        LOCKFILE_FAIL_IMMEDIATELY | (kind == Kind::Exclusive ? LOCKFILE_EXCLUSIVE_LOCK : 0);
    for (int attempt = 0; attempt < (wait ? 10 : 1); ++attempt) {
        if (attempt > 0) std::this_thread::sleep_for(std::chrono::milliseconds(25));
        OVERLAPPED at{};
        if (LockFileEx(AsHandle(FHandle), flags, 0, 1, 0, &at)) return true;
        if (GetLastError() != ERROR_LOCK_VIOLATION) return false;
    }
    return false;
}

void IndexLockFile::Release() {
    OVERLAPPED at{};
    UnlockFileEx(AsHandle(FHandle), 0, 1, 0, &at);
    FHeld = false;
}

} // namespace lumadeck
