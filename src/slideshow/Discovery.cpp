#include "Discovery.h"

#include "AsciiCase.h"
#include "Clock.h"
#include "FileUtils.h"
#include "FolderListing.h"
#include "PictureCatalog.h"
#include "Registry.h"
#include "Settings.h"
#include "SlideShowThread.h"
#include "StrUtilsEx.h"
#include "Utf8.h"
#include "codecs/PictureFormats.h"

#include <algorithm>
#include <clocale>
#include <cwctype>
#include <gnu/libc-version.h>
#include <langinfo.h>
#include <locale.h>
#include <unordered_set>
#include <wchar.h>

namespace lumadeck {

bool IsPictureFileName(const std::string& name) {
    return IsBitmapFile(name) || IsJpegFile(name) || IsGifFile(name) || IsListedPictureFile(name);
}

namespace {

bool IsSkippedFolder(const std::string& name) {
    return EqualsIgnoringAsciiCase(name, "thumbs") || EqualsIgnoringAsciiCase(name, "pages");
}

// One folder being scanned: its path (ending in '/', or empty) and its entries.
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
            enter(f.Path + e.Name + '/'); // f may move here; it is not used afterwards
        } else if (e.Kind == TEntryKind::File) {
            if (IsPictureFileName(e.Name)) pictures.push_back(f.Path + e.Name);
        }
    }
}

// --- Name order ------------------------------------------------------------------------------

namespace {

// The user's locale for collation and case folding, made once; the C locale when the
// environment names none that exists.
locale_t UserLocale() {
    static locale_t loc = [] {
        locale_t l = newlocale(LC_ALL_MASK, "", static_cast<locale_t>(nullptr));
        if (l == static_cast<locale_t>(nullptr)) {
            l = newlocale(LC_ALL_MASK, "C.UTF-8", static_cast<locale_t>(nullptr));
        }
        if (l == static_cast<locale_t>(nullptr)) {
            l = newlocale(LC_ALL_MASK, "C", static_cast<locale_t>(nullptr));
        }
        return l;
    }();
    return loc;
}

// UTF-8 to code points. A byte that is not part of a valid sequence becomes 0xDC00 + byte
// (a lone surrogate), so every name still gets a distinct and stable key.
std::wstring DecodeUtf8(const std::string& s) {
    std::wstring out;
    out.reserve(s.size());
    for (size_t i = 0; i < s.size();) {
        const Utf8Sequence seq = DecodeUtf8At(s, i);
        if (seq.Length > 0) {
            out.push_back(static_cast<wchar_t>(seq.CodePoint));
            i += seq.Length;
        } else {
            out.push_back(static_cast<wchar_t>(0xDC00 + static_cast<unsigned char>(s[i])));
            ++i;
        }
    }
    return out;
}

// The sort key of a path: its case-folded text transformed for the locale's collation, so
// that comparing keys compares as the collation does.
std::wstring CollationKey(const std::string& path, locale_t loc) {
    std::wstring folded = DecodeUtf8(path);
    for (wchar_t& c : folded)
        c = static_cast<wchar_t>(towlower_l(static_cast<wint_t>(c), loc));
    std::wstring key(folded.size() * 4 + 16, L'\0');
    for (;;) {
        const size_t need = wcsxfrm_l(key.data(), folded.c_str(), key.size(), loc);
        if (need < key.size()) {
            key.resize(need);
            return key;
        }
        key.assign(need + 1, L'\0');
    }
}

} // namespace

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
    const locale_t loc = UserLocale();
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
        items.push_back(Item{CollationKey(pictures[keyed], loc), std::move(pictures[keyed])});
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

int32_t FindPictureByName(const std::vector<std::string>& pictures, const std::string& name,
                          const StopSignal* stop) {
    const locale_t loc = UserLocale();
    const std::wstring wanted = CollationKey(name, loc);
    StopPoll stopped(stop);
    for (size_t i = 0; i < pictures.size() && !stopped(); ++i) {
        if (CollationKey(pictures[i], loc) == wanted) return static_cast<int32_t>(i);
    }
    return -1;
}

int32_t FindPictureInSortedList(const std::vector<std::string>& sorted, const std::string& name) {
    const locale_t loc = UserLocale();
    const std::wstring wanted = CollationKey(name, loc);
    const auto at = std::partition_point(sorted.begin(), sorted.end(), [&](const std::string& p) {
        return CollationKey(p, loc) < wanted;
    });
    if (at == sorted.end() || CollationKey(*at, loc) != wanted) return -1;
    return static_cast<int32_t>(at - sorted.begin());
}

std::string CollationIdentity() {
    const locale_t loc = UserLocale();
    std::string id = "collate=";
    id += nl_langinfo_l(_NL_LOCALE_NAME(LC_COLLATE), loc);
    id += ";ctype=";
    id += nl_langinfo_l(_NL_LOCALE_NAME(LC_CTYPE), loc);
    id += ";libc=";
    id += gnu_get_libc_version();
    return id;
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
