#pragma once
// The slideshow's side of the picture index: the picture list of one folder tree taken from
// the index at once, the scan that fills the index, and the rescan in the background that
// lists again only the folders whose modification time (or identity) changed since they were
// stored.
//
// Every list it gives is the one FindPictureFiles would give for the tree as the index knows
// it: the same pictures in the same depth-first order, so ordering and resuming work on it
// exactly as on a scan. A folder that cannot be reached (a share offline) keeps its stored
// entries; a folder whose parent no longer lists it is dropped with everything below it.
//
// Use on the slideshow's worker: Load, or when it fails Scan; then at the end of each pass
// TakeFresh. The background work ends (and is waited for) when the catalog is destroyed.
#include "slideshow/PictureIndex.h"

#include <atomic>
#include <chrono>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <unordered_map>
#include <unordered_set>
#include <vector>

namespace lumadeck {

class StopSignal;

class PictureCatalog {
public:
    // folder: the picture folder (only absolute folders are indexed); indexFolder: where the
    // index lives (empty: nowhere). sortFresh: hand rescanned lists over sorted by name
    // (SortPicturesByName) rather than in scan order.
    PictureCatalog(const std::string& folder, const std::string& indexFolder, bool sortFresh);
    ~PictureCatalog();
    PictureCatalog(const PictureCatalog&) = delete;
    PictureCatalog& operator=(const PictureCatalog&) = delete;

    // Folders the last walk (Scan or rescan) listed anew, for measurements.
    size_t FoldersListed() const { return FListed; }

    // Whether there is an index to use for this folder.
    bool Active() const { return FIndex != nullptr; }
    // The list Load gave is in name order (SortPicturesByName) already.
    bool LoadedSorted() const { return FLoadedSorted; }

    // Appends the pictures the index holds for the folder, in scan order, and starts the
    // rescan in the background. False, adding nothing, when the index holds no complete walk
    // of the folder or no picture in it (then Scan).
    bool Load(std::vector<std::string>& pictures);

    // The scan of FindPictureFiles, taking the stored entries of folders that have not changed
    // since they were stored; what it lists is stored in the background afterwards. A stop
    // ends it as it ends that scan.
    void Scan(std::vector<std::string>& pictures, const StopSignal* stop);

    // Called at the end of each pass: the list of a completed rescan that differs from the
    // list given before, once; false while there is none. Once a rescan has ended, the next
    // one starts, for the pass after (at most one every five minutes).
    bool TakeFresh(std::vector<std::string>& pictures);

    // Waits until the background work has ended (for tests and measurements).
    void WaitForBackground();
    // Waits until the background work has ended or stop is requested.
    void WaitForBackground(const StopSignal& stop);

    // Runs on the calling thread what a rescan in the background does: lists the folders that
    // changed and stores them. Returns the rescanned list in scan order (valid until the next
    // rescan). For tests and measurements; not while the background works.
    const std::vector<std::string>& RescanNow();

    // Whether the last rescan patched the list of the walk before it (rather than walking the
    // whole stored tree again), for tests and measurements.
    bool LastRescanPatched() const { return FPatched; }

private:
    // A folder a walk entered: its path, its identity and the position of its first picture in
    // the walk's list. The pictures of a folder and of everything below it are one run of the
    // list from there, as the walk goes depth first.
    struct TWalkFolder {
        std::string Path;
        TFolderIdentity Identity;
        size_t Begin = 0;
    };
    // A walk's list in scan order and the folders it entered, in the order it entered them.
    struct TWalk {
        std::vector<std::string> Pictures;
        std::vector<TWalkFolder> Folders;
        bool MetAgain = false; // a folder was reached a second time (through a link)
    };

    // One folder of a walk: its stored entries when it has not changed since (or cannot be
    // reached now), else a new listing, noted for storing.
    bool List(const std::string& path, TFolderIdentity& identity,
              std::vector<TFolderEntry>& entries, const StopSignal* stop);
    void Walk(const std::string& root, TWalk& walk, const StopSignal* stop);
    // The records loaded that the walk since NoteLoadedRecords did not visit.
    std::vector<std::string> LeftBehind() const;
    // A rescan that patches the held walk: lists again only the trees below the folders that
    // changed and puts their lists in the place of the old ones. False, leaving the held walk
    // alone, when it cannot (no walk held, links that reach a folder twice, a stop): then the
    // whole stored tree is walked. gone: the folders no longer there.
    bool PatchHeld(std::vector<std::string>& gone, bool& changed);
    // Whether a folder of the held walk has changed since its record was made (as List sees it).
    bool Changed(const std::string& path) const;
    // FHeldSorted holds FHeld's list in name order.
    void EnsureSorted();
    // Stores the records listed so far; after a complete walk (gone not null) also the removal of
    // the folders in gone, and its list (unless the same list is stored already).
    void Flush(const std::vector<std::string>* gone, const std::vector<std::string>* list,
               const std::vector<std::string>* sorted, uint64_t fingerprint);
    void LoadRecords();
    // Looks at every stored folder (identity and modification time) before a rescan walks
    // them, several at once; the walk then takes the answers from FLooks.
    void LookAtFolders();
    // list in name order: the stored name order with the changes merged in, or sorted anew.
    std::vector<std::string> NameOrder(const std::vector<std::string>& list);
    void Background(bool rescan);
    void StartBackground(bool rescan);
    void NoteLoadedRecords();

    std::string FRoot; // the folder with the path delimiter at the end
    bool FSortFresh;
    std::unique_ptr<PictureIndex> FIndex;
    TFolderRecords FRecords;
    std::vector<std::string> FLoadedPaths; // records loaded, for removing those left behind
    std::unordered_set<std::string> FVisited;
    struct TFolderLook {
        bool Looked = false;
        bool Reached = false;
        TFolderIdentity Identity;
        int64_t ModifiedNs = 0;
    };
    std::unordered_map<std::string, TFolderLook> FLooks;
    std::vector<std::pair<std::string, TFolderRecord>> FChanged;
    bool FFlushWhileWalking = false;
    size_t FListed = 0;
    bool FRecordsLoaded = false;
    uint64_t FBaseline = 0;     // fingerprint of the list given last
    uint64_t FStoredPrint = 0;  // fingerprint of the list stored last
    bool FStoredSorted = false; // and whether it was stored in name order too
    bool FLoadedSorted = false;
    // The last complete walk (a scan or a rescan), held for the next rescan to patch, and its
    // list in name order when made (FHeldSortedValid).
    TWalk FHeld;
    bool FHeldValid = false;
    std::vector<std::string> FHeldSorted;
    bool FHeldSortedValid = false;
    uint64_t FHeldPrint = 0; // fingerprint of FHeld's list
    bool FPatched = false;
    bool FScanComplete = false;

    std::unique_ptr<StopSignal> FQuit;
    std::chrono::steady_clock::time_point FRescanStarted{};
    std::thread FThread;
    std::mutex FMutex;
    bool FBackgroundDone = true;
    bool FFreshReady = false;
    std::vector<std::string> FFresh;
};

} // namespace lumadeck
