/*
 * Reads string values from the real system registry and supplies that reader as the default. Each
 * call opens the key for reading and closes it again, so no handle outlives a call. A key or value
 * that cannot be read counts as absent, while a value of another type throws.
 */
#include "util/SystemRegistry.h"

#include "util/Errors.h"
#include "util/win32/WideText.h"

#include <windows.h>

namespace lumadeck {

namespace {

HKEY RootKey(SystemRegistryRoot root) {
    // Every root other than ClassesRoot maps to HKEY_LOCAL_MACHINE, so a new enumerator needs its
    // own case here.
    return root == SystemRegistryRoot::ClassesRoot ? HKEY_CLASSES_ROOT : HKEY_LOCAL_MACHINE;
}

struct KeyCloser {
    HKEY key;
    ~KeyCloser() { RegCloseKey(key); }
};

class Win32SystemRegistryReader : public SystemRegistryReader {
public:
    bool KeyExists(SystemRegistryRoot root, const std::string& key) const override {
        HKEY opened;
        if (RegOpenKeyExW(RootKey(root), WideFromUtf8(key).c_str(), 0, KEY_READ, &opened) !=
            ERROR_SUCCESS)
            return false;
        RegCloseKey(opened);
        return true;
    }

    std::string ReadString(SystemRegistryRoot root, const std::string& key,
                           const std::string& name) const override {
        HKEY opened;
        if (RegOpenKeyExW(RootKey(root), WideFromUtf8(key).c_str(), 0, KEY_READ, &opened) !=
            ERROR_SUCCESS)
            return {};
        // Closes the key on the early returns and also when the type check throws.
        KeyCloser closer{opened};
        const std::wstring wideName = WideFromUtf8(name);
        DWORD type = 0, size = 0;
        // This first query has no buffer and only fetches the type and the size in bytes.
        if (RegQueryValueExW(opened, wideName.c_str(), nullptr, &type, nullptr, &size) !=
            ERROR_SUCCESS)
            return {};
        if (type != REG_SZ && type != REG_EXPAND_SZ)
            throw Error("Ungültiger Datentyp für '" + name + "'");
        // One extra character leaves room for a partial last one. The text abc stored with its
        // terminator takes 8 bytes, so the buffer gets 5 characters.
        std::wstring text(size / sizeof(wchar_t) + 1, L'\0');
        DWORD bytes = static_cast<DWORD>(text.size() * sizeof(wchar_t));
        if (RegQueryValueExW(opened, wideName.c_str(), nullptr, &type,
                             reinterpret_cast<BYTE*>(text.data()), &bytes) != ERROR_SUCCESS)
            return {};
        text.resize(bytes / sizeof(wchar_t));
        // Up to the first zero: stored strings usually carry their terminator.
        return Utf8FromWide(std::wstring_view(text.c_str()));
    }
};

} // namespace

std::shared_ptr<const SystemRegistryReader> MakeSystemRegistryReader() {
    return std::make_shared<Win32SystemRegistryReader>();
}

} // namespace lumadeck
