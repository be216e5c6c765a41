// fuzz-libs: lumadeck_raster
// The GIF codec on arbitrary bytes. Anything but a picture or a lumadeck::Error is a finding.
#include "FuzzLimits.h"
#include "raster/codecs/GifCodec.h"
#include "util/Errors.h"

#include <cstddef>
#include <cstdint>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    lumadeck::fuzz::DecodeBothWays(lumadeck::GifCodec::instance(), {data, size});
    return 0;
}
