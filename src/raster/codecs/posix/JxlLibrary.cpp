// libjxl, loaded on the first JPEG XL picture (it maps highway, brotli and lcms2; highway
// measures the timer when it is loaded).
#include "raster/codecs/posix/CodecLibraryList.h"
#include "raster/codecs/posix/LoadedLibrary.h"

#include <jxl/decode.h>

// The slot numbers, the names to look up and the forwarders all come from this one list, so their
// order cannot drift apart. The number is the parameter count: it picks the LUMADECK_FORWARD_
// macro, and one that differs from the header's declaration stops the build.
#define LUMADECK_JXL_FUNCTIONS(X)                                                                  \
    X(JxlSignatureCheck, 2)                                                                        \
    X(JxlDecoderCreate, 1)                                                                         \
    X(JxlDecoderDestroy, 1)                                                                        \
    X(JxlDecoderFlushImage, 1)                                                                     \
    X(JxlDecoderGetBasicInfo, 2)                                                                   \
    X(JxlDecoderGetIntendedDownsamplingRatio, 1)                                                   \
    X(JxlDecoderProcessInput, 1)                                                                   \
    X(JxlDecoderReleaseInput, 1)                                                                   \
    X(JxlDecoderSetImageOutBuffer, 4)                                                              \
    X(JxlDecoderSetInput, 3)                                                                       \
    X(JxlDecoderSubscribeEvents, 2)

namespace {
// JxlSignatureCheck becomes slot 0, JxlDecoderCreate slot 1, matching their positions in the name
// list below.
enum { LUMADECK_JXL_FUNCTIONS(LUMADECK_FUNCTION_SLOT) };
} // namespace

namespace lumadeck {

LoadedLibrary& JxlLibrary() {
    // Built once, even with several threads calling; this stores names and opens nothing until a
    // forwarder asks for an address.
    static LoadedLibrary library("JPEG-XL", {LUMADECK_JXL_FILES},
                                 {LUMADECK_JXL_FUNCTIONS(LUMADECK_FUNCTION_NAME)});
    return library;
}

} // namespace lumadeck

#define LUMADECK_LIBRARY ::lumadeck::JxlLibrary()
// Expanded at global scope, so each definition matches the header's declaration and keeps its C
// linkage.
LUMADECK_JXL_FUNCTIONS(LUMADECK_FUNCTION_FORWARDER)
