#include "slideshow/PictureCatalog.h"

#include "platform/Clock.h"
#include "slideshow/Discovery.h"
#include "slideshow/IndexFiles.h"
#include "util/StrUtilsEx.h"

#include <algorithm>
#include <atomic>
#include <chrono>
#include <functional>
#include <string_view>
#include <unordered_map>
#include <unordered_set>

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
    // Each path's own hash (eight bytes at a time), chained in order.
    uint64_t h = 0x9E3779B97F4A7C15ull ^ list.size();
    for (const std::string& s : list) {
        h = (h ^ static_cast<uint64_t>(std::hash<std::string>{}(s))) * 0xff51afd7ed558ccdull;
        h ^= h >> 32;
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
    FVisited.clear();
    FListed = 0;
    TWalk walk;
    Walk(FRoot, walk, stop);
    pictures.insert(pictures.end(), walk.Pictures.begin(), walk.Pictures.end());
    if (stop != nullptr && stop->Requested()) {
        // Nothing may be removed, nor a list stored, after a walk that was cut short.
        FVisited.clear();
    } else {
        FBaseline = Fingerprint(walk.Pictures);
        FHeldPrint = FBaseline;
        FHeld = std::move(walk);
        FHeldValid = true;
        FScanComplete = true;
    }
    StartBackground(false);
}

void PictureCatalog::Walk(const std::string& root, TWalk& walk, const StopSignal* stop) {
    std::unordered_set<TFolderIdentity, TFolderIdentityHash> entered;
    FindPictureFiles(root, walk.Pictures, stop,
                     [&](const std::string& path, TFolderIdentity& identity,
                         std::vector<TFolderEntry>& entries) {
                         if (!List(path, identity, entries, stop)) return false;
                         // The scan enters a folder the first time its identity comes up.
                         if (entered.insert(identity).second)
                             walk.Folders.push_back({path, identity, walk.Pictures.size()});
                         else
                             walk.MetAgain = true;
                         return true;
                     });
}

std::vector<std::string> PictureCatalog::LeftBehind() const {
    std::vector<std::string> gone;
    for (const std::string& path : FLoadedPaths) {
        if (!FVisited.count(path)) gone.push_back(path);
    }
    return gone;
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
        Flush(nullptr, nullptr, nullptr, 0);
    return true;
}

void PictureCatalog::Flush(const std::vector<std::string>* gone,
                           const std::vector<std::string>* list,
                           const std::vector<std::string>* sorted, uint64_t fingerprint) {
    const bool walkComplete = gone != nullptr;
    if (!FIndex || !FIndex->Usable()) {
        FChanged.clear();
        return;
    }
    static const std::vector<std::string> kNone;
    if (gone == nullptr) gone = &kNone;
    for (const std::string& path : *gone)
        FRecords.erase(path);
    PictureIndex::TRootList root{FRoot, list, fingerprint, sorted,
                                 sorted != nullptr ? CollationIdentity() : std::string()};
    const bool storeList = walkComplete && list != nullptr &&
                           (fingerprint != FStoredPrint || (sorted != nullptr && !FStoredSorted));
    if (FChanged.empty() && gone->empty() && !storeList) return; // nothing new to write
    // Written in slices, so that no transaction keeps another process waiting long.
    size_t from = 0;
    do {
        const size_t to = std::min(FChanged.size(), from + kFoldersPerWrite);
        std::vector<std::pair<std::string, TFolderRecord>> slice(
            std::make_move_iterator(FChanged.begin() + static_cast<ptrdiff_t>(from)),
            std::make_move_iterator(FChanged.begin() + static_cast<ptrdiff_t>(to)));
        const bool last = to == FChanged.size();
        const bool ok =
            FIndex->Store(slice, last ? *gone : kNone, last && storeList ? &root : nullptr);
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
            if (FScanComplete && FSortFresh) EnsureSorted();
            const std::vector<std::string> gone =
                FScanComplete ? LeftBehind() : std::vector<std::string>{};
            Flush(FScanComplete ? &gone : nullptr, FScanComplete ? &FHeld.Pictures : nullptr,
                  FScanComplete && FSortFresh ? &FHeldSorted : nullptr, FHeldPrint);
            FScanComplete = false;
        } else {
            const std::vector<std::string>& fresh = RescanNow();
            if (!FQuit->Requested() && FHeldValid && !fresh.empty() && FHeldPrint != FBaseline) {
                // The worker gets a copy: the held list stays for the next rescan to patch.
                std::vector<std::string> given;
                if (FSortFresh) {
                    EnsureSorted();
                    given = FHeldSorted;
                } else {
                    given = fresh;
                }
                FBaseline = FHeldPrint;
                std::lock_guard lock(FMutex);
                FFresh = std::move(given);
                FFreshReady = true;
            }
        }
    } catch (...) {
        // Out of memory, or the like: the show goes on with the list it has, and the next
        // rescan walks the whole tree.
        FHeldValid = false;
        FHeldSortedValid = false;
    }
    std::lock_guard lock(FMutex);
    FBackgroundDone = true;
}

