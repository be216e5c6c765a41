// fuzz-libs: lumadeck_raster
// The BMP codec on arbitrary bytes. Anything but a picture or a lumadeck::Error is a finding.
#include "FuzzLimits.h"
#include "raster/codecs/BmpCodec.h"
#include "util/Errors.h"

#include <cstddef>
#include <cstdint>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    lumadeck::fuzz::DecodeBothWays(lumadeck::BmpCodec::instance(), {data, size});
    return 0;
}
