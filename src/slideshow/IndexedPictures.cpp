// The worker's use of the picture index: the list at start, and the rescanned list at the end
// of a pass.
#include "slideshow/PictureCatalog.h"
#include "slideshow/SlideShowThread.h"
#include "util/StrUtilsEx.h"

#include <unordered_set>

namespace lumadeck {

bool TSlideShowThread::TakePicturesFromIndex() {
    FCatalog.reset();
    FPicturesSorted = false;
    if (FParts.PictureIndexFolder.empty()) return false;
    try {
        FCatalog = std::make_unique<PictureCatalog>(FShow.Folder, FParts.PictureIndexFolder,
                                                    !FShow.RandomOrder);
        if (!FCatalog->Active()) {
            FCatalog.reset();
            return false;
        }
        const bool loaded = FCatalog->Load(FPictures);
        FPicturesSorted = loaded && FCatalog->LoadedSorted();
        return loaded;
    } catch (...) {
        // A cache, never a reason not to show: without it the folder is scanned as ever.
        FCatalog.reset();
        FPictures.clear();
        FPicturesSorted = false;
        return false;
    }
}

bool TSlideShowThread::TakeRescannedPictures() {
    std::vector<std::string> fresh;
    if (!FCatalog || !FCatalog->TakeFresh(fresh) || fresh.empty()) return false;
    const int32_t size = static_cast<int32_t>(fresh.size());
    if (FRandomOrder) {
        // The list is shuffled right after; the show goes on at the same position, as it does
        // after every pass, within the new length.
        FPictures = std::move(fresh);
        if (FPictureIndex > size - 1) FPictureIndex = size - 1;
        return true;
    }
    // Sorted: the next picture is the one after the picture just shown, if it is still
    // there, or else the first of those that followed it that is still there.
    const std::vector<std::string> old = std::move(FPictures);
    FPictures = std::move(fresh);
    const size_t count = old.size();
    const size_t shown = static_cast<size_t>(FPictureIndex) < count ? FPictureIndex : 0;
    int32_t next = 0;
    bool found = false;
    for (int32_t i = 0; i < size && !found; ++i) {
        if (FPictures[static_cast<size_t>(i)] == old[shown]) {
            next = i + 1;
            found = true;
        }
    }
    if (!found) {
        std::unordered_set<std::string> present(FPictures.begin(), FPictures.end());
        for (size_t k = 1; k < count && !found; ++k) {
            const std::string& candidate = old[(shown + k) % count];
            if (!present.count(candidate)) continue;
            for (int32_t i = 0; i < size; ++i) {
                if (FPictures[static_cast<size_t>(i)] == candidate) {
                    next = i;
                    break;
                }
            }
            found = true;
        }
    }
    // ShowNext moves on by one after this picture.
    FPictureIndex = (next % size) - 1;
    PrepareNext();
    return true;
}

bool TSlideShowThread::TakeRescannedPicturesAfterFailures() {
    if (!FCatalog || FPictures.empty()) return false;
    // Nothing of the list could be shown: the files may be gone, and a rescan under way may
    // know what is there now.
    FCatalog->WaitForBackground(*FParts.Stop);
    // The pass bookkeeping works from the picture just tried.
    FPictureIndex =
        (FPictureIndex == 0 ? static_cast<int32_t>(FPictures.size()) : FPictureIndex) - 1;
    const bool taken = TakeRescannedPictures();
    if (taken) {
        FShownThisPass = 0;
        if (FRandomOrder) {
            ShuffleStrings(FPictures);
            PrepareNext();
        }
    }
    ++FPictureIndex;
    if (FPictureIndex == static_cast<int32_t>(FPictures.size())) FPictureIndex = 0;
    return taken;
}

} // namespace lumadeck
