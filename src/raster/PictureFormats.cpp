#include "raster/PictureFormats.h"

#include "raster/codecs/BmpCodec.h"
#include "raster/codecs/GifCodec.h"
#include "raster/codecs/JpegCodec.h"
#include "util/AsciiCase.h"
#include "util/PathDelim.h"
#ifndef _WIN32
#include "raster/codecs/HeifCodec.h"
#include "raster/codecs/JxlCodec.h"
#include "raster/codecs/PngCodec.h"
#include "raster/codecs/TiffCodec.h"
#include "raster/codecs/WebpCodec.h"
#endif

#include <algorithm>
#include <mutex>
#include <utility>
#include <vector>

namespace lumadeck {
namespace {

struct Entry {
    std::string extension;
    const ImageCodec* codec;
    bool listed = false; // taken by the folder scan through the table
};

struct FormatTable {
    std::mutex lock;
    // In registration order; lookups walk it backwards.
    std::vector<Entry> entries{
        // The classic three, as the folder scan takes them: bmp, jpg, jpeg and gif; a .jpe
        // JPEG loads (a texture may be one) but is no slide.
        {"bmp", &BmpCodec::instance(), true},   {"jpg", &JpegCodec::instance(), true},
        {"jpeg", &JpegCodec::instance(), true}, {"jpe", &JpegCodec::instance()},
        {"gif", &GifCodec::instance(), true},
#ifndef _WIN32 // Windows decodes its further formats through WIC (SystemPictureFormats)
        {"png", &PngCodec::instance(), true},   {"webp", &WebpCodec::instance(), true},
        {"heic", &HeifCodec::instance(), true}, {"heif", &HeifCodec::instance(), true},
        {"hif", &HeifCodec::instance(), true},  {"avif", &HeifCodec::instance(), true},
        {"tif", &TiffCodec::instance(), true},  {"tiff", &TiffCodec::instance(), true},
        {"jxl", &JxlCodec::instance(), true},
#endif
    };
};

FormatTable& Table() {
    static FormatTable table;
    return table;
}

} // namespace

void RegisterPictureFormat(std::string_view extension, const ImageCodec& codec) {
    std::string key = LowerAscii(extension);
    FormatTable& t = Table();
    std::lock_guard guard(t.lock);
    for (auto it = t.entries.rbegin(); it != t.entries.rend(); ++it) {
        if (it->extension != key) continue;
        if (it->codec == &codec) return;
        break;
    }
    t.entries.push_back({std::move(key), &codec});
}

const ImageCodec* FindPictureFormat(std::string_view extension) {
    const std::string key = LowerAscii(extension);
    if (key.empty()) return nullptr;
    FormatTable& t = Table();
    std::lock_guard guard(t.lock);
    for (auto it = t.entries.rbegin(); it != t.entries.rend(); ++it)
        if (it->extension == key) return it->codec;
    return nullptr;
}

bool IsListedPictureFile(std::string_view fileName) {
    const std::string key = PictureFileExtension(fileName);
    if (key.empty()) return false;
    FormatTable& t = Table();
    std::lock_guard guard(t.lock);
    for (const Entry& e : t.entries)
        if (e.listed && e.extension == key) return true;
    return false;
}

std::string PictureFileExtension(std::string_view fileName) {
    // The extension belongs to the file's own name, never to a folder above it ('/' separates
    // folders on Windows too).
    const size_t nameStart =
        std::max(fileName.rfind('/') + 1, fileName.find_last_of(PathSeparators) + 1);
    const size_t dot = fileName.rfind('.');
    if (dot == std::string_view::npos || dot < nameStart) return {};
    return LowerAscii(fileName.substr(dot + 1));
}

} // namespace lumadeck
