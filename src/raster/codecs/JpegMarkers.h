#pragma once
// Reading a JPEG file's markers without decoding it: the EXIF orientation and whether the file
// ends with its end marker. The POSIX codec gets the segments from libjpeg and uses the EXIF
// parser; decoders that do not hand out their segments walk the markers here.
#include <cstddef>
#include <cstdint>
#include <span>

namespace lumadeck {

// True when an APP1 segment's data starts as an EXIF segment does ("Exif" and two zeros).
bool IsExif(const uint8_t* data, size_t size);
// The orientation tag (0x0112) of IFD0 in an APP1 "Exif" segment's data; 1 when absent or
// unusable.
int ExifOrientation(const uint8_t* data, size_t size);

struct JpegMarkers {
    size_t ScanData = 0; // offset of the first scan's data; 0 when no scan header was found
    int32_t Width = 0;   // from the frame header (as stored); 0 when none was found
    int32_t Height = 0;
    int Orientation = 1; // from the first EXIF segment
    bool HasEnd = false; // an end marker follows the first scan's header
};

// Walks the segments up to the first scan header, then looks for the end marker.
JpegMarkers ReadJpegMarkers(std::span<const uint8_t> data);

} // namespace lumadeck
