#pragma once
// What the picture index needs of the system it runs on: its cache folder, the lock file that
// all processes using the index share, the identity of the database file, and the low priority
// of its threads. One implementation per system (posix/, win32/ IndexFiles.cpp); the index
// itself is the same everywhere. Paths are UTF-8.
#include "platform/FolderListing.h"

#include <cstdint>
#include <string>

namespace lumadeck {

// Whether path names the same file from any working folder: "/..." on POSIX systems; a drive
// path "X:\..." or a network path "\\server\share\..." on Windows.
bool IsAbsolutePath(const std::string& path);

// Makes folder and its parents where missing, readable by the user alone where the system
// keeps such rights per folder. False when it is not a folder afterwards.
bool MakePrivateFolder(const std::string& folder);

// The identity (device and inode, or volume serial number and file index) of the file at path.
// False when there is no such file.
bool FileIdentityOf(const std::string& path, TFolderIdentity& identity);

bool FileExists(const std::string& path);
// Removes the file at path; a missing file is no failure.
void RemoveFile(const std::string& path);

// Names the calling thread and lowers its priority to the system's lowest (the index's
// background work gives way to everything else, the slideshow's worker included).
void MakeIndexThread(const char* name);

// A lock file that every process using the index holds shared, and one process at a time
// exclusive (to make the database again). On POSIX systems flock, on Windows LockFileEx; the
// system drops the lock when the process ends, however it ends.
class IndexLockFile {
public:
    enum class Kind { Shared, Exclusive };

    // Opens (making it when missing) the lock file at path; no lock is held yet.
    explicit IndexLockFile(const std::string& path);
    ~IndexLockFile();
    IndexLockFile(const IndexLockFile&) = delete;
    IndexLockFile& operator=(const IndexLockFile&) = delete;

    bool IsOpen() const;
    // Changes the lock held (none, or the other kind) to kind, trying for a short while when
    // another process holds one that conflicts. On failure the lock held before is held again
    // where the system allows (a change between kinds is not atomic on either system).
    bool Lock(Kind kind);
    // One attempt, without waiting.
    bool TryLock(Kind kind);

private:
    bool Change(Kind kind, bool wait);
    // Takes a lock of kind, dropping one held before (posix/, win32/).
    bool Take(Kind kind, bool wait);
    void Release(); // and FHeld false

    intptr_t FHandle = -1;
    bool FHeld = false;
    Kind FKind = Kind::Shared;
};

} // namespace lumadeck
