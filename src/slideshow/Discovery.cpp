#include "Discovery.h"

#include "Clock.h"
#include "FileUtils.h"
#include "FolderListing.h"
#include "Registry.h"
#include "Settings.h"
#include "SlideShowThread.h"
#include "StrUtilsEx.h"
#include "codecs/PictureFormats.h"

#include <algorithm>
#include <clocale>
#include <cwctype>
#include <locale.h>
#include <unordered_set>
#include <wchar.h>

namespace lumadeck {

bool IsPictureFileName(const std::string& name) {
    return IsBitmapFile(name) || IsJpegFile(name) || IsGifFile(name) || IsListedPictureFile(name);
}

namespace {

bool IsSkippedFolder(const std::string& name) {
    if (name.size() != 5 && name.size() != 6) return false;
    std::string lower = name;
    for (char& ch : lower) {
        if (ch >= 'A' && ch <= 'Z') ch = static_cast<char>(ch - 'A' + 'a');
    }
    return lower == "thumbs" || lower == "pages";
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
    const auto* p = reinterpret_cast<const unsigned char*>(s.data());
    const size_t n = s.size();
    size_t i = 0;
    while (i < n) {
        const unsigned char b = p[i];
        uint32_t cp = 0;
        size_t len = 0;
        if (b < 0x80) {
            cp = b;
            len = 1;
        } else if ((b & 0xE0) == 0xC0) {
            cp = b & 0x1F;
            len = 2;
        } else if ((b & 0xF0) == 0xE0) {
            cp = b & 0x0F;
            len = 3;
        } else if ((b & 0xF8) == 0xF0) {
            cp = b & 0x07;
            len = 4;
        }
        bool ok = len > 0 && i + len <= n;
        for (size_t k = 1; ok && k < len; ++k) {
            if ((p[i + k] & 0xC0) != 0x80) {
                ok = false;
            } else {
                cp = (cp << 6) | (p[i + k] & 0x3F);
            }
        }
        if (ok) {
            static constexpr uint32_t minimum[5] = {0, 0, 0x80, 0x800, 0x10000};
            ok = cp >= minimum[len] && cp <= 0x10FFFF && (cp < 0xD800 || cp > 0xDFFF);
        }
        if (ok) {
            out.push_back(static_cast<wchar_t>(cp));
            i += len;
        } else {
            out.push_back(static_cast<wchar_t>(0xDC00 + b));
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

void SortPicturesByName(std::vector<std::string>& pictures) {
    const locale_t loc = UserLocale();
    struct Item {
        std::wstring Key;
        std::string Path;
    };
    std::vector<Item> items;
    items.reserve(pictures.size());
    for (std::string& p : pictures)
        items.push_back(Item{CollationKey(p, loc), std::move(p)});
    std::sort(items.begin(), items.end(),
              [](const Item& a, const Item& b) { return a.Key < b.Key; });
    for (size_t i = 0; i < items.size(); ++i)
        pictures[i] = std::move(items[i].Path);
}

int32_t FindPictureByName(const std::vector<std::string>& pictures, const std::string& name) {
    const locale_t loc = UserLocale();
    const std::wstring wanted = CollationKey(name, loc);
    for (size_t i = 0; i < pictures.size(); ++i) {
        if (CollationKey(pictures[i], loc) == wanted) return static_cast<int32_t>(i);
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
