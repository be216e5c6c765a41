#include "IndexTestTree.h"

#include <windows.h>

namespace lumadeck::testing_support {

bool SetFolderTimeAgo(const std::string& path, int seconds) {
    // The C library's utime opens no folders; the system's own call does with backup semantics.
    const HANDLE h = CreateFileA(path.c_str(), FILE_WRITE_ATTRIBUTES,
                                 FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr,
                                 OPEN_EXISTING, FILE_FLAG_BACKUP_SEMANTICS, nullptr);
    if (h == INVALID_HANDLE_VALUE) return false;
    FILETIME now;
    GetSystemTimeAsFileTime(&now);
    ULARGE_INTEGER t;
    t.LowPart = now.dwLowDateTime;
    t.HighPart = now.dwHighDateTime;
    t.QuadPart -= static_cast<ULONGLONG>(seconds) * 10'000'000; // 100 ns steps
    FILETIME then{t.LowPart, t.HighPart};
    const bool ok = SetFileTime(h, nullptr, &then, &then) != 0;
    CloseHandle(h);
    return ok;
}

} // namespace lumadeck::testing_support
