#pragma once
// Pictures written by the system's own encoders (the Windows Imaging Component): the JPEG
// fixtures on Windows, and PNG and TIFF files for the formats WIC decodes there.
#include "PictureWriters.h"

#include <windows.h>

namespace lumadeck::test_support {

struct WicEncodeOptions {
    bool Grey = false;         // 8-bit grey from the red channel
    bool Alpha = false;        // 32-bit BGRA from the top byte of each pixel
    int Quality = 0;           // 1..100 where the encoder takes a quality, 0 for its default
    bool Subsample420 = false; // JPEG: 4:2:0 chroma, where the encoder takes the option
};

// The picture as the encoder of container (GUID_ContainerFormatJpeg, ...Png, ...Tiff) writes
// it. Throws std::runtime_error when the encoder refuses it.
Bytes EncodeWithWic(const GUID& container, int32_t width, int32_t height, const RowFn& rows,
                    const WicEncodeOptions& options = {});

} // namespace lumadeck::test_support
