#pragma once
// Decoding through the Windows Imaging Component, shared by the codecs that use it (inside the
// raster library only). Every call initialises COM for itself, so any thread may decode.
#include "raster/codecs/ImageCodec.h"

#include <span>
#include <string>
#include <wincodec.h>
#include <windows.h>

namespace lumadeck::wic {

// What a codec needs to know about its format.
struct Format {
    const GUID& Container; // GUID_ContainerFormatJpeg, ...
    std::string_view Name; // for messages: "JPEG-Fehler: ..."
    bool Opaque;           // every pixel opaque, alpha ignored
    // JPEG: turned upright by its EXIF orientation, decoded at n/8 of its size when smaller is
    // wanted, and refused when cut short (no end marker after the first scan).
    bool Jpeg;
    bool ComposesOnScreen; // GIF: the first frame placed on the logical screen
};

// The upright size of the first frame, within options.MaxPixels.
ImageInfo Probe(const Format& format, std::span<const uint8_t> data, const DecodeOptions& options);

// The first frame, upright, decoded at full size or at the scaled size the JPEG rules give for
// options.MinWidth x options.MinHeight, and handed row by row to ScaledRows, which keeps the
// part of the drawn size that options ask for. Progress (and with it options.Poll) comes with
// every row. WIC reads the data from memory itself, so options.Consumed is not called: the
// pages of a mapped file that WIC has read stay in the working set until the file is closed
// (they are the file cache's, not the program's own memory). A decoder of the system may hold
// the frame whole at the size it decodes it at, so frames of more than
// kWholePictureDecodePixels at that size are refused (unless the decoder itself decodes a JPEG
// smaller, as Windows' own does).
PixelImage Decode(const Format& format, std::span<const uint8_t> data,
                  const DecodeOptions& options);

} // namespace lumadeck::wic
