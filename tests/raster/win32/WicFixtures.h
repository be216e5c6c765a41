#pragma once
// Fixtures in the formats that only the Windows build decodes: any WIC encoder's output.
#include "PictureFixtures.h"

#include <windows.h>

namespace lumadeck::fixtures {

// The picture as the encoder of container writes it: grey (8 bits), with alpha (32-bit BGRA)
// or plain 24-bit colour; quality (1..100) where the encoder takes one, 0 for its default.
Bytes EncodeWithWic(const GUID& container, const PixelImage& image, bool grey, bool alpha,
                    int quality = 0);

} // namespace lumadeck::fixtures
