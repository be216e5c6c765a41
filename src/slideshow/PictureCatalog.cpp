#include "slideshow/PictureCatalog.h"

#include "platform/Clock.h"
#include "slideshow/Discovery.h"
#include "slideshow/IndexFiles.h"
#include "util/StrUtilsEx.h"

#include <atomic>
#include <chrono>

namespace lumadeck {

namespace {

// Folders listed per write transaction during a rescan: a kill loses at most this much work,
// and no transaction keeps other processes' writers waiting long.
constexpr size_t kFoldersPerWrite = 256;

// A folder changed less than this long before it was listed may change again within the
// same tick of its modification time without the time moving on; such a folder is stored as
// not known to be current, so the next rescan lists it again.
constexpr int64_t kRacyNs = 2'000'000'000;

// Folder looks of a rescan made at once, each on its own thread.
constexpr size_t kLooksAtOnce = 8;

// At most one rescan in this time: each looks at every folder of the tree.
constexpr std::chrono::minutes kRescanEvery{5};

int64_t WallClockNs() {
    return std::chrono::duration_cast<std::chrono::nanoseconds>(
               std::chrono::system_clock::now().time_since_epoch())
        .count();
}

// An order-sensitive fingerprint of a list, to see whether a rescan changed anything.
uint64_t Fingerprint(const std::vector<std::string>& list) {
    uint64_t h = 1469598103934665603ull;
    for (const std::string& s : list) {
        for (unsigned char c : s)
            h = (h ^ c) * 1099511628211ull;
        h = (h ^ 0x100) * 1099511628211ull; // the end of one entry
    }
    return h;
}

} // namespace

PictureCatalog::PictureCatalog(const std::string& folder, const std::string& indexFolder,
                               bool sortFresh)
    : FSortFresh(sortFresh), FQuit(std::make_unique<StopSignal>()) {
    FRoot = folder;
    AddBackslash(FRoot);
    // A relative folder names different trees from different working folders.
    if (!IsAbsolutePath(FRoot) || indexFolder.empty()) return;
    FIndex = PictureIndex::Open(indexFolder);
    if (FIndex) FIndex->SetStop(FQuit.get());
}

PictureCatalog::~PictureCatalog() {
    FQuit->Request();
    if (FThread.joinable()) FThread.join();
}

bool PictureCatalog::Load(std::vector<std::string>& pictures) {
    if (!FIndex) return false;
    const size_t before = pictures.size();
    if (!FIndex->LoadList(FRoot, pictures, FBaseline, FSortFresh ? CollationIdentity() : "",
                          FLoadedSorted))
        return false;
    FStoredPrint = FBaseline;
    FStoredSorted = FLoadedSorted;
    if (pictures.size() == before) return false; // nothing to show: scan, as without an index
    // The folder records are read by the rescan, off the way to the first picture.
    StartBackground(true);
    return true;
}

void PictureCatalog::LoadRecords() {
    if (FRecordsLoaded) return;
    FRecordsLoaded = true;
    if (FIndex) FIndex->Load(FRoot, FRecords);
}

void PictureCatalog::NoteLoadedRecords() {
    FLoadedPaths.clear();
    FLoadedPaths.reserve(FRecords.size());
    for (const auto& [path, record] : FRecords)
        FLoadedPaths.push_back(path);
}

void PictureCatalog::Scan(std::vector<std::string>& pictures, const StopSignal* stop) {
    if (!FIndex) {
        FindPictureFiles(FRoot, pictures, stop);
        return;
    }
    // Records of an earlier walk that did not get to its end are still good where their
    // folders have not changed.
    LoadRecords();
    NoteLoadedRecords();
    std::vector<std::string> found;
    Walk(found, stop);
    if (stop != nullptr && stop->Requested()) {
        // Nothing may be removed, nor a list stored, after a walk that was cut short.
        FVisited.clear();
    } else {
        FBaseline = Fingerprint(found);
        FScanned = found;
        FScanComplete = true;
    }
    pictures.insert(pictures.end(), std::make_move_iterator(found.begin()),
                    std::make_move_iterator(found.end()));
    StartBackground(false);
}

void PictureCatalog::Walk(std::vector<std::string>& pictures, const StopSignal* stop) {
    FVisited.clear();
    FListed = 0;
    FindPictureFiles(
        FRoot, pictures, stop,
        [&](const std::string& path, TFolderIdentity& identity,
            std::vector<TFolderEntry>& entries) { return List(path, identity, entries, stop); });
}

bool PictureCatalog::List(const std::string& path, TFolderIdentity& identity,
                          std::vector<TFolderEntry>& entries, const StopSignal* stop) {
    auto it = FRecords.find(path);
    auto useStored = [&]() {
        if (!DecodeFolderEntries(it->second.Entries, entries)) return false;
        identity = it->second.Identity;
        return true;
    };
    FVisited.insert(path);
    if (it != FRecords.end()) {
        TFolderIdentity now;
        int64_t modified = 0;
        bool reached = false;
        const auto looked = FLooks.find(path);
        if (looked != FLooks.end()) {
            reached = looked->second.Reached;
            now = looked->second.Identity;
            modified = looked->second.ModifiedNs;
        } else {
            reached = StatFolder(path, now, modified);
        }
        if (!reached) {
            // Cannot be reached now (a share offline, access taken away): its pictures stay
            // until it is back. A folder really gone is no longer listed by its parent.
            if (useStored()) return true;
        } else if (now == it->second.Identity && modified == it->second.ModifiedNs &&
                   modified != 0 && useStored()) {
            return true;
        }
    }
    std::vector<TFolderEntry> listed;
    int64_t modified = 0;
    ++FListed;
    if (!ListFolder(path, identity, listed, stop, &modified)) {
        return it != FRecords.end() && useStored();
    }
    entries.clear();
    for (TFolderEntry& e : listed) {
        if (e.Kind == TEntryKind::Folder ||
            (e.Kind == TEntryKind::File && IsPictureFileName(e.Name)))
            entries.push_back(std::move(e));
    }
    if (stop != nullptr && stop->Requested()) return true; // maybe cut short: not stored
    TFolderRecord record;
    record.Identity = identity;
    const int64_t now = WallClockNs();
    record.ModifiedNs = (modified > now - kRacyNs) ? 0 : modified;
    record.Entries = EncodeFolderEntries(entries);
    FChanged.emplace_back(path, record);
    FRecords[path] = std::move(record);
    if (FFlushWhileWalking && FChanged.size() >= kFoldersPerWrite)
        Flush(false, nullptr, nullptr, 0);
    return true;
}

void PictureCatalog::Flush(bool walkComplete, const std::vector<std::string>* list,
                           const std::vector<std::string>* sorted, uint64_t fingerprint) {
    if (!FIndex || !FIndex->Usable()) {
        FChanged.clear();
        return;
    }
    std::vector<std::string> gone;
    if (walkComplete) {
        for (const std::string& path : FLoadedPaths) {
            if (!FVisited.count(path)) gone.push_back(path);
        }
        for (const std::string& path : gone)
            FRecords.erase(path);
    }
    PictureIndex::TRootList root{FRoot, list, fingerprint, sorted,
                                 sorted != nullptr ? CollationIdentity() : std::string()};
    const bool storeList = walkComplete && list != nullptr &&
                           (fingerprint != FStoredPrint || (sorted != nullptr && !FStoredSorted));
    if (FChanged.empty() && gone.empty() && !storeList) return; // nothing new to write
    // Written in slices, so that no transaction keeps another process waiting long.
    size_t from = 0;
    do {
        const size_t to = std::min(FChanged.size(), from + kFoldersPerWrite);
        std::vector<std::pair<std::string, TFolderRecord>> slice(
            std::make_move_iterator(FChanged.begin() + static_cast<ptrdiff_t>(from)),
            std::make_move_iterator(FChanged.begin() + static_cast<ptrdiff_t>(to)));
        const bool last = to == FChanged.size();
        const bool ok = FIndex->Store(slice, last ? gone : std::vector<std::string>{},
                                      last && storeList ? &root : nullptr);
        // The show is ending: what is stored stays, the rest is listed again next time.
        if (!ok || FQuit->Requested()) break;
        if (last && storeList) {
            FStoredPrint = fingerprint;
            FStoredSorted = sorted != nullptr;
        }
        from = to;
    } while (from < FChanged.size());
    FChanged.clear();
}

void PictureCatalog::StartBackground(bool rescan) {
    if (FThread.joinable() || !FIndex) return;
    if (rescan) FRescanStarted = std::chrono::steady_clock::now();
    {
        std::lock_guard lock(FMutex);
        FBackgroundDone = false;
    }
    try {
        FThread = std::thread([this, rescan] { Background(rescan); });
    } catch (...) {
        // No thread: the index is not refreshed this time.
        std::lock_guard lock(FMutex);
        FBackgroundDone = true;
    }
}

void PictureCatalog::Background(bool rescan) {
    // The rescan gives way to everything else on the machine.
    MakeIndexThread("lumadeck-index");
    try {
        if (!rescan) {
            // Storing what the scan listed; a walk cut short is stored as far as it got.
            std::vector<std::string> sorted;
            if (FScanComplete && FSortFresh) {
                sorted = FScanned;
                SortPicturesByName(sorted);
            }
            Flush(FScanComplete, FScanComplete ? &FScanned : nullptr,
                  FScanComplete && FSortFresh ? &sorted : nullptr, FBaseline);
            FScanned.clear();
            FScanned.shrink_to_fit();
            FScanComplete = false;
        } else {
            std::vector<std::string> fresh = RescanNow();
            const uint64_t print = Fingerprint(fresh);
            if (!FQuit->Requested() && !fresh.empty() && print != FBaseline) {
                FBaseline = print;
                if (FSortFresh && FRescanSorted.empty()) fresh = NameOrder(fresh);
                if (FSortFresh && !FRescanSorted.empty()) fresh = std::move(FRescanSorted);
                std::lock_guard lock(FMutex);
                FFresh = std::move(fresh);
                FFreshReady = true;
            }
        }
    } catch (...) {
        // Out of memory, or the like: the show goes on with the list it has.
    }
    std::lock_guard lock(FMutex);
    FBackgroundDone = true;
}

std::vector<std::string> PictureCatalog::RescanNow() {
    LoadRecords();
    NoteLoadedRecords();
    std::vector<std::string> fresh;
    LookAtFolders();
    FFlushWhileWalking = true;
    Walk(fresh, FQuit.get());
    FFlushWhileWalking = false;
    FLooks.clear();
    const bool complete = !FQuit->Requested();
    const uint64_t print = Fingerprint(fresh);
    FRescanSorted.clear();
    // The name order is made here (off the worker) when the list changed, or is not stored in
    // it yet, so the next start in that order need not sort.
    const bool sort = complete && FSortFresh && (print != FStoredPrint || !FStoredSorted);
    if (sort) FRescanSorted = NameOrder(fresh);
    Flush(complete, complete ? &fresh : nullptr, sort ? &FRescanSorted : nullptr, print);
    return fresh;
}

void PictureCatalog::LookAtFolders() {
    FLooks.clear();
    std::vector<std::pair<const std::string*, TFolderLook*>> looks;
    looks.reserve(FRecords.size());
    for (const auto& [path, record] : FRecords) {
        const auto it = FLooks.emplace(path, TFolderLook{}).first;
        looks.emplace_back(&it->first, &it->second);
    }
    // Each look at a share is a round trip; several at once hide most of their latency.
    std::atomic<size_t> next{0};
    auto look = [&]() {
        for (size_t i; (i = next.fetch_add(1)) < looks.size() && !FQuit->Requested();) {
            TFolderLook& l = *looks[i].second;
            l.Reached = StatFolder(*looks[i].first, l.Identity, l.ModifiedNs);
            l.Looked = true;
        }
    };
    std::vector<std::thread> lookers;
    try {
        for (size_t t = 1; t < kLooksAtOnce && t * 64 < looks.size(); ++t) {
            lookers.emplace_back([&look] {
                MakeIndexThread("lumadeck-look");
                look();
            });
        }
    } catch (...) {
        // Fewer threads: the looks take longer.
    }
    look();
    for (std::thread& t : lookers)
        t.join();
    // A stop may leave looks undone; the walk looks at those itself.
    for (auto it = FLooks.begin(); it != FLooks.end();)
        it = it->second.Looked ? std::next(it) : FLooks.erase(it);
}

std::vector<std::string> PictureCatalog::NameOrder(const std::vector<std::string>& list) {
    std::vector<std::string> sorted;
    uint64_t print = 0;
    bool inNameOrder = false;
    // The name order stored last needs only the changes merged in.
    if (FStoredSorted && FIndex &&
        FIndex->LoadList(FRoot, sorted, print, CollationIdentity(), inNameOrder) && inNameOrder) {
        ResortPictures(sorted, list);
        return sorted;
    }
    sorted = list;
    SortPicturesByName(sorted);
    return sorted;
}

bool PictureCatalog::TakeFresh(std::vector<std::string>& pictures) {
    bool taken = false;
    {
        std::lock_guard lock(FMutex);
        if (FFreshReady) {
            pictures = std::move(FFresh);
            FFresh.clear();
            FFreshReady = false;
            taken = true;
        }
        if (!FBackgroundDone) return taken;
    }
    // The last rescan has ended: the next one starts now, for the pass after this one; but not
    // over and over for a short list on a large tree.
    if (std::chrono::steady_clock::now() - FRescanStarted < kRescanEvery) return taken;
    if (FThread.joinable()) FThread.join();
    StartBackground(true);
    return taken;
}

void PictureCatalog::WaitForBackground(const StopSignal& stop) {
    for (;;) {
        {
            std::lock_guard lock(FMutex);
            if (FBackgroundDone) return;
        }
        if (stop.WaitUntil(std::chrono::steady_clock::now() + std::chrono::milliseconds(20)))
            return;
    }
}

void PictureCatalog::WaitForBackground() {
    if (FThread.joinable()) FThread.join();
}

} // namespace lumadeck
