#pragma once
// The codec libraries opened on first use, and the files they are opened from: the
// LUMADECK_<FORMAT>_FILES lists, which CMake writes from the libraries the program is built
// against.
#include "CodecLibraryFiles.h"

namespace lumadeck {

class LoadedLibrary;

LoadedLibrary& HeifLibrary();
LoadedLibrary& JxlLibrary();
LoadedLibrary& TiffLibrary();
LoadedLibrary& WebpLibrary();

} // namespace lumadeck
