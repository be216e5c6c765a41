#include "raster/codecs/JpegMarkers.h"

#include <cstring>

namespace lumadeck {

namespace {

uint16_t Get16(const uint8_t* p, bool bigEndian) {
    return bigEndian ? uint16_t((p[0] << 8) | p[1]) : uint16_t(p[0] | (p[1] << 8));
}

uint32_t Get32(const uint8_t* p, bool bigEndian) {
    return bigEndian
               ? (uint32_t(p[0]) << 24) | (uint32_t(p[1]) << 16) | (uint32_t(p[2]) << 8) | p[3]
               : (uint32_t(p[3]) << 24) | (uint32_t(p[2]) << 16) | (uint32_t(p[1]) << 8) | p[0];
}

} // namespace

bool IsExif(const uint8_t* data, size_t size) {
    static const uint8_t kExif[6] = {'E', 'x', 'i', 'f', 0, 0};
    return size >= 6 && std::memcmp(data, kExif, 6) == 0;
}

// The orientation tag (0x0112) of IFD0 in an APP1 "Exif" segment; 1 when absent or unusable.
int ExifOrientation(const uint8_t* data, size_t size) {
    if (!IsExif(data, size) || size < 6 + 8) return 1;
    const uint8_t* tiff = data + 6;
    const size_t tiffSize = size - 6;
    bool bigEndian;
    if (tiff[0] == 'I' && tiff[1] == 'I')
        bigEndian = false;
    else if (tiff[0] == 'M' && tiff[1] == 'M')
        bigEndian = true;
    else
        return 1;
    if (Get16(tiff + 2, bigEndian) != 42) return 1;
    const uint32_t ifd = Get32(tiff + 4, bigEndian);
    if (ifd > tiffSize || tiffSize - ifd < 2) return 1;
    const uint32_t count = Get16(tiff + ifd, bigEndian);
    for (uint32_t i = 0; i < count; ++i) {
        const uint64_t at = uint64_t{ifd} + 2 + uint64_t{i} * 12;
        if (at + 12 > tiffSize) return 1;
        const uint8_t* entry = tiff + at;
        if (Get16(entry, bigEndian) != 0x0112) continue;
        // SHORT, one value, stored in the first two bytes of the value field.
        if (Get16(entry + 2, bigEndian) != 3 || Get32(entry + 4, bigEndian) != 1) return 1;
        const int value = Get16(entry + 8, bigEndian);
        return value >= 1 && value <= 8 ? value : 1;
    }
    return 1;
}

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
        if (marker == 0xE1 && !sawExif && IsExif(body, length - 2)) {
            // The first Exif segment counts; others (XMP also uses APP1) are skipped.
            found.Orientation = ExifOrientation(body, length - 2);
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
