#include "Discovery.h"

#include "AsciiCase.h"
#include "Clock.h"
#include "CollationKey.h"
#include "FileUtils.h"
#include "FolderListing.h"
#include "PathDelim.h"
#include "Registry.h"
#include "Settings.h"
#include "SlideShowThread.h"
#include "StrUtilsEx.h"

#include <algorithm>
#include <unordered_set>

namespace lumadeck {

bool IsPictureFileName(const std::string& name) {
    return IsBitmapFile(name) || IsJpegFile(name) || IsGifFile(name);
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
    std::unordered_set<TFolderIdentity, TFolderIdentityHash> scanned;
    // An explicit stack instead of recursion: a tree of any depth cannot overflow the
    // thread's stack.
    std::vector<Frame> stack;
    auto enter = [&](std::string path) {
        Frame f;
        TFolderIdentity id;
        if (!ListFolder(path, id, f.Entries, stop)) return;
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

void SortPicturesByName(std::vector<std::string>& pictures) {
    struct Item {
        std::wstring Key;
        std::string Path;
    };
    std::vector<Item> items;
    items.reserve(pictures.size());
    for (std::string& p : pictures)
        items.push_back(Item{CollationKey(p), std::move(p)});
    std::sort(items.begin(), items.end(),
              [](const Item& a, const Item& b) { return a.Key < b.Key; });
    for (size_t i = 0; i < items.size(); ++i)
        pictures[i] = std::move(items[i].Path);
}

int32_t FindPictureByName(const std::vector<std::string>& pictures, const std::string& name) {
    const std::wstring wanted = CollationKey(name);
    for (size_t i = 0; i < pictures.size(); ++i) {
        if (CollationKey(pictures[i]) == wanted) return static_cast<int32_t>(i);
    }
    return -1;
}

// --- The worker's side -------------------------------------------------------------------------

void TSlideShowThread::FindPictures(const std::string& folder) {
    FindPictureFiles(folder, FPictures, FParts.Stop.get());
}

void TSlideShowThread::OrderPictures() {
    FPictureIndex = 0;
    if (FRandomOrder) {
        ShuffleStrings(FPictures);
        return;
    }
    SortPicturesByName(FPictures);
    const std::string last = RegReadString(SettingsKey, LastPictureName, "");
    const int32_t at = FindPictureByName(FPictures, last);
    if (at >= 0) FPictureIndex = at;
}

void TSlideShowThread::PassBookkeeping() {
    if (FShownThisPass == static_cast<int32_t>(FPictures.size())) {
        if (FRandomOrder) ShuffleStrings(FPictures);
        FShownThisPass = 0;
    }
}

} // namespace lumadeck
