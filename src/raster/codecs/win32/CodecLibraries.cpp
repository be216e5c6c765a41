#include "raster/codecs/CodecLibraries.h"

namespace lumadeck {

void RequireCodecLibrary(const ImageCodec&) {
    // Lumadeck.scr is linked statically and the imaging component is part of the system.
}

} // namespace lumadeck
