#pragma once
// The registry helpers of the program: every call opens the key under HKEY_CURRENT_USER, does
// its one read or write and closes the key again. Nothing is cached between calls.
//
// Key is a path relative to HKEY_CURRENT_USER with backslash separators ("Software\\Lumadeck").
// Reads never fail: a missing key or value, a value of the wrong type or size, or any error of
// the store gives Default. Writes create the key when needed and throw ERegistryException
// (a lumadeck::Error, declared in RegistryError.h) with the message
// "Konnte Daten für '<Name>' nicht setzen" when they fail.
#include "platform/RegistryHive.h"

#include <cstdint>
#include <optional>
#include <string>

namespace lumadeck {

// A REG_DWORD; any non-zero number reads as true.
bool RegReadBool(const std::string& Key, const std::string& Name, bool Default);
// A REG_DWORD of exactly four bytes.
int32_t RegReadInteger(const std::string& Key, const std::string& Name, int32_t Default);
// A REG_SZ or REG_EXPAND_SZ (not expanded), up to its first zero byte. An existing value with
// no data reads as the empty string, not as Default.
std::string RegReadString(const std::string& Key, const std::string& Name,
                          const std::string& Default);

// Many values from one look at the store: the hive is read and parsed once, when the reader
// is made, and each read answers from that snapshot by the rules of the helpers above (which
// are each a reader of their own). For loading a whole table of values. On Windows the store
// is the system's registry, which keeps its values in memory: each read asks it.
class TRegReader {
public:
    TRegReader();
    bool ReadBool(const std::string& Key, const std::string& Name, bool Default) const;
    int32_t ReadInteger(const std::string& Key, const std::string& Name, int32_t Default) const;
    std::string ReadString(const std::string& Key, const std::string& Name,
                           const std::string& Default) const;

private:
    std::optional<uint32_t> ReadDword(const std::string& Key, const std::string& Name) const;
    TRegistry FHive;
};

// Stored as REG_DWORD 0 or 1.
void RegWriteBool(const std::string& Key, const std::string& Name, bool Value);
// Stored as REG_DWORD (two's complement). Colours go through here as well.
void RegWriteInteger(const std::string& Key, const std::string& Name, int32_t Value);
// Stored as REG_SZ: the text and one terminating zero byte.
void RegWriteString(const std::string& Key, const std::string& Name, const std::string& Value);

} // namespace lumadeck
