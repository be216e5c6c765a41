// The registry helpers' rules that are the same on every system; posix/ reads and writes the
// hive file, win32/ the system's registry.
#include "settings/Registry.h"

namespace lumadeck {

bool TRegReader::ReadBool(const std::string& Key, const std::string& Name, bool Default) const {
    std::optional<uint32_t> N = ReadDword(Key, Name);
    return N ? *N != 0 : Default;
}

int32_t TRegReader::ReadInteger(const std::string& Key, const std::string& Name,
                                int32_t Default) const {
    std::optional<uint32_t> N = ReadDword(Key, Name);
    return N ? static_cast<int32_t>(*N) : Default;
}

bool RegReadBool(const std::string& Key, const std::string& Name, bool Default) {
    return TRegReader().ReadBool(Key, Name, Default);
}

int32_t RegReadInteger(const std::string& Key, const std::string& Name, int32_t Default) {
    return TRegReader().ReadInteger(Key, Name, Default);
}

std::string RegReadString(const std::string& Key, const std::string& Name,
                          const std::string& Default) {
    return TRegReader().ReadString(Key, Name, Default);
}

void RegWriteBool(const std::string& Key, const std::string& Name, bool Value) {
    RegWriteInteger(Key, Name, Value ? 1 : 0);
}

} // namespace lumadeck
