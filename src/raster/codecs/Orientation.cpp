/*
 * Finds the orientation by following a TIFF header to its first directory and scanning the 12-byte
 * entries there, reading each number in the byte order the header declares. A check that fails
 * yields 1, upright, instead of an error.
 */
#include "raster/codecs/Orientation.h"

#include <cstring>
#include <utility>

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

bool IsExif(std::span<const uint8_t> data) {
    static const uint8_t kExifPrefix[6] = {'E', 'x', 'i', 'f', 0, 0};
    return data.size() >= 6 && std::memcmp(data.data(), kExifPrefix, 6) == 0;
}

int ExifOrientation(std::span<const uint8_t> exif) {
    if (IsExif(exif)) exif = exif.subspan(6);
    if (exif.size() < 8) return 1;
    const uint8_t* tiff = exif.data();
    const size_t tiffSize = exif.size();
    bool bigEndian;
    if (tiff[0] == 'I' && tiff[1] == 'I')
        bigEndian = false;
    else if (tiff[0] == 'M' && tiff[1] == 'M')
        bigEndian = true;
    else
        return 1;
    if (Get16(tiff + 2, bigEndian) != 42) return 1;
    const uint32_t ifd = Get32(tiff + 4, bigEndian);
    // Subtracting only after the first comparison keeps a huge offset from wrapping: in 26 bytes,
    // ifd 24 leaves the 2 that the entry count needs, ifd 25 does not.
    if (ifd > tiffSize || tiffSize - ifd < 2) return 1;
    const uint32_t count = Get16(tiff + ifd, bigEndian);
    for (uint32_t i = 0; i < count; ++i) {
        // Computed in 64 bits so that the bounds check below cannot wrap; with ifd 8, entry 1
        // starts at 8 + 2 + 12 = 22.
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

} // namespace lumadeck
