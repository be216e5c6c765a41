#include "codecs/SystemPictureFormats.h"

#include "codecs/GifCodec.h"
#include "codecs/JpegCodec.h"
#include "codecs/PictureFormats.h"
#include "codecs/win32/WicCodec.h"

namespace lumadeck {

void RegisterSystemPictureFormats() {
    RegisterPictureFormat("jpg", JpegCodec::instance());
    RegisterPictureFormat("jpeg", JpegCodec::instance());
    RegisterPictureFormat("jpe", JpegCodec::instance());
    RegisterPictureFormat("gif", GifCodec::instance());
    RegisterPictureFormat("png", WicCodec::png());
    RegisterPictureFormat("tif", WicCodec::tiff());
    RegisterPictureFormat("tiff", WicCodec::tiff());
}

} // namespace lumadeck
