#pragma once
// Reading a JPEG file's markers without decoding it: the EXIF orientation and whether the file
// ends with its end marker. The POSIX codec gets the segments from libjpeg; decoders that do not
// hand out their segments walk the markers here. Both read the orientation with the one EXIF
// parser of Orientation.h.
#include <cstddef>
#include <cstdint>
#include <span>

namespace lumadeck {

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
