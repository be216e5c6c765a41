// Windows keeps no picture index (the index is an SQLite database, and there is no SQLite for
// the Windows build): there is no folder for it, so the show never makes a catalog and scans
// the folder at every start. The catalog's members exist only so the shared worker links;
// a catalog made anyway is inactive and holds nothing.
#include "platform/Clock.h"
#include "slideshow/Discovery.h"
#include "slideshow/PictureCatalog.h"
#include "slideshow/PictureIndex.h"

namespace lumadeck {

std::string DefaultPictureIndexFolder() {
    return {};
}

PictureIndex::~PictureIndex() = default;

PictureCatalog::PictureCatalog(const std::string& folder, const std::string&, bool sortFresh)
    : FRoot(folder), FSortFresh(sortFresh) {}

PictureCatalog::~PictureCatalog() = default;

bool PictureCatalog::Load(std::vector<std::string>&) {
    return false;
}

void PictureCatalog::Scan(std::vector<std::string>& pictures, const StopSignal* stop) {
    FindPictureFiles(FRoot, pictures, stop);
}

bool PictureCatalog::TakeFresh(std::vector<std::string>&) {
    return false;
}

void PictureCatalog::WaitForBackground() {}

void PictureCatalog::WaitForBackground(const StopSignal&) {}

} // namespace lumadeck
