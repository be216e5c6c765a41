#pragma once
// Picture files made by the tests themselves: JPEGs and bitmaps from the shared test support,
// GIFs with giflib's encoder (on Windows with a writer of the tests' own), so each test shows
// exactly what it feeds in.
#ifndef _WIN32
#include "FormatWriters.h"
#endif
#include "PictureWriters.h"
#include "TempDir.h"
#include "platform/PixelImage.h"

#include <cstdint>
#include <filesystem>
#include <string>
#include <vector>

namespace lumadeck::fixtures {

using test_support::Bytes;

// A picture of flat quadrants: top-left red, top-right green, bottom-left blue, bottom-right
// yellow. Every rotation and mirroring of it looks different.
PixelImage Quadrants(int32_t width, int32_t height);
constexpr uint32_t kRed = 0xFFFF0000, kGreen = 0xFF00FF00, kBlue = 0xFF0000FF, kYellow = 0xFFFFFF00;

#ifndef _WIN32
// The picture as the format writers take it (it must outlive the result).
inline writers::Pixels Px(const PixelImage& image) {
    return {image.Width, image.Height, image.Pixels};
}
#endif

// A smooth, photo-like picture (gradients and some texture), for size and speed tests.
PixelImage PhotoLike(int32_t width, int32_t height, uint32_t seed = 1);

using test_support::JpegOptions;
// Encodes the picture (see test_support::EncodeJpeg).
Bytes EncodeJpeg(const PixelImage& image, const JpegOptions& options = {});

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
// The order in which a GIF stores the rows of a frame: top to bottom, or in the four passes of
// interlace.
std::vector<int> GifRowOrder(int height, bool interlace);

// A GIF89a file (giflib's encoder; on Windows a writer of the tests' own); palette (0xRRGGBB, a
// power of two entries) is the global colour table (none when empty).
Bytes EncodeGif(int screenWidth, int screenHeight, const std::vector<uint32_t>& palette,
                const std::vector<GifFrame>& frames);

using test_support::BmpLayout;
using test_support::MakeBmp;
using test_support::PackRows;

// A fresh folder, removed with everything in it.
using test_support::TempDir;

// The EXIF orientation tag says how the stored rows and columns lie in the upright picture:
// where stored row 0 is (top, bottom, left or right side) and where stored column 0 is.
enum Side { Top, Bottom, Left, Right };
struct OrientationCase {
    int tag;
    Side row0, column0;
};
inline constexpr OrientationCase kOrientations[] = {
    {1, Top, Left}, {2, Top, Right}, {3, Bottom, Right}, {4, Bottom, Left},
    {5, Left, Top}, {6, Right, Top}, {7, Right, Bottom}, {8, Left, Bottom},
};

// The stored picture that shows `upright` when displayed with the given orientation.
PixelImage StoredFor(const PixelImage& upright, const OrientationCase& o);

#ifndef _WIN32
// The primary picture of a HEIF file as libheif decodes it whole, its transforms applied,
// interleaved RGB(A) as 0xAARRGGBB (empty when libheif fails): the reference for the HEIF codec.
PixelImage LibheifRgb(const Bytes& file);
// The item ID of a HEIF file's primary picture as libheif finds it (0 when it finds none).
uint32_t LibheifPrimaryItem(const Bytes& file);
#endif

} // namespace lumadeck::fixtures
