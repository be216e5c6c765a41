#include "codecs/SystemPictureFormats.h"

#include "codecs/PictureFormats.h"
#include "codecs/win32/WicCodec.h"

namespace lumadeck {

void RegisterSystemPictureFormats() {
    RegisterPictureFormat("png", WicCodec::png());
    RegisterPictureFormat("tif", WicCodec::tiff());
    RegisterPictureFormat("tiff", WicCodec::tiff());
}

} // namespace lumadeck
