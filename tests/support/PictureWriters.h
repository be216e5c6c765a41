#pragma once
// Picture files made by tests, benchmarks and the sample generator themselves: JPEGs encoded
// with libjpeg (on Windows with the system's own encoder, WIC) and bitmaps written byte by byte,
// so each user shows exactly what it feeds in. Pixels are 0x00RRGGBB (the top byte is ignored).
// File names are UTF-8 on every system.
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

namespace lumadeck::test_support {

using Bytes = std::vector<uint8_t>;

// The colour of pixel (x, y).
using PixelFn = std::function<uint32_t(int32_t x, int32_t y)>;
// Fills row y (width pixels); rows are asked for top to bottom, once each.
using RowFn = std::function<void(int32_t y, uint32_t* row)>;

struct JpegOptions {
    enum class Space { Rgb, Grey, Cmyk, Ycck };
    int Quality = 95;
    Space ColorSpace = Space::Rgb;
    bool Progressive = false;
    bool Subsample420 = false;
    bool AdobeMarker = true; // CMYK/YCCK: write the Adobe marker (and store inverted ink)
    int Orientation = 0;     // EXIF orientation tag to write; 0 writes no EXIF segment
    bool ExifBigEndian = true;
    int ManyScans = 0; // >0: a progressive scan script with at least this many scans
};

// Encodes the picture. Grey takes the red channel. CMYK/YCCK store the ink of each pixel
// (C = 255 - R etc., K = 0), inverted when the Adobe marker is written, as Adobe's
// applications do. On Windows the system's encoder writes baseline RGB and grey files only:
// the other variants throw std::runtime_error there (kJpegVariants says which are written).
Bytes EncodeJpeg(int32_t width, int32_t height, const RowFn& rows, const JpegOptions& options = {});
Bytes EncodeJpeg(int32_t width, int32_t height, const PixelFn& pixel,
                 const JpegOptions& options = {});
void WriteJpeg(const std::string& path, int32_t width, int32_t height, const RowFn& rows,
               const JpegOptions& options = {});
void WriteJpeg(const std::string& path, int32_t width, int32_t height, const PixelFn& pixel,
               const JpegOptions& options = {});
void WriteJpeg(const std::string& path, int32_t width, int32_t height, uint32_t rgb,
               const JpegOptions& options = {});

// Whether EncodeJpeg writes CMYK, YCCK, progressive and many-scan files on this system.
#ifdef _WIN32
inline constexpr bool kJpegVariants = false;
#else
inline constexpr bool kJpegVariants = true;
#endif

// The data of an APP1 "Exif" segment that holds just an orientation tag (after a resolution
// unit, so a reader has to walk the entries).
Bytes ExifSegment(int orientation, bool bigEndian);

// Any bitmap file, down to its header fields, for codec tests as well as plain pictures.
struct BmpLayout {
    uint32_t HeaderSize = 40; // 12 writes the OS/2 core header
    int32_t Width = 0;
    int32_t Height = 0; // negative: top-down
    uint16_t Planes = 1;
    uint16_t BitCount = 24;
    uint32_t Compression = 0;
    std::vector<uint32_t> Palette{}; // 0xRRGGBB
    int64_t ColorsUsed = -1;         // -1: Palette.size() for up to 8 bits, else 0
    std::vector<uint32_t> Masks{};   // red, green, blue (BI_BITFIELDS)
    Bytes Pixels{};                  // the pixel data as stored (rows padded, or RLE codes)
    int64_t PixelOffset = -1;        // -1: right after the palette
    int64_t ImageSize = -1;          // -1: Pixels.size()
};
Bytes MakeBmp(const BmpLayout& layout);

// Packs values (one per pixel, rows in stored order) into 32-bit aligned rows.
Bytes PackRows(int32_t width, int32_t height, int bitCount, const std::vector<uint32_t>& values);

// A plain 24-bit bottom-up bitmap.
Bytes EncodeBmp(int32_t width, int32_t height, const RowFn& rows);
void WriteBmp(const std::string& path, int32_t width, int32_t height, const RowFn& rows);
void WriteBmp(const std::string& path, int32_t width, int32_t height, const PixelFn& pixel);
void WriteBmp(const std::string& path, int32_t width, int32_t height, uint32_t rgb);

// Writes the bytes to path, replacing the file; throws std::runtime_error when that fails.
void WriteFile(const std::string& path, const Bytes& bytes);
void WriteFile(const std::string& path, const std::string& bytes);

} // namespace lumadeck::test_support
