// libwebp and libwebpdemux, loaded on the first WebP picture. The header's inline functions
// (WebPDemux, WebPGetFeatures, WebPInitDecoderConfig) call the ...Internal ones listed here.
#include "raster/codecs/posix/CodecLibraryList.h"
#include "raster/codecs/posix/LoadedLibrary.h"

#include <webp/decode.h>
#include <webp/demux.h>

// Counts are those of the real functions, not of the inline wrappers:
// WebPInitDecoderConfig(&config) has one argument, but its Internal function has 2, the second
// being the header's ABI version. The library compares that version with its own and refuses a
// mismatch. A libwebp function newly used by WebpCodec needs an entry here.
#define LUMADECK_WEBP_FUNCTIONS(X)                                                                 \
    X(WebPDemuxInternal, 4)                                                                        \
    X(WebPDemuxDelete, 1)                                                                          \
    X(WebPDemuxGetChunk, 4)                                                                        \
    X(WebPDemuxGetFrame, 3)                                                                        \
    X(WebPDemuxGetI, 2)                                                                            \
    X(WebPDemuxReleaseChunkIterator, 1)                                                            \
    X(WebPDemuxReleaseIterator, 1)                                                                 \
    X(WebPFreeDecBuffer, 1)                                                                        \
    X(WebPGetFeaturesInternal, 4)                                                                  \
    X(WebPIDecode, 3)                                                                              \
    X(WebPIDelete, 1)                                                                              \
    X(WebPIUpdate, 3)                                                                              \
    X(WebPInitDecoderConfigInternal, 2)

namespace {
// Slots count from 0 in list order, so WebPDemuxInternal is 0 and WebPInitDecoderConfigInternal is
// 12, matching the names given to the library below.
enum { LUMADECK_WEBP_FUNCTIONS(LUMADECK_FUNCTION_SLOT) };
} // namespace

namespace lumadeck {

LoadedLibrary& WebpLibrary() {
    // One object serves the decoder and the demuxer functions alike. It is created on the first
    // call, with concurrent first calls waiting for it.
    static LoadedLibrary library("WebP", {LUMADECK_WEBP_FILES},
                                 {LUMADECK_WEBP_FUNCTIONS(LUMADECK_FUNCTION_NAME)});
    return library;
}

} // namespace lumadeck

#define LUMADECK_LIBRARY ::lumadeck::WebpLibrary()
// Expanded at global scope, where the declarations in the webp headers expect their definitions.
LUMADECK_WEBP_FUNCTIONS(LUMADECK_FUNCTION_FORWARDER)
