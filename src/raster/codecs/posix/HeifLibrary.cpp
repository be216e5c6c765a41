// libheif, loaded on the first HEIF or AVIF picture (it maps the HEVC and AV1 decoders), and
// libde265, which the codec calls itself for 8-bit HEVC pictures in one piece.
#include "raster/codecs/posix/CodecLibraryList.h"
#include "raster/codecs/posix/LoadedLibrary.h"

#include <libde265/de265.h>
#include <libheif/heif.h>

// Ties the libheif and libde265 functions that the codec calls to one shared library object. A
// single list is expanded three times: into an enum, into the names handed to that object, and
// into one forwarder per function at global scope. The enum and the names come from the same list,
// so their order agrees by construction. To call another function of either library through this
// object, add one entry here; the number beside the name is the function's parameter count, for
// example 5 for heif_decode_image and 0 for heif_context_alloc. Each line except the last must end
// in a backslash, or the list stops there.
#define LUMADECK_HEIF_FUNCTIONS(X)                                                                 \
    X(heif_init, 1)                                                                                \
    X(heif_context_alloc, 0)                                                                       \
    X(heif_context_free, 1)                                                                        \
    X(heif_context_get_image_handle, 3)                                                            \
    X(heif_context_get_primary_image_ID, 2)                                                        \
    X(heif_context_get_primary_image_handle, 2)                                                    \
    X(heif_context_read_from_memory_without_copy, 4)                                               \
    X(heif_context_set_maximum_image_size_limit, 2)                                                \
    X(heif_decode_image, 5)                                                                        \
    X(heif_decoding_options_alloc, 0)                                                              \
    X(heif_decoding_options_free, 1)                                                               \
    X(heif_image_get_bits_per_pixel_range, 2)                                                      \
    X(heif_image_get_chroma_format, 1)                                                             \
    X(heif_image_get_colorspace, 1)                                                                \
    X(heif_image_get_height, 2)                                                                    \
    X(heif_image_get_plane_readonly, 3)                                                            \
    X(heif_image_get_width, 2)                                                                     \
    X(heif_image_handle_get_chroma_bits_per_pixel, 1)                                              \
    X(heif_image_handle_get_height, 1)                                                             \
    X(heif_image_handle_get_ispe_height, 1)                                                        \
    X(heif_image_handle_get_ispe_width, 1)                                                         \
    X(heif_image_handle_get_luma_bits_per_pixel, 1)                                                \
    X(heif_image_handle_get_width, 1)                                                              \
    X(heif_image_handle_has_alpha_channel, 1)                                                      \
    X(heif_image_handle_is_premultiplied_alpha, 1)                                                 \
    X(heif_image_handle_release, 1)                                                                \
    X(heif_image_has_channel, 2)                                                                   \
    X(heif_image_release, 1)                                                                       \
    X(de265_decode, 2)                                                                             \
    X(de265_flush_data, 1)                                                                         \
    X(de265_free_decoder, 1)                                                                       \
    X(de265_get_bits_per_pixel, 2)                                                                 \
    X(de265_get_chroma_format, 1)                                                                  \
    X(de265_get_image_full_range_flag, 1)                                                          \
    X(de265_get_image_height, 2)                                                                   \
    X(de265_get_image_matrix_coefficients, 1)                                                      \
    X(de265_get_image_plane, 3)                                                                    \
    X(de265_get_image_width, 2)                                                                    \
    X(de265_new_decoder, 0)                                                                        \
    X(de265_peek_next_picture, 1)                                                                  \
    X(de265_push_NAL, 5)

namespace {
// Expanded from the same list in the same order as the names given to HeifLibrary, so reordering
// or inserting entries moves both together. The enum is unscoped and sits in an unnamed namespace:
// the forwarders below can use its enumerators without a qualifier, and they stay private to this
// source file.
enum { LUMADECK_HEIF_FUNCTIONS(LUMADECK_FUNCTION_SLOT) };
} // namespace

namespace lumadeck {

// Hands every caller the same object by reference. Both libraries share it, so the de265 names are
// looked after together with the heif ones.
LoadedLibrary& HeifLibrary() {
    // A function-local static is built on the first call, not at program start, and the language
    // makes concurrent first calls wait for that one construction. If the constructor throws, the
    // object counts as not built and the next call tries again.
    static LoadedLibrary library("HEIF", {LUMADECK_HEIF_FILES},
                                 {LUMADECK_HEIF_FUNCTIONS(LUMADECK_FUNCTION_NAME)});
    return library;
}

} // namespace lumadeck

// Must be defined before the forwarders are expanded. The name is fully qualified because the
// expansion happens outside namespace lumadeck.
#define LUMADECK_LIBRARY ::lumadeck::HeifLibrary()
// Expanded at global scope, where the C headers declare these functions.
LUMADECK_HEIF_FUNCTIONS(LUMADECK_FUNCTION_FORWARDER)
