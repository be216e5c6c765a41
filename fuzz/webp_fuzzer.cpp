// fuzz-libs: lumadeck_raster
// The WebP codec on arbitrary bytes: the header read used at load, a full decode and a
// decode to a small drawn size. Anything but a picture or a lumadeck::Error is a finding.
#include "Errors.h"
#include "FuzzLimits.h"
#include "codecs/WebpCodec.h"

#include <cstddef>
#include <cstdint>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const lumadeck::WebpCodec& codec = lumadeck::WebpCodec::instance();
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
    return 0;
}
