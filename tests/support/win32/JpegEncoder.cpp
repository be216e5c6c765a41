// JPEGs through the system's encoder (WIC), which writes baseline RGB and grey files; the EXIF
// segment goes in by hand, right after the start-of-image marker.
#include "win32/WicEncoder.h"

#include <stdexcept>
#include <wincodec.h>

namespace lumadeck::test_support {

Bytes EncodeJpeg(int32_t width, int32_t height, const RowFn& rows, const JpegOptions& options) {
    using Space = JpegOptions::Space;
    if (options.ColorSpace == Space::Cmyk || options.ColorSpace == Space::Ycck ||
        options.Progressive || options.ManyScans > 0)
        throw std::runtime_error("the system's JPEG encoder writes baseline RGB and grey only");
    Bytes jpeg = EncodeWithWic(GUID_ContainerFormatJpeg, width, height, rows,
                               {.Grey = options.ColorSpace == Space::Grey,
                                .Quality = options.Quality,
                                .Subsample420 = options.Subsample420});
    if (options.Orientation > 0) {
        const Bytes exif = ExifSegment(options.Orientation, options.ExifBigEndian);
        const size_t length = exif.size() + 2;
        Bytes segment = {0xFF, 0xE1, uint8_t(length >> 8), uint8_t(length)};
        segment.insert(segment.end(), exif.begin(), exif.end());
        jpeg.insert(jpeg.begin() + 2, segment.begin(), segment.end());
    }
    return jpeg;
}

} // namespace lumadeck::test_support
