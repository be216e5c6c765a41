#include "raster/codecs/CodecLibraries.h"

#include "raster/codecs/HeifCodec.h"
#include "raster/codecs/JxlCodec.h"
#include "raster/codecs/TiffCodec.h"
#include "raster/codecs/WebpCodec.h"
#include "raster/codecs/posix/CodecLibraryList.h"
#include "raster/codecs/posix/LoadedLibrary.h"

namespace lumadeck {

void RequireCodecLibrary(const ImageCodec& codec) {
    // JPEG, GIF and PNG are linked: their libraries are small and JPEG is the common case.
    if (&codec == &HeifCodec::instance())
        HeifLibrary().Require();
    else if (&codec == &JxlCodec::instance())
        JxlLibrary().Require();
    else if (&codec == &TiffCodec::instance())
        TiffLibrary().Require();
    else if (&codec == &WebpCodec::instance())
        WebpLibrary().Require();
}

} // namespace lumadeck
