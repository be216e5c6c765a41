#include "slideshow/CollationKey.h"

#include "slideshow/Discovery.h"
#include "util/win32/WideText.h"

#include <string>
#include <windows.h>

namespace lumadeck {

std::wstring CollationKey(const std::string& path) {
    const std::wstring wide = WideFromUtf8(path);
    if (wide.empty()) return {};
    const DWORD flags = LCMAP_SORTKEY | NORM_IGNORECASE;
    const int size = LCMapStringEx(LOCALE_NAME_USER_DEFAULT, flags, wide.c_str(),
                                   static_cast<int>(wide.size()), nullptr, 0, nullptr, nullptr, 0);
    if (size <= 0) return wide;
    std::string bytes(static_cast<size_t>(size), '\0');
    LCMapStringEx(LOCALE_NAME_USER_DEFAULT, flags, wide.c_str(), static_cast<int>(wide.size()),
                  reinterpret_cast<LPWSTR>(bytes.data()), size, nullptr, nullptr, 0);
    // The sort key is a string of bytes ending in a zero byte; one byte per character keeps
    // the byte order under plain comparison.
    while (!bytes.empty() && bytes.back() == '\0')
        bytes.pop_back();
    std::wstring key;
    key.reserve(bytes.size());
    for (char b : bytes)
        key.push_back(static_cast<wchar_t>(static_cast<unsigned char>(b)));
    return key;
}

std::string CollationIdentity() {
    // The sort keys above depend on the user's locale and on the version of the system's
    // sorting tables for it.
    wchar_t name[LOCALE_NAME_MAX_LENGTH] = {};
    if (GetUserDefaultLocaleName(name, LOCALE_NAME_MAX_LENGTH) == 0) return {};
    std::string id = "sortkey;collate=" + Utf8FromWide(name);
    NLSVERSIONINFOEX version{};
    version.dwNLSVersionInfoSize = sizeof(version);
    if (GetNLSVersionEx(COMPARE_STRING, name, &version)) {
        id += ";nls=" + std::to_string(version.dwNLSVersion) + "." +
              std::to_string(version.dwDefinedVersion);
    }
    return id;
}

} // namespace lumadeck
