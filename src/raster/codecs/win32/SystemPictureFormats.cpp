/*
 * Ties the names png, tif and tiff to the WIC codecs; both TIFF spellings share one codec object.
 */
#include "raster/codecs/SystemPictureFormats.h"

#include "raster/PictureFormats.h"
#include "raster/codecs/win32/WicCodec.h"

namespace lumadeck {

void RegisterSystemPictureFormats() {
    RegisterPictureFormat("png", WicCodec::png());
    RegisterPictureFormat("tif", WicCodec::tiff());
    RegisterPictureFormat("tiff", WicCodec::tiff());
}

} // namespace lumadeck
