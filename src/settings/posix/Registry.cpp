/*
 * Answers reads from a hive snapshot taken when the reader is made, while each write opens a fresh
 * TRegistry, so an existing reader does not see later writes.
 */
#include "settings/Registry.h"

namespace lumadeck {

TRegReader::TRegReader() : FHive(TRegistry::Snapshot(HKEY_CURRENT_USER)) {}

// A REG_DWORD of exactly four bytes; nothing on every other outcome.
std::optional<uint32_t> TRegReader::ReadDword(const std::string& Key,
                                              const std::string& Name) const {
    try {
        // Opening the key on a copy leaves FHive unchanged for the next read.
        TRegistry Reg = FHive;
        if (!Reg.OpenKey(Key, false)) return std::nullopt;
        std::optional<TRegValue> V = Reg.ReadValue(Name);
        if (!V || V->Type != REG_DWORD || V->Data.size() != 4) return std::nullopt;
        // Lowest byte first: the bytes 2C 01 00 00 give 0x12C, which is 300.
        return V->Data[0] | (V->Data[1] << 8) | (V->Data[2] << 16) |
               (static_cast<uint32_t>(V->Data[3]) << 24);
    } catch (...) {
        return std::nullopt;
    }
}

std::string TRegReader::ReadString(const std::string& Key, const std::string& Name,
                                   const std::string& Default) const {
    try {
        TRegistry Reg = FHive;
        if (!Reg.OpenKey(Key, false)) return Default;
        std::optional<TRegValue> V = Reg.ReadValue(Name);
        if (!V) return Default;
        // Tested before the type, so a value without data gives the empty string whatever its
        // type.
        if (V->Data.empty()) return std::string();
        if (V->Type != REG_SZ && V->Type != REG_EXPAND_SZ) return Default;
        std::string Text(V->Data.begin(), V->Data.end());
        // Without a zero byte, find gives npos and substr keeps the whole text.
        return Text.substr(0, Text.find('\0'));
    } catch (...) {
        return Default;
    }
}

void RegWriteInteger(const std::string& Key, const std::string& Name, int32_t Value) {
    TRegistry Reg(HKEY_CURRENT_USER);
    Reg.OpenKey(Key, true); // a failure here shows as the failed write below
    Reg.WriteInteger(Name, Value);
}

void RegWriteString(const std::string& Key, const std::string& Name, const std::string& Value) {
    TRegistry Reg(HKEY_CURRENT_USER);
    // Passing true creates a missing key, where the reads pass false.
    Reg.OpenKey(Key, true);
    Reg.WriteString(Name, Value);
}

} // namespace lumadeck
