// GIF through the Windows Imaging Component: the first frame, placed on the logical screen,
// with its transparent colour as transparent pixels.
#include "codecs/GifCodec.h"

#include "Errors.h"
#include "codecs/win32/WicDecoder.h"

namespace lumadeck {

namespace {

const wic::Format kGif{GUID_ContainerFormatGif, "GIF", false, false, false, true};

} // namespace

PixelImage GifCodec::decode(std::span<const uint8_t> data, const DecodeOptions& options) const {
    if (!sniff(data)) throw Error("GIF-Fehler: keine GIF-Datei");
    return wic::Decode(kGif, data, options);
}

} // namespace lumadeck
