#pragma once
// The decoding libraries that are opened on the first picture of their format rather than when
// the program starts (on POSIX systems libheif, libjxl, libtiff and libwebp; Windows has none):
// the format table lists their formats from the start, and the picture loader asks for a
// codec's library before it hands the codec any bytes, so a library that cannot be opened makes
// the picture fail as any picture that cannot be decoded does.
#include "raster/codecs/ImageCodec.h"

namespace lumadeck {

// Opens the library of a codec (once; later calls return at once). Throws Error when it, or
// one of the functions the codec uses, is missing. Codecs without such a library pass.
void RequireCodecLibrary(const ImageCodec& codec);

} // namespace lumadeck
