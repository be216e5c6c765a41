// GIF through the Windows Imaging Component: the first frame, placed on the logical screen,
// with its transparent colour as transparent pixels.
#include "raster/codecs/GifCodec.h"

#include "raster/codecs/win32/WicDecoder.h"
#include "util/Errors.h"

namespace lumadeck {

namespace {

// Whether the first frame has a colour table (its own or the global one). Walks the blocks up
// to the first image descriptor; damaged structure counts as no table. Some WIC decoders
// (Wine's) fault on a frame without any table, and without one no index has a colour anyway.
bool FirstFrameHasColourTable(std::span<const uint8_t> data) {
    const size_t n = data.size();
    if (n < 13) return false;
    const bool global = (data[10] & 0x80) != 0;
    size_t at = 13 + (global ? 3 * (size_t{2} << (data[10] & 7)) : 0);
    while (at < n) {
        const uint8_t block = data[at];
        if (block == 0x2C) { // image descriptor
            if (at + 10 > n) return false;
            return global || (data[at + 9] & 0x80) != 0;
        }
        if (block != 0x21 || at + 2 > n) return false; // only extensions may come first
        at += 2;
        while (at < n && data[at] != 0) // sub-blocks
            at += size_t{data[at]} + 1;
        ++at;
    }
    return false;
}

const wic::Format kGif{GUID_ContainerFormatGif, "GIF", false, false, true};

// Before the system's decoder sees the data.
void CheckStructure(std::span<const uint8_t> data) {
    if (!GifCodec::instance().sniff(data)) throw Error("GIF-Fehler: keine GIF-Datei");
    if (!FirstFrameHasColourTable(data)) throw Error("GIF-Fehler: Bild ohne Farbtabelle");
}

} // namespace

ImageInfo GifCodec::probe(std::span<const uint8_t> data, const DecodeOptions& options) const {
    CheckStructure(data);
    return wic::Probe(kGif, data, options);
}

PixelImage GifCodec::decode(std::span<const uint8_t> data, const DecodeOptions& options) const {
    CheckStructure(data);
    return wic::Decode(kGif, data, options);
}

} // namespace lumadeck
