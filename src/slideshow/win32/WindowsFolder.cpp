#include "slideshow/SlideShow.h"
#include "util/StrUtilsEx.h"
#include "util/win32/WideText.h"

#include <windows.h>

namespace lumadeck {

std::string GetWindowsFolder() {
    std::wstring folder(MAX_PATH, L'\0');
    for (;;) {
        const UINT n = GetWindowsDirectoryW(folder.data(), static_cast<UINT>(folder.size()));
        if (n == 0) return "C:\\Windows\\";
        if (n < folder.size()) {
            folder.resize(n);
            break;
        }
        folder.resize(n); // n counts the terminating zero when the buffer was too small
    }
    std::string path = Utf8FromWide(folder);
    AddBackslash(path);
    return path;
}

} // namespace lumadeck
