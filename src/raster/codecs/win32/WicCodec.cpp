/*
 * Serves PNG and TIFF through one class: the kind fixed at construction picks the signature that
 * sniff compares and the wic::Format that probe and decode hand to the shared WIC functions.
 */
#include "raster/codecs/win32/WicCodec.h"

#include "raster/codecs/win32/WicDecoder.h"

#include <cstring>

namespace lumadeck {

namespace {

const wic::Format kPng{GUID_ContainerFormatPng, "PNG", false, false, false};
const wic::Format kTiff{GUID_ContainerFormatTiff, "TIFF", false, false, false};

} // namespace

const WicCodec& WicCodec::png() {
    static const WicCodec codec(Kind::Png, "PNG");
    return codec;
}

const WicCodec& WicCodec::tiff() {
    static const WicCodec codec(Kind::Tiff, "TIFF");
    return codec;
}

bool WicCodec::sniff(std::span<const uint8_t> data) const {
    if (FKind == Kind::Png)
        return data.size() >= 8 && std::memcmp(data.data(), "\x89PNG\r\n\x1A\n", 8) == 0;
    // Little-endian files begin with II and the number 42 as 2A 00, big-endian ones with MM and 00
    // 2A. Testing the size first keeps memcmp inside short data.
    return data.size() >= 4 &&
           (std::memcmp(data.data(), "II*\0", 4) == 0 || std::memcmp(data.data(), "MM\0*", 4) == 0);
}

ImageInfo WicCodec::probe(std::span<const uint8_t> data, const DecodeOptions& options) const {
    return wic::Probe(FKind == Kind::Png ? kPng : kTiff, data, options);
}

PixelImage WicCodec::decode(std::span<const uint8_t> data, const DecodeOptions& options) const {
    return wic::Decode(FKind == Kind::Png ? kPng : kTiff, data, options);
}

} // namespace lumadeck
