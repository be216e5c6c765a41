#pragma once
// The process-wide table of picture formats: file extension (lower case, without the dot) to
// codec. Lookups ignore letter case and take the most recent registration of an extension
// first. At start-up the table knows bmp, jpg, jpeg, jpe and gif and, on POSIX systems, the
// formats beyond the classic three: png; webp; heic, heif, hif, avif; tif, tiff; jxl. The picture
// loader registers jpg, jpeg, jpe and gif again (which changes nothing) and on Windows png, tif
// and tiff through WIC. It is the one place that knows which files are pictures: the loader, the
// folder scan and decoding ahead all ask it.
// Safe to use from several threads.
#include "raster/codecs/ImageCodec.h"

#include <string>
#include <string_view>

namespace lumadeck {

// Adds extension -> codec ahead of earlier registrations of the same extension. Registering
// the pair that is already the most recent one for that extension changes nothing, so the
// table does not grow when the loader is created again and again.
void RegisterPictureFormat(std::string_view extension, const ImageCodec& codec);

// The codec for an extension (any letter case, without the dot), or nullptr.
const ImageCodec* FindPictureFormat(std::string_view extension);

// Whether the slideshow's folder scan takes a file of this name as a picture: its extension is
// one of the formats the table knows from start-up, except jpe (loadable, but no slide).
bool IsListedPictureFile(std::string_view fileName);

// The extension of a file name as the table wants it: the text after the last "." that
// follows the last "/", lower-cased (ASCII letters only); empty when there is none.
std::string PictureFileExtension(std::string_view fileName);

} // namespace lumadeck
