// JPEG through the Windows Imaging Component: the system's own decoder, scaled while decoding
// where it offers that, turned upright as the EXIF orientation (read through WIC's metadata
// query reader) says.
#include "raster/codecs/JpegCodec.h"

#include "raster/codecs/win32/WicDecoder.h"

namespace lumadeck {

namespace {

const wic::Format kJpeg{GUID_ContainerFormatJpeg, "JPEG", true, true, false};

} // namespace

ImageInfo JpegCodec::probe(std::span<const uint8_t> data, const DecodeOptions& options) const {
    return wic::Probe(kJpeg, data, options);
}

PixelImage JpegCodec::decode(std::span<const uint8_t> data, const DecodeOptions& options) const {
    return wic::Decode(kJpeg, data, options);
}

} // namespace lumadeck