const std::vector<std::string>& PictureCatalog::RescanNow() {
    LoadRecords();
    FListed = 0;
    LookAtFolders();
    FFlushWhileWalking = true;
    std::vector<std::string> gone;
    bool changed = false;
    FPatched = PatchHeld(gone, changed);
    bool complete = true;
    if (FPatched) {
        if (changed) FHeldPrint = Fingerprint(FHeld.Pictures);
    } else {
        NoteLoadedRecords();
        FVisited.clear();
        TWalk walk;
        Walk(FRoot, walk, FQuit.get());
        complete = !FQuit->Requested();
        if (complete) gone = LeftBehind();
        FHeld = std::move(walk);
        FHeldValid = complete;
        FHeldSortedValid = false;
        FHeldPrint = Fingerprint(FHeld.Pictures);
    }
    FFlushWhileWalking = false;
    FLooks.clear();
    // The name order is made here (off the worker) when the list changed, or is not stored in
    // it yet, so the next start in that order need not sort.
    const bool sort = complete && FSortFresh && (FHeldPrint != FStoredPrint || !FStoredSorted);
    if (sort) EnsureSorted();
    Flush(complete ? &gone : nullptr, complete ? &FHeld.Pictures : nullptr,
          sort ? &FHeldSorted : nullptr, FHeldPrint);
    return FHeld.Pictures;
}

bool PictureCatalog::Changed(const std::string& path) const {
    const auto record = FRecords.find(path);
    const auto look = FLooks.find(path);
    if (record == FRecords.end() || look == FLooks.end()) return true;
    // A folder that cannot be reached keeps its stored entries.
    if (!look->second.Reached) return false;
    return !(look->second.Identity == record->second.Identity &&
             look->second.ModifiedNs == record->second.ModifiedNs &&
             record->second.ModifiedNs != 0);
}

