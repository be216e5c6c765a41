/*
 * Gives the same two-stage access to a picture file through Win32 handles. The constructor opens
 * the file, takes its size and reads the first bytes; Open later reads a file of up to kReadWhole
 * bytes into FData or maps a larger one. FBytes views the content in both cases, and Release
 * applies only to a mapping. FFile holds the handle as an integer, with -1 meaning none, and Open
 * takes it over, so its later calls do nothing.
 */
#include "raster/PictureFile.h"

#include "util/Errors.h"
#include "util/win32/WideText.h"

#include <algorithm>
#include <cstdint>
#include <windows.h>

namespace lumadeck {
namespace {

// The system's own text for an error code, in the user's language.
std::string SystemMessage(DWORD error) {
    wchar_t* text = nullptr;
    const DWORD n = FormatMessageW(FORMAT_MESSAGE_ALLOCATE_BUFFER | FORMAT_MESSAGE_FROM_SYSTEM |
                                       FORMAT_MESSAGE_IGNORE_INSERTS,
                                   nullptr, error, 0, reinterpret_cast<LPWSTR>(&text), 0, nullptr);
    std::wstring message = n > 0 && text != nullptr ? std::wstring(text, n) : std::wstring();
    // FormatMessageW allocated this buffer itself; LocalFree accepts null when it failed.
    LocalFree(text);
    // System texts end in a full stop and a line break: "Access is denied.\r\n" becomes "Access is
    // denied".
    while (!message.empty() && (message.back() == L'\n' || message.back() == L'\r' ||
                                message.back() == L' ' || message.back() == L'.'))
        message.pop_back();
    if (message.empty()) return "Fehler " + std::to_string(error);
    return Utf8FromWide(message);
}

[[noreturn]] void CannotOpen(const std::string& fileName, DWORD error) {
    throw Error("Datei " + fileName + " kann nicht geöffnet werden. " + SystemMessage(error));
}

struct HandleCloser {
    HANDLE handle;
    ~HandleCloser() { CloseHandle(handle); }
};

HANDLE HandleOf(intptr_t file) {
    return reinterpret_cast<HANDLE>(file);
}

// Reads up to size bytes at offset; fewer only at the end of the file.
size_t ReadAt(HANDLE file, const std::string& fileName, uint8_t* buffer, size_t size,
              uint64_t offset) {
    size_t done = 0;
    while (done < size) {
        // The position travels with each read, split into two 32-bit halves: 5 GiB gives
        // OffsetHigh 1 and Offset 0x40000000.
        OVERLAPPED at{};
        at.Offset = static_cast<DWORD>(offset + done);
        at.OffsetHigh = static_cast<DWORD>((offset + done) >> 32);
        // ReadFile counts in 32 bits, so larger requests go in pieces of at most 1 GiB.
        const DWORD want = static_cast<DWORD>(std::min<size_t>(size - done, size_t{1} << 30));
        DWORD n = 0;
        if (!ReadFile(file, buffer + done, want, &n, &at)) {
            const DWORD error = GetLastError();
            // With an explicit position, a read starting at or past the end fails with this code
            // instead of returning 0 bytes.
            if (error == ERROR_HANDLE_EOF) break;
            CannotOpen(fileName, error);
        }
        if (n == 0) break; // the file shrank meanwhile
        done += n;
    }
    return done;
}

size_t PageSize() {
    static const size_t size = [] {
        SYSTEM_INFO info{};
        GetSystemInfo(&info);
        return static_cast<size_t>(info.dwPageSize);
    }();
    return size;
}

} // namespace

PictureFile::PictureFile(const std::string& fileName) : FName(fileName) {
    // c_str() would end at an embedded NUL and open a file of a different, shorter name.
    if (fileName.find('\0') != std::string::npos) CannotOpen(fileName, ERROR_INVALID_NAME);
    // The sharing flags let other programs write, rename or delete the file while it is open here.
    const HANDLE file = CreateFileW(WideFromUtf8(fileName).c_str(), GENERIC_READ,
                                    FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr,
                                    OPEN_EXISTING, FILE_FLAG_SEQUENTIAL_SCAN, nullptr);
    if (file == INVALID_HANDLE_VALUE) CannotOpen(fileName, GetLastError());
    try {
        // Only files on a disk: a pipe or a device must not block or stream forever.
        if (GetFileType(file) != FILE_TYPE_DISK) CannotOpen(fileName, ERROR_INVALID_FUNCTION);
        LARGE_INTEGER size{};
        if (!GetFileSizeEx(file, &size) || size.QuadPart < 0) CannotOpen(fileName, GetLastError());
        FSize = static_cast<uint64_t>(size.QuadPart);
        FHead.resize(64);
        FHead.resize(ReadAt(file, FName, FHead.data(), FHead.size(), 0));
    } catch (...) {
        // FFile is set only after this block, so the local handle has to be closed here before the
        // error goes on.
        CloseHandle(file);
        throw;
    }
    FFile = reinterpret_cast<intptr_t>(file);
}

PictureFile::~PictureFile() {
    if (FMapping != nullptr) UnmapViewOfFile(FMapping);
    if (FFile != -1) CloseHandle(HandleOf(FFile));
}

void PictureFile::Open() {
    if (FFile == -1) return;
    const HANDLE file = HandleOf(FFile);
    FFile = -1;
    HandleCloser closer{file};
    // Keeps the casts to size_t below from cutting the size short where size_t has 32 bits.
    if (FSize > SIZE_MAX / 2) CannotOpen(FName, ERROR_FILE_TOO_LARGE);
    if (FSize <= kReadWhole) {
        FData.resize(static_cast<size_t>(FSize));
        // Fewer bytes than FSize arrive if the file shrank since construction; FData, and so
        // FBytes, is cut to those read.
        FData.resize(ReadAt(file, FName, FData.data(), FData.size(), 0));
        FBytes = FData;
        return;
    }
    // Zero for both sizes means the file's current size, so mapping FSize bytes below fails if the
    // file has shrunk.
    const HANDLE mapping = CreateFileMappingW(file, nullptr, PAGE_READONLY, 0, 0, nullptr);
    if (mapping == nullptr) CannotOpen(FName, GetLastError());
    HandleCloser mappingCloser{mapping}; // the view keeps the mapping alive
    void* view = MapViewOfFile(mapping, FILE_MAP_READ, 0, 0, static_cast<size_t>(FSize));
    if (view == nullptr) CannotOpen(FName, GetLastError());
    FMapping = view;
    FBytes =
        std::span<const uint8_t>(static_cast<const uint8_t*>(view), static_cast<size_t>(FSize));
}

void PictureFile::Release(size_t offset) {
    if (FMapping == nullptr) return;
    // Only whole pages are given up: with 4096-byte pages, 10000 becomes 8192. FReleased therefore
    // stays on a page boundary, and an offset at or before it does nothing.
    offset = std::min(offset, FBytes.size()) / PageSize() * PageSize();
    if (offset <= FReleased) return;
    // Unlocking pages that are not locked takes them out of the working set.
    (void)VirtualUnlock(static_cast<uint8_t*>(FMapping) + FReleased, offset - FReleased);
    FReleased = offset;
}

} // namespace lumadeck
