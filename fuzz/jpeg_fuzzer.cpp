// fuzz-libs: lumadeck_raster
// The JPEG codec on arbitrary bytes: the header check used at load, a full decode and a
// DCT-scaled decode. Anything but a picture or a lumadeck::Error is a finding.
#include "FuzzLimits.h"
#include "raster/codecs/JpegCodec.h"
#include "util/Errors.h"

#include <cstddef>
#include <cstdint>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const lumadeck::JpegCodec& codec = lumadeck::JpegCodec::instance();
    const std::span<const uint8_t> bytes(data, size);
    try {
        codec.probe(bytes);
    } catch (const lumadeck::Error&) {
    }
    for (int32_t side : {0, 7}) {
        lumadeck::DecodeOptions options;
        options.MinWidth = side;
        options.MinHeight = side;
        options.MaxPixels = lumadeck::fuzz::kMaxPixels;
        try {
            lumadeck::fuzz::Touch(codec.decode(bytes, options));
        } catch (const lumadeck::Error&) {
        }
    }
    lumadeck::fuzz::DecodeBothWays(codec, bytes);
    return 0;
}