bool PictureCatalog::PatchHeld(std::vector<std::string>& gone, bool& changed) {
    changed = false;
    if (!FHeldValid || FHeld.MetAgain || FQuit->Requested()) return false;
    auto startsWith = [](const std::string& s, const std::string& prefix) {
        return s.size() >= prefix.size() && s.compare(0, prefix.size(), prefix) == 0;
    };
    // The trees below the changed folders that no changed folder is above: one run of the held
    // folders, and one of the held list, each.
    struct TTree {
        size_t FirstFolder, EndFolder, Begin, End;
        TWalk Fresh;
    };
    std::vector<TTree> trees;
    const std::vector<TWalkFolder>& folders = FHeld.Folders;
    const std::vector<std::string>& held = FHeld.Pictures;
    for (size_t i = 0; i < folders.size();) {
        if (!Changed(folders[i].Path)) {
            ++i;
            continue;
        }
        const std::string& top = folders[i].Path;
        TTree t{i, i + 1, folders[i].Begin, folders[i].Begin, {}};
        while (t.EndFolder < folders.size() && startsWith(folders[t.EndFolder].Path, top))
            ++t.EndFolder;
        while (t.End < held.size() && startsWith(held[t.End], top))
            ++t.End;
        trees.push_back(std::move(t));
        i = trees.back().EndFolder;
    }
    if (trees.empty()) return true;

    // Where the held folders are, by identity: a folder met below a changed folder that the held
    // walk entered elsewhere (a link, a folder moved) would change what the whole walk enters.
    std::unordered_map<TFolderIdentity, size_t, TFolderIdentityHash> heldAt;
    heldAt.reserve(folders.size());
    for (size_t i = 0; i < folders.size(); ++i)
        heldAt.emplace(folders[i].Identity, i);
    std::unordered_set<TFolderIdentity, TFolderIdentityHash> entered;
    FVisited.clear();
    for (TTree& t : trees) {
        Walk(folders[t.FirstFolder].Path, t.Fresh, FQuit.get());
        if (FQuit->Requested() || t.Fresh.MetAgain) return false;
        for (const TWalkFolder& f : t.Fresh.Folders) {
            const auto at = heldAt.find(f.Identity);
            if (at != heldAt.end() && (at->second < t.FirstFolder || at->second >= t.EndFolder))
                return false;
            if (!entered.insert(f.Identity).second) return false; // below two changed folders
        }
    }

    // The held walk with each tree's old run replaced by its new one.
    TWalk next;
    next.Pictures.reserve(held.size());
    next.Folders.reserve(folders.size());
    std::vector<std::string> removed, added;
    const bool patchSorted = FSortFresh && FHeldSortedValid;
    size_t picture = 0, folder = 0;
    auto keep = [&](size_t pictureEnd, size_t folderEnd) {
        // Unchanged runs keep their order; their folders move by the change in length before.
        const size_t offset = next.Pictures.size();
        for (; folder < folderEnd; ++folder) {
            TWalkFolder f = std::move(FHeld.Folders[folder]);
            f.Begin = f.Begin - picture + offset;
            next.Folders.push_back(std::move(f));
        }
        for (; picture < pictureEnd; ++picture)
            next.Pictures.push_back(std::move(FHeld.Pictures[picture]));
    };
    for (TTree& t : trees) {
        keep(t.Begin, t.FirstFolder);
        const auto oldBegin = held.begin() + static_cast<ptrdiff_t>(t.Begin);
        const auto oldEnd = held.begin() + static_cast<ptrdiff_t>(t.End);
        if (!std::equal(oldBegin, oldEnd, t.Fresh.Pictures.begin(), t.Fresh.Pictures.end())) {
            changed = true;
            if (patchSorted) {
                std::unordered_set<std::string_view> before(oldBegin, oldEnd);
                std::unordered_set<std::string_view> after(t.Fresh.Pictures.begin(),
                                                           t.Fresh.Pictures.end());
                for (auto p = oldBegin; p != oldEnd; ++p) {
                    if (!after.count(*p)) removed.push_back(*p);
                }
                for (const std::string& p : t.Fresh.Pictures) {
                    if (!before.count(p)) added.push_back(p);
                }
            }
        }
        for (size_t k = t.FirstFolder; k < t.EndFolder; ++k) {
            if (!FVisited.count(folders[k].Path)) gone.push_back(folders[k].Path);
        }
        const size_t offset = next.Pictures.size();
        for (TWalkFolder& f : t.Fresh.Folders) {
            f.Begin += offset;
            next.Folders.push_back(std::move(f));
        }
        next.Pictures.insert(next.Pictures.end(), std::make_move_iterator(t.Fresh.Pictures.begin()),
                             std::make_move_iterator(t.Fresh.Pictures.end()));
        picture = t.End;
        folder = t.EndFolder;
    }
    keep(held.size(), folders.size());
    FHeld = std::move(next);
    if (patchSorted && changed) {
        // A name order that does not come out whole is made again from the list.
        FHeldSortedValid = PatchSortedPictures(FHeldSorted, removed, std::move(added)) &&
                           FHeldSorted.size() == FHeld.Pictures.size();
    } else if (changed) {
        FHeldSortedValid = false;
    }
    return true;
}

void PictureCatalog::EnsureSorted() {
    if (FHeldSortedValid) return;
    FHeldSorted = NameOrder(FHeld.Pictures);
    FHeldSortedValid = true;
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
