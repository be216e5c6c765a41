#pragma once
// The picture index: a cache, kept in an SQLite database, of what the folders of picture trees
// held when they were last listed, so that a start can take its picture list from it at once
// instead of walking a slow share. Per folder it keeps the folder's identity, its modification
// time and its entries (pictures and subfolders, in listing order); per picture folder tree
// (root) the picture list of the last walk over all of it, ready to be taken at start.
//
// A cache, never a source of errors: nothing here throws. A database that is missing, damaged
// or of another layout is made again from scratch (when no other process has it open); one
// that cannot be opened, read or written (read-only or full disk, locked by another process)
// makes the calls fail, and the caller goes on without it. Several processes share the file:
// it is in WAL mode, so readers never wait for a writer, and every write is one short
// transaction.
#include "platform/FolderListing.h"

#include <cstdint>
#include <memory>
#include <string>
#include <unordered_map>
#include <vector>

struct sqlite3;

namespace lumadeck {

class IndexLockFile;
class StopSignal;

// One folder as it was last listed. Entries holds the subfolders and pictures in listing
// order, encoded by EncodeFolderEntries.
struct TFolderRecord {
    TFolderIdentity Identity;
    int64_t ModifiedNs = 0; // 0: not known to be current; list it again
    std::string Entries;
};

// Folder path (ending in the path delimiter) to its record.
using TFolderRecords = std::unordered_map<std::string, TFolderRecord>;

// Entries as stored: per entry one kind byte ('d' folder, 'p' picture), the name and a zero
// byte. Only folders and files are kept; Other entries are left out.
std::string EncodeFolderEntries(const std::vector<TFolderEntry>& entries);
// The entries back; false (entries empty) when the text is not a valid encoding.
bool DecodeFolderEntries(const std::string& encoded, std::vector<TFolderEntry>& entries);

// ${XDG_CACHE_HOME:-$HOME/.cache}/lumadeck/ (XDG_CACHE_HOME only when absolute); empty when
// neither gives an absolute folder. On Windows the Lumadeck folder in the user's local
// application data. (posix/, win32/ IndexFiles.cpp)
std::string DefaultPictureIndexFolder();

class PictureIndex {
public:
    // The database file's name in its folder; the number is the layout's version.
    static constexpr const char* FileName = "picture-index-2.sqlite";

    // Opens (making folder and database when needed) the index in folder. Null when it cannot
    // be used now.
    static std::unique_ptr<PictureIndex> Open(const std::string& folder);
    ~PictureIndex();
    PictureIndex(const PictureIndex&) = delete;
    PictureIndex& operator=(const PictureIndex&) = delete;

    // The picture list of the last complete walk over root (ending in the path delimiter) and its
    // fingerprint: in name order (sorted set) when collation is not empty and a list sorted
    // under that collation is stored, else in scan order. False when there is none or the
    // index cannot be read.
    bool LoadList(const std::string& root, std::vector<std::string>& pictures,
                  uint64_t& fingerprint, const std::string& collation, bool& sorted);

    // The records of root (ending in the path delimiter) and every folder below it. False when the
    // index cannot be read (the records are then empty).
    bool Load(const std::string& root, TFolderRecords& records);

    // The list of a complete walk over Root (every path starts with Root), in scan order and
    // (when Sorted is set) in name order under Collation.
    struct TRootList {
        std::string Root;
        const std::vector<std::string>* Pictures = nullptr;
        uint64_t Fingerprint = 0;
        const std::vector<std::string>* Sorted = nullptr;
        std::string Collation;
    };

    // Stores the records (replacing those of the same paths) and removes the records of the
    // paths in gone, in one transaction; with list, also the list of a complete walk. False
    // when the write failed; the index is then left alone by later calls of this object.
    bool Store(const std::vector<std::pair<std::string, TFolderRecord>>& records,
               const std::vector<std::string>& gone, const TRootList* list = nullptr);

    // False once a read or write has failed.
    bool Usable() const { return FDb != nullptr; }

    // Once stop is requested, waits for another process's lock end at once (the call then
    // fails). May be null; must outlive this object.
    void SetStop(const StopSignal* stop) { FStop = stop; }

private:
    PictureIndex(std::string folder, std::unique_ptr<IndexLockFile> lock);
    bool Connect(bool& damaged);
    // Writes the parts of list that are not stored yet, removes those no list of its root uses
    // any more, and the root's row; inside Store's transaction.
    bool StoreList(const TRootList& list);
    // Removes a damaged database and makes a new one; false when another process has it open
    // or the new one cannot be made.
    bool Rebuild();
    // After a failed read: rebuilds a damaged database, or leaves the index alone. False.
    bool Failed(int rc);
    void Disconnect();
    // The database file is still the one opened (not deleted or replaced by hand).
    bool StillOurs() const;

    // SQLite's busy handler: waits in short steps up to FWaitMs, less once FStop is requested.
    static int WaitWhileBusy(void* self, int attempts);

    std::string FFolder;
    std::string FPath;
    const StopSignal* FStop = nullptr;
    int FWaitMs = 0;
    std::unique_ptr<IndexLockFile> FLock;
    sqlite3* FDb = nullptr;
    TFolderIdentity FIdentity; // of the database file
};

} // namespace lumadeck
