#include "codecs/SystemPictureFormats.h"

#include "codecs/GifCodec.h"
#include "codecs/JpegCodec.h"
#include "codecs/PictureFormats.h"

namespace lumadeck {

void RegisterSystemPictureFormats() {
    RegisterPictureFormat("jpg", JpegCodec::instance());
    RegisterPictureFormat("jpeg", JpegCodec::instance());
    RegisterPictureFormat("jpe", JpegCodec::instance());
    RegisterPictureFormat("gif", GifCodec::instance());
}

} // namespace lumadeck
