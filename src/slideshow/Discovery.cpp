#include "slideshow/Discovery.h"

#include "platform/Clock.h"
#include "platform/FolderListing.h"
#include "raster/PictureFormats.h"
#include "settings/Registry.h"
#include "settings/Settings.h"
#include "slideshow/CollationKey.h"
#include "slideshow/PictureCatalog.h"
#include "slideshow/SlideShowThread.h"
#include "util/AsciiCase.h"
#include "util/FileUtils.h"
#include "util/PathDelim.h"
#include "util/StrUtilsEx.h"

#include <algorithm>
#include <unordered_set>

namespace lumadeck {

bool IsPictureFileName(const std::string& name) {
    return IsListedPictureFile(name);
}

namespace {

bool IsSkippedFolder(const std::string& name) {
    return EqualsIgnoringAsciiCase(name, "thumbs") || EqualsIgnoringAsciiCase(name, "pages");
}

// One folder being scanned: its path (ending in the path delimiter, or empty) and its entries.
struct Frame {
    std::string Path;
    std::vector<TFolderEntry> Entries;
    size_t Next = 0;
};

} // namespace

void FindPictureFiles(const std::string& folder, std::vector<std::string>& pictures,
                      const StopSignal* stop) {
    FindPictureFiles(
        folder, pictures, stop,
        [stop](const std::string& path, TFolderIdentity& id, std::vector<TFolderEntry>& entries) {
            return ListFolder(path, id, entries, stop);
        });
}

void FindPictureFiles(const std::string& folder, std::vector<std::string>& pictures,
                      const StopSignal* stop, const TFolderLister& list) {
    std::unordered_set<TFolderIdentity, TFolderIdentityHash> scanned;
    // An explicit stack instead of recursion: a tree of any depth cannot overflow the
    // thread's stack.
    std::vector<Frame> stack;
    auto enter = [&](std::string path) {
        Frame f;
        TFolderIdentity id;
        if (!list(path, id, f.Entries)) return;
        if (!scanned.insert(id).second) return; // reached again through a link
        f.Path = std::move(path);
        stack.push_back(std::move(f));
    };

    std::string root = folder;
    AddBackslash(root);
    enter(std::move(root));
    while (!stack.empty()) {
        if (stop != nullptr && stop->Requested()) break;
        Frame& f = stack.back();
        if (f.Next == f.Entries.size()) {
            stack.pop_back();
            continue;
        }
        const TFolderEntry& e = f.Entries[f.Next++];
        if (e.Kind == TEntryKind::Folder) {
            if (IsSkippedFolder(e.Name)) continue;
            enter(f.Path + e.Name + PathDelim); // f may move here; it is not used afterwards
        } else if (e.Kind == TEntryKind::File) {
            if (IsPictureFileName(e.Name)) pictures.push_back(f.Path + e.Name);
        }
    }
}

// --- Name order ------------------------------------------------------------------------------

namespace {

// Thrown by the sort's comparison once a stop is requested; never leaves this file.
struct SortStopped {};

// Whether a stop has been requested, looked at every 1024th call only.
class StopPoll {
public:
    explicit StopPoll(const StopSignal* stop) : FStop(stop) {}
    bool operator()() { return FStop != nullptr && (++FCalls & 1023) == 0 && FStop->Requested(); }

private:
    const StopSignal* FStop;
    uint32_t FCalls = 0;
};

} // namespace

void SortPicturesByName(std::vector<std::string>& pictures, const StopSignal* stop) {
    struct Item {
        std::wstring Key;
        std::string Path;
    };
    std::vector<Item> items;
    items.reserve(pictures.size());
    StopPoll stopped(stop);
    // The keys, then the sort: both long for a large list, so both give up at a stop and leave
    // the paths as they are at that moment.
    size_t keyed = 0;
    for (; keyed < pictures.size() && !stopped(); ++keyed)
        items.push_back(Item{CollationKey(pictures[keyed]), std::move(pictures[keyed])});
    if (keyed == pictures.size()) {
        try {
            std::sort(items.begin(), items.end(), [&stopped](const Item& a, const Item& b) {
                if (stopped()) throw SortStopped{};
                return a.Key < b.Key;
            });
        } catch (const SortStopped&) {
            // Every item is still there, in some order.
        }
    }
    for (size_t i = 0; i < items.size(); ++i)
        pictures[i] = std::move(items[i].Path);
}

namespace {

uint64_t PathHash(const std::string& s) {
    return std::hash<std::string>{}(s);
}

} // namespace

namespace {

// kept (in the order of SortPicturesByName) with added merged in, in that order. Each new name
// goes where halving the kept list puts it: a few keys per new name instead of one per name of
// the list.
std::vector<std::string> MergeIntoSorted(std::vector<std::string>& kept,
                                         std::vector<std::string>& added) {
    SortPicturesByName(added);
    std::vector<std::string> sorted;
    sorted.reserve(kept.size() + added.size());
    size_t from = 0;
    for (std::string& path : added) {
        const std::wstring key = CollationKey(path);
        const auto at =
            std::partition_point(kept.begin() + static_cast<ptrdiff_t>(from), kept.end(),
                                 [&](const std::string& p) { return !(key < CollationKey(p)); });
        const auto to = static_cast<size_t>(at - kept.begin());
        for (; from < to; ++from)
            sorted.push_back(std::move(kept[from]));
        sorted.push_back(std::move(path));
    }
    for (; from < kept.size(); ++from)
        sorted.push_back(std::move(kept[from]));
    return sorted;
}

} // namespace

void ResortPictures(std::vector<std::string>& sorted, const std::vector<std::string>& current) {
    // Which of current the sorted list holds: by hash, with the names compared on a match.
    std::vector<std::pair<uint64_t, uint32_t>> byHash(current.size());
    for (size_t i = 0; i < current.size(); ++i)
        byHash[i] = {PathHash(current[i]), static_cast<uint32_t>(i)};
    std::sort(byHash.begin(), byHash.end());
    std::vector<uint8_t> held(current.size(), 0);
    std::vector<std::string> kept;
    kept.reserve(current.size());
    for (std::string& path : sorted) {
        const uint64_t h = PathHash(path);
        auto it = std::lower_bound(byHash.begin(), byHash.end(), std::make_pair(h, uint32_t{0}));
        for (; it != byHash.end() && it->first == h; ++it) {
            if (current[it->second] == path && !held[it->second]) {
                held[it->second] = 1;
                kept.push_back(std::move(path));
                break;
            }
        }
    }
    std::vector<std::string> added;
    for (size_t i = 0; i < current.size(); ++i) {
        if (!held[i]) added.push_back(current[i]);
    }
    sorted = MergeIntoSorted(kept, added);
}

bool PatchSortedPictures(std::vector<std::string>& sorted, const std::vector<std::string>& removed,
                         std::vector<std::string> added) {
    std::vector<uint8_t> drop(removed.empty() ? 0 : sorted.size(), 0);
    for (const std::string& path : removed) {
        // Among the names that compare equal to it, the very path.
        const std::wstring key = CollationKey(path);
        auto at = std::partition_point(sorted.begin(), sorted.end(),
                                       [&](const std::string& p) { return CollationKey(p) < key; });
        for (;; ++at) {
            if (at == sorted.end() || CollationKey(*at) != key) return false;
            const auto i = static_cast<size_t>(at - sorted.begin());
            if (!drop[i] && *at == path) {
                drop[i] = 1;
                break;
            }
        }
    }
    std::vector<std::string> kept;
    if (removed.empty()) {
        kept = std::move(sorted);
    } else {
        kept.reserve(sorted.size() - removed.size());
        for (size_t i = 0; i < sorted.size(); ++i) {
            if (!drop[i]) kept.push_back(std::move(sorted[i]));
        }
    }
    sorted = MergeIntoSorted(kept, added);
    return true;
}

int32_t FindPictureByName(const std::vector<std::string>& pictures, const std::string& name,
                          const StopSignal* stop) {
    const std::wstring wanted = CollationKey(name);
    StopPoll stopped(stop);
    for (size_t i = 0; i < pictures.size() && !stopped(); ++i) {
        if (CollationKey(pictures[i]) == wanted) return static_cast<int32_t>(i);
    }
    return -1;
}

int32_t FindPictureInSortedList(const std::vector<std::string>& sorted, const std::string& name) {
    const std::wstring wanted = CollationKey(name);
    const auto at = std::partition_point(sorted.begin(), sorted.end(), [&](const std::string& p) {
        return CollationKey(p) < wanted;
    });
    if (at == sorted.end() || CollationKey(*at) != wanted) return -1;
    return static_cast<int32_t>(at - sorted.begin());
}

// --- The worker's side -------------------------------------------------------------------------

void TSlideShowThread::FindPictures(const std::string& folder) {
    if (FCatalog) {
        FCatalog->Scan(FPictures, FParts.Stop.get()); // also fills the picture index
        return;
    }
    FindPictureFiles(folder, FPictures, FParts.Stop.get());
}

void TSlideShowThread::OrderPictures() {
    FPictureIndex = 0;
    if (FRandomOrder) {
        ShuffleStrings(FPictures);
        return;
    }
    // The index may hold them sorted already.
    if (!FPicturesSorted) SortPicturesByName(FPictures, FParts.Stop.get());
    if (Terminated()) return;
    const std::string last = RegReadString(SettingsKey, LastPictureName, "");
    const int32_t at = FindPictureInSortedList(FPictures, last);
    if (at >= 0) FPictureIndex = at;
}

void TSlideShowThread::PassBookkeeping() {
    if (FShownThisPass == static_cast<int32_t>(FPictures.size())) {
        TakeRescannedPictures();
        if (FRandomOrder) ShuffleStrings(FPictures);
        FShownThisPass = 0;
    }
}

} // namespace lumadeck
