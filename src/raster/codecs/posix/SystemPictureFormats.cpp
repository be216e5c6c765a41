#include "raster/codecs/SystemPictureFormats.h"

namespace lumadeck {

void RegisterSystemPictureFormats() {
    // The POSIX build decodes only what its own codecs know.
}

} // namespace lumadeck
