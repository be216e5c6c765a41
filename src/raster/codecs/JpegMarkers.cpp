#include "raster/codecs/JpegMarkers.h"

#include "raster/codecs/Orientation.h"

#include <cstring>

namespace lumadeck {

JpegMarkers ReadJpegMarkers(std::span<const uint8_t> data) {
    JpegMarkers found;
    const size_t n = data.size();
    if (n < 4 || data[0] != 0xFF || data[1] != 0xD8) return found;
    size_t at = 2;
    bool sawExif = false;
    while (at + 1 < n) {
        if (data[at] != 0xFF) return found; // not a marker where one belongs
        while (at < n && data[at] == 0xFF)  // fill bytes
            ++at;
        if (at >= n) return found;
        const uint8_t marker = data[at++];
        if (marker == 0xD8 || marker == 0x01 || (marker >= 0xD0 && marker <= 0xD7)) continue;
        if (marker == 0xD9 || at + 2 > n) return found;
        const size_t length = (size_t{data[at]} << 8) | data[at + 1];
        if (length < 2 || at + length > n) return found;
        const uint8_t* body = data.data() + at + 2;
        if (marker == 0xE1 && !sawExif && IsExif({body, length - 2})) {
            // The first Exif segment counts; others (XMP also uses APP1) are skipped.
            found.Orientation = ExifOrientation({body, length - 2});
            sawExif = true;
        }
        const bool frameHeader =
            marker >= 0xC0 && marker <= 0xCF && marker != 0xC4 && marker != 0xC8 && marker != 0xCC;
        if (frameHeader && found.Width == 0 && length >= 7) {
            found.Height = static_cast<int32_t>((body[1] << 8) | body[2]);
            found.Width = static_cast<int32_t>((body[3] << 8) | body[4]);
        }
        at += length;
        if (marker == 0xDA) {
            found.ScanData = at;
            break;
        }
    }
    if (found.ScanData == 0) return found;
    // Entropy-coded data never holds the byte pair FF D9 (a data FF is always followed by 00
    // or a restart marker), so a file without it after the first scan was cut short.
    for (const uint8_t *p = data.data() + found.ScanData, *end = data.data() + n; p < end;) {
        p = static_cast<const uint8_t*>(std::memchr(p, 0xFF, static_cast<size_t>(end - p)));
        if (p == nullptr || end - p < 2) break;
        if (p[1] == 0xD9) {
            found.HasEnd = true;
            break;
        }
        ++p;
    }
    return found;
}

} // namespace lumadeck
