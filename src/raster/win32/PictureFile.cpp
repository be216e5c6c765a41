#include "PictureFile.h"

#include "Errors.h"
#include "win32/WideText.h"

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
    LocalFree(text);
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

} // namespace

std::vector<uint8_t> ReadPictureFile(const std::string& fileName) {
    if (fileName.find('\0') != std::string::npos) CannotOpen(fileName, ERROR_INVALID_NAME);
    const HANDLE file = CreateFileW(WideFromUtf8(fileName).c_str(), GENERIC_READ,
                                    FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE,
                                    nullptr, OPEN_EXISTING, FILE_FLAG_SEQUENTIAL_SCAN, nullptr);
    if (file == INVALID_HANDLE_VALUE) CannotOpen(fileName, GetLastError());
    HandleCloser closer{file};
    if (GetFileType(file) != FILE_TYPE_DISK) CannotOpen(fileName, ERROR_INVALID_FUNCTION);
    LARGE_INTEGER size{};
    if (!GetFileSizeEx(file, &size)) CannotOpen(fileName, GetLastError());
    if (size.QuadPart < 0 || static_cast<uint64_t>(size.QuadPart) > kMaxPictureFileSize)
        CannotOpen(fileName, ERROR_FILE_TOO_LARGE);
    std::vector<uint8_t> data(static_cast<size_t>(size.QuadPart));
    size_t done = 0;
    while (done < data.size()) {
        DWORD n = 0;
        const DWORD want = static_cast<DWORD>(std::min<size_t>(data.size() - done, 1u << 30));
        if (!ReadFile(file, data.data() + done, want, &n, nullptr))
            CannotOpen(fileName, GetLastError());
        if (n == 0) break; // the file shrank meanwhile
        done += n;
    }
    data.resize(done);
    return data;
}

} // namespace lumadeck
