// The registry helpers on Windows: the real registry of the current user. Strings are stored
// as UTF-16 and read back as UTF-8; the value types and fallbacks are the same as with the
// hive file elsewhere.
#include "settings/Registry.h"

#include "platform/RegistryError.h"
#include "util/win32/WideText.h"

#include <cstring>
#include <optional>
#include <string>
#include <vector>
#include <windows.h>

namespace lumadeck {

namespace {

struct KeyCloser {
    HKEY key;
    ~KeyCloser() { RegCloseKey(key); }
};

struct RawValue {
    DWORD Type = REG_NONE;
    std::vector<BYTE> Data;
};

// The value's type and data; nothing when the key or value is missing or cannot be read.
std::optional<RawValue> ReadRaw(const std::string& Key, const std::string& Name) {
    if (Key.find('\0') != std::string::npos || Name.find('\0') != std::string::npos)
        return std::nullopt;
    HKEY key;
    if (RegOpenKeyExW(HKEY_CURRENT_USER, WideFromUtf8(Key).c_str(), 0, KEY_QUERY_VALUE, &key) !=
        ERROR_SUCCESS)
        return std::nullopt;
    KeyCloser closer{key};
    const std::wstring name = WideFromUtf8(Name);
    RawValue value;
    // The value may grow between asking its size and reading it: ask again then.
    for (int attempt = 0; attempt < 4; ++attempt) {
        DWORD size = 0;
        if (RegQueryValueExW(key, name.c_str(), nullptr, &value.Type, nullptr, &size) !=
            ERROR_SUCCESS)
            return std::nullopt;
        value.Data.resize(size);
        const LONG result =
            RegQueryValueExW(key, name.c_str(), nullptr, &value.Type, value.Data.data(), &size);
        if (result == ERROR_MORE_DATA) continue;
        if (result != ERROR_SUCCESS) return std::nullopt;
        value.Data.resize(size);
        return value;
    }
    return std::nullopt;
}

// A REG_DWORD of exactly four bytes; nothing on every other outcome.
std::optional<uint32_t> ReadDword(const std::string& Key, const std::string& Name) {
    const std::optional<RawValue> V = ReadRaw(Key, Name);
    if (!V || V->Type != REG_DWORD || V->Data.size() != 4) return std::nullopt;
    return V->Data[0] | (V->Data[1] << 8) | (V->Data[2] << 16) |
           (static_cast<uint32_t>(V->Data[3]) << 24);
}

void WriteRaw(const std::string& Key, const std::string& Name, DWORD Type, const void* Data,
              size_t Size) {
    if (Key.find('\0') != std::string::npos || Name.find('\0') != std::string::npos)
        throw ERegistryException(SetDataFailedMessage(Name), "zero character in the name");
    HKEY key;
    LONG result = RegCreateKeyExW(HKEY_CURRENT_USER, WideFromUtf8(Key).c_str(), 0, nullptr,
                                  REG_OPTION_NON_VOLATILE, KEY_SET_VALUE, nullptr, &key, nullptr);
    if (result != ERROR_SUCCESS)
        throw ERegistryException(SetDataFailedMessage(Name),
                                 "RegCreateKeyExW failed with " + std::to_string(result));
    KeyCloser closer{key};
    result = RegSetValueExW(key, WideFromUtf8(Name).c_str(), 0, Type,
                            static_cast<const BYTE*>(Data), static_cast<DWORD>(Size));
    if (result != ERROR_SUCCESS)
        throw ERegistryException(SetDataFailedMessage(Name),
                                 "RegSetValueExW failed with " + std::to_string(result));
}

} // namespace

// The registry keeps its values in memory already: a reader asks it value by value, with the
// rules of the helpers below, and has no hive of its own to load.
TRegReader::TRegReader() = default;

std::optional<uint32_t> TRegReader::ReadDword(const std::string& Key,
                                              const std::string& Name) const {
    return lumadeck::ReadDword(Key, Name);
}

std::string TRegReader::ReadString(const std::string& Key, const std::string& Name,
                                   const std::string& Default) const {
    const std::optional<RawValue> V = ReadRaw(Key, Name);
    if (!V) return Default;
    if (V->Data.empty()) return std::string();
    if (V->Type != REG_SZ && V->Type != REG_EXPAND_SZ) return Default;
    std::wstring text(V->Data.size() / sizeof(wchar_t), L'\0');
    std::memcpy(text.data(), V->Data.data(), text.size() * sizeof(wchar_t));
    return Utf8FromWide(std::wstring_view(text).substr(0, text.find(L'\0')));
}

void RegWriteInteger(const std::string& Key, const std::string& Name, int32_t Value) {
    const uint32_t bits = static_cast<uint32_t>(Value);
    const BYTE data[4] = {static_cast<BYTE>(bits), static_cast<BYTE>(bits >> 8),
                          static_cast<BYTE>(bits >> 16), static_cast<BYTE>(bits >> 24)};
    WriteRaw(Key, Name, REG_DWORD, data, sizeof data);
}

void RegWriteString(const std::string& Key, const std::string& Name, const std::string& Value) {
    // The text up to a zero character, and one terminating zero, as the system stores strings.
    const std::wstring text = WideFromUtf8(std::string_view(Value).substr(0, Value.find('\0')));
    WriteRaw(Key, Name, REG_SZ, text.c_str(), (text.size() + 1) * sizeof(wchar_t));
}

} // namespace lumadeck
