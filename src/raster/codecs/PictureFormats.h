#pragma once
// The process-wide table of picture formats: file extension (lower case, without the dot) to
// codec. Lookups ignore letter case and take the most recent registration of an extension
// first. At start-up the table knows bmp; the picture loader adds jpg, jpeg, jpe and gif (and
// on Windows png, tif and tiff through WIC).
// Safe to use from several threads.
#include "ImageCodec.h"

#include <string>
#include <string_view>

namespace lumadeck {

// Adds extension -> codec ahead of earlier registrations of the same extension. Registering
// the pair that is already the most recent one for that extension changes nothing, so the
// table does not grow when the loader is created again and again.
void RegisterPictureFormat(std::string_view extension, const ImageCodec& codec);

// The codec for an extension (any letter case, without the dot), or nullptr.
const ImageCodec* FindPictureFormat(std::string_view extension);

// The extension of a file name as the table wants it: the text after the last "." that
// follows the last "/", lower-cased (ASCII letters only); empty when there is none.
std::string PictureFileExtension(std::string_view fileName);

} // namespace lumadeck
