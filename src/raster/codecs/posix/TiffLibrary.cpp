// libtiff, loaded on the first TIFF picture (it maps its compressors: zstd, lzma, LERC, JBIG,
// libdeflate, libwebp).
#include "raster/codecs/posix/CodecLibraryList.h"
#include "raster/codecs/posix/LoadedLibrary.h"

#include <cstdarg>
#include <tiffio.h>

// Each entry pairs a libtiff function with its number of arguments. The list is expanded for the
// slots, the names and the forwarders below, so a function is added in one place. The count has to
// agree with tiffio.h: TIFFVGetField takes the file, the tag and a va_list, hence 3.
#define LUMADECK_TIFF_FUNCTIONS(X)                                                                 \
    X(TIFFOpenOptionsAlloc, 0)                                                                     \
    X(TIFFOpenOptionsFree, 1)                                                                      \
    X(TIFFOpenOptionsSetErrorHandlerExtR, 3)                                                       \
    X(TIFFOpenOptionsSetMaxSingleMemAlloc, 2)                                                      \
    X(TIFFOpenOptionsSetWarningHandlerExtR, 3)                                                     \
    X(TIFFClose, 1)                                                                                \
    X(TIFFIsTiled, 1)                                                                              \
    X(TIFFNumberOfStrips, 1)                                                                       \
    X(TIFFNumberOfTiles, 1)                                                                        \
    X(TIFFRGBAImageBegin, 4)                                                                       \
    X(TIFFRGBAImageEnd, 1)                                                                         \
    X(TIFFRGBAImageGet, 4)                                                                         \
    X(TIFFRGBAImageOK, 2)                                                                          \
    X(TIFFVGetField, 3)                                                                            \
    X(TIFFVGetFieldDefaulted, 3)

// Written out below: more arguments than the forwarders take, and the variadic getters.
#define LUMADECK_TIFF_OWN_FUNCTIONS(X) X(TIFFClientOpenExt, 11)

namespace {
// Expanded in the same order as the names in TiffLibrary(), so a slot is the position of its name
// there. Counting from 0, TIFFClose is 5 and TIFFClientOpenExt, after the fifteen forwarded
// functions, is 15.
enum {
    LUMADECK_TIFF_FUNCTIONS(LUMADECK_FUNCTION_SLOT)
        LUMADECK_TIFF_OWN_FUNCTIONS(LUMADECK_FUNCTION_SLOT)
};
} // namespace

namespace lumadeck {

LoadedLibrary& TiffLibrary() {
    // Built on the first call, and once only even when several threads arrive together. Changing
    // the order of the two lists here but not in the enum would pair slots with the wrong names.
    static LoadedLibrary library("TIFF", {LUMADECK_TIFF_FILES},
                                 {LUMADECK_TIFF_FUNCTIONS(LUMADECK_FUNCTION_NAME)
                                      LUMADECK_TIFF_OWN_FUNCTIONS(LUMADECK_FUNCTION_NAME)});
    return library;
}

} // namespace lumadeck

// Has to be defined before the forwarders are expanded. The leading :: is there because the
// functions below stand outside namespace lumadeck.
#define LUMADECK_LIBRARY ::lumadeck::TiffLibrary()
LUMADECK_TIFF_FUNCTIONS(LUMADECK_FUNCTION_FORWARDER)

TIFF* TIFFClientOpenExt(const char* name, const char* mode, thandle_t handle,
                        TIFFReadWriteProc read, TIFFReadWriteProc write, TIFFSeekProc seek,
                        TIFFCloseProc close, TIFFSizeProc size, TIFFMapFileProc map,
                        TIFFUnmapFileProc unmap, TIFFOpenOptions* options) {
    return LUMADECK_FN_REAL(TIFFClientOpenExt, 11)(name, mode, handle, read, write, seek, close,
                                                   size, map, unmap, options);
}

// The variadic getters go to their va_list twins in the library.
#define LUMADECK_TIFF_GETTER(name, listName)                                                       \
    int name(TIFF* tiff, uint32_t tag, ...) {                                                      \
        auto* get = LUMADECK_FN_REAL(listName, 3);                                                 \
        va_list arguments;                                                                         \
        va_start(arguments, tag);                                                                  \
        const int found = get(tiff, tag, arguments);                                               \
        va_end(arguments);                                                                         \
        return found;                                                                              \
    }

// A variadic function cannot pass its "..." on, so the arguments are gathered into a va_list.
// TIFFGetField(tiff, TIFFTAG_IMAGEWIDTH, &width) thus calls TIFFVGetField with a list holding
// &width. The second name must have an entry with 3 arguments in LUMADECK_TIFF_FUNCTIONS.
LUMADECK_TIFF_GETTER(TIFFGetField, TIFFVGetField)
LUMADECK_TIFF_GETTER(TIFFGetFieldDefaulted, TIFFVGetFieldDefaulted)
