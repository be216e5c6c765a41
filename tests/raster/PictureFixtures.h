#pragma once
// Picture files made by the tests themselves: JPEGs encoded with libjpeg, GIFs with giflib's
// encoder and bitmaps written byte by byte, so each test shows exactly what it feeds in. On
// Windows JPEGs come from WIC's encoder (baseline RGB or grey only; other variants throw) and
// GIFs from a small writer of the tests' own.
#include "PixelImage.h"

#include <cstdint>
#include <filesystem>
#include <string>
#include <vector>

namespace lumadeck::fixtures {

using Bytes = std::vector<uint8_t>;

// A picture of flat quadrants: top-left red, top-right green, bottom-left blue, bottom-right
// yellow. Every rotation and mirroring of it looks different.
PixelImage Quadrants(int32_t width, int32_t height);
constexpr uint32_t kRed = 0xFFFF0000, kGreen = 0xFF00FF00, kBlue = 0xFF0000FF, kYellow = 0xFFFFFF00;

// A smooth, photo-like picture (gradients and some texture), for size and speed tests.
PixelImage PhotoLike(int32_t width, int32_t height, uint32_t seed = 1);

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
// Encodes the picture. CMYK/YCCK store the ink of each pixel (C = 255 - R etc., K = 0),
// inverted when the Adobe marker is written, as Adobe's applications do.
Bytes EncodeJpeg(const PixelImage& image, const JpegOptions& options = {});

// The data of an APP1 "Exif" segment that holds just an orientation tag.
Bytes ExifSegment(int orientation, bool bigEndian);

// Offsets of the start-of-frame marker's height and width fields (big-endian 16 bits).
size_t JpegFrameHeaderOffset(const Bytes& jpeg);
// Offset of the first byte after the first start-of-scan header.
size_t JpegScanDataOffset(const Bytes& jpeg);

struct GifFrame {
    int Left = 0, Top = 0, Width = 0, Height = 0;
    std::vector<uint8_t> Indices{}; // Width * Height, rows top to bottom
    int Transparent = -1;           // colour index, -1 for none
    bool Interlace = false;
    std::vector<uint32_t> LocalPalette{}; // 0xRRGGBB, a power of two entries; empty for none
};
// The rows of a frame in the order a GIF stores them (the four passes when interlaced).
std::vector<int> GifRowOrder(int height, bool interlace);

// A GIF89a file; palette (0xRRGGBB, a power of two entries) is the global colour table
// (none when empty).
Bytes EncodeGif(int screenWidth, int screenHeight, const std::vector<uint32_t>& palette,
                const std::vector<GifFrame>& frames);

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

// A fresh folder under the system's temporary folder, removed with everything in it.
class TempDir {
public:
    TempDir();
    ~TempDir();
    TempDir(const TempDir&) = delete;
    TempDir& operator=(const TempDir&) = delete;
    const std::filesystem::path& Path() const { return FPath; }
    // Writes data to name inside the folder and returns the full path.
    std::string Write(const std::string& name, const Bytes& data) const;

private:
    std::filesystem::path FPath;
};

} // namespace lumadeck::fixtures
