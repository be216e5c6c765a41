// fuzz-libs: lumadeck_raster
// The PNG codec on arbitrary bytes: the header read used at load, a full decode and a
// decode of a part to a small drawn size. Anything but a picture or a lumadeck::Error is a finding.
#include "FuzzLimits.h"
#include "raster/codecs/PngCodec.h"

#include <cstddef>
#include <cstdint>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    lumadeck::fuzz::DecodeBothWays(lumadeck::PngCodec::instance(), {data, size});
    return 0;
}
