#pragma once
// The registry of the current user, kept in a hive file:
// ${XDG_CONFIG_HOME:-$HOME/.config}/lumadeck/user.reg (REGEDIT4 text, UTF-8). It stands in for
// HKEY_CURRENT_USER; the other roots have no hive here, so nothing can be read or written there.
//
// Reading takes no lock and never creates a file or folder: a write replaces the hive in one
// rename, so a reader always sees a whole old or a whole new file. A write reads, changes and
// writes the hive under an exclusive flock() on user.reg.lock beside it, through a temporary
// file that is flushed to disk before the rename. Before a write replaces a hive that could not
// be read whole, the old file is kept as user.reg.bad.
#include "platform/HiveDocument.h"
#include "platform/RegistryError.h"

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>

namespace lumadeck {

// The hive file of the current user; empty when there is no home folder to put it in.
std::string HiveFilePath();

// The hive as it is on disk now; an empty document when there is no file. Throws Error when the
// file exists but cannot be read.
THiveDocument LoadHive();

// Reads, changes and writes the hive under its lock. Change returns false when it changed
// nothing; then nothing is written. Throws Error (with the reason) when the hive cannot be
// written; the hive on disk is then unchanged.
void UpdateHive(const std::function<bool(THiveDocument&)>& Change);

enum class TRegRoot { ClassesRoot, CurrentUser, LocalMachine, Users, CurrentConfig };
inline constexpr TRegRoot HKEY_CLASSES_ROOT = TRegRoot::ClassesRoot;
inline constexpr TRegRoot HKEY_CURRENT_USER = TRegRoot::CurrentUser;
inline constexpr TRegRoot HKEY_LOCAL_MACHINE = TRegRoot::LocalMachine;
inline constexpr TRegRoot HKEY_USERS = TRegRoot::Users;
inline constexpr TRegRoot HKEY_CURRENT_CONFIG = TRegRoot::CurrentConfig;

// Registry access in the manner of the component library: open one key, read or write its
// values, close it. Every read and write goes to the file, so nothing goes stale; a registry
// made by Snapshot reads from one copy of the hive instead.
class TRegistry {
public:
    explicit TRegistry(TRegRoot Root = HKEY_CURRENT_USER) : FRoot(Root) {}

    // A registry whose reads (OpenKey without creating, ReadValue) all answer from the hive as
    // it is now: one read and one parse of the file for any number of values, and copies share
    // it. A hive that cannot be read gives what a failed read gives, every time. Writes still
    // go to the file, which the snapshot does not see.
    static TRegistry Snapshot(TRegRoot Root = HKEY_CURRENT_USER);

    // Key is relative to the root, parts separated by backslashes; a leading or trailing
    // backslash is ignored and "" is the root itself. Without CanCreate a missing key is not
    // opened; with it the key is created (a write of the hive). False when the key could not be
    // opened or created.
    bool OpenKey(const std::string& Key, bool CanCreate);
    void CloseKey();
    bool KeyOpen() const { return FOpen; }

    // The value with its type and data; nothing when the value is missing, no key is open or
    // the hive cannot be read. Never throws.
    std::optional<TRegValue> ReadValue(const std::string& Name) const;
    bool ValueExists(const std::string& Name) const { return ReadValue(Name).has_value(); }

    // Sets a value of the open key. Throws ERegistryException "Konnte Daten für '<Name>' nicht
    // setzen" when no key is open or the hive cannot be written.
    void WriteValue(const std::string& Name, const TRegValue& Value);
    void WriteInteger(const std::string& Name, int32_t Value);
    void WriteString(const std::string& Name, const std::string& Value);

private:
    // The hive to read from: the snapshot, or the file as it is now. Throws Error when it
    // cannot be read.
    THiveDocument const& Hive(std::optional<THiveDocument>& Fresh) const;

    TRegRoot FRoot;
    std::string FKey; // full path, root included
    bool FOpen = false;
    bool FFromSnapshot = false;
    std::shared_ptr<const THiveDocument> FSnapshot; // null in a snapshot: the hive was unreadable
};

} // namespace lumadeck
