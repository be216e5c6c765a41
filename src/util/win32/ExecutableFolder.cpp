#include "util/ExecutableFolder.h"

#include "util/CoreUtils.h"
#include "util/win32/WideText.h"

#include <windows.h>

namespace lumadeck {

std::string ExecutableFolder() {
    // The buffer grows until the whole name fits (names may exceed MAX_PATH).
    std::wstring name(MAX_PATH, L'\0');
    for (;;) {
        const DWORD n = GetModuleFileNameW(nullptr, name.data(), static_cast<DWORD>(name.size()));
        if (n == 0) break;
        if (n < name.size()) {
            name.resize(n);
            return FolderOfFile(Utf8FromWide(name));
        }
        if (name.size() >= 32768) break; // the longest name Windows has
        name.resize(name.size() * 2);
    }
    std::wstring cwd(GetCurrentDirectoryW(0, nullptr), L'\0');
    cwd.resize(GetCurrentDirectoryW(static_cast<DWORD>(cwd.size()), cwd.data()));
    return FolderOfFile(Utf8FromWide(cwd) + "\\");
}

} // namespace lumadeck
