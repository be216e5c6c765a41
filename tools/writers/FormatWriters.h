#pragma once
// Writers of small picture files in the formats beyond JPEG, GIF and BMP, through the same
// Debian libraries that decode them (libpng, libwebp, libheif with x265 and libaom, libtiff,
// libjxl). The tests, the fuzzers' seeds, the benchmarks and the sample generator make their
// files with them. Pixels are given as 0xAARRGGBB, rows top to bottom; every writer throws
// std::runtime_error when the library refuses.
#include <cstdint>
#include <span>
#include <string>
#include <vector>

namespace lumadeck::writers {

using Bytes = std::vector<uint8_t>;

// The picture to write: width x height pixels 0xAARRGGBB.
struct Pixels {
    int32_t Width = 0;
    int32_t Height = 0;
    std::span<const uint32_t> Argb;
};

struct PngOptions {
    enum class Kind { Rgb, Rgba, Grey, GreyAlpha, Palette };
    Kind Type = Kind::Rgb;
    int BitDepth = 8;          // 16 for Rgb/Rgba/Grey/GreyAlpha; 1, 2, 4 for Grey and Palette
    bool Interlace = false;    // Adam7
    bool PaletteAlpha = false; // Palette: a tRNS chunk with each entry's alpha
    int Orientation = 0;       // an eXIf chunk with this orientation before the data; 0: none
};
Bytes WritePng(const Pixels& p, const PngOptions& o = {});

struct WebpOptions {
    bool Lossless = false;
    int Quality = 90;
    bool Alpha = false;    // keep the alpha channel
    int Orientation = 0;   // an EXIF chunk with this orientation; 0: none
    bool Animated = false; // two frames: the picture, then the picture turned upside down
};
Bytes WriteWebp(const Pixels& p, const WebpOptions& o = {});

struct HeifOptions {
    bool Av1 = false; // AVIF (libaom) instead of HEIC (x265)
    int Quality = 90;
    bool Alpha = false;
    int Orientation = 1; // stored as irot/imir transforms, EXIF's numbering
    // The coded chroma: "420" (the encoders' default when empty), "422" (HEVC only) or "444".
    const char* Chroma = "";
    // Above -1: the colour description's matrix coefficients (ISO/IEC 23091-2), with FullRange,
    // handed to the encoder (HEVC: in the stream's VUI; AVIF: also as an nclx colour box).
    int Matrix = -1;
    bool FullRange = true;
    // Above 0: a grid of tiles of this size (multiples of 64), each coded on its own, as phones
    // write their photos (the last row and column reach past the picture; no alpha).
    int TileWidth = 0, TileHeight = 0;
};
Bytes WriteHeif(const Pixels& p, const HeifOptions& o = {});

struct TiffOptions {
    enum class Kind { Rgb, Rgba, Grey, Bilevel, Palette, Cmyk };
    Kind Type = Kind::Rgb;
    int BitDepth = 8; // 16 for Rgb and Grey
    enum class Packing { Plain, Lzw, Deflate };
    Packing Compression = Packing::Plain;
    bool Tiled = false; // 16 x 16 tiles instead of strips
    int RowsPerStrip = 8;
    int Orientation = 1;
    bool SecondPage = false; // a second page (upside down) after the first
};
Bytes WriteTiff(const Pixels& p, const TiffOptions& o = {});

struct JxlOptions {
    bool Lossless = false;
    float Distance = 1.0f; // lossy quality (0.5 = very good, 3 = rough)
    int Effort = 3;        // 1 (fast) to 9
    bool Alpha = false;
    bool Grey = false;
    int Orientation = 1;   // the codestream's orientation; the pixels are given as stored
    bool Animated = false; // two frames: the picture, then the picture turned upside down
};
Bytes WriteJxl(const Pixels& p, const JxlOptions& o = {});

// A minimal EXIF block (TIFF header and IFD0) that holds only the orientation tag.
Bytes ExifWithOrientation(int orientation, bool bigEndian = true);

} // namespace lumadeck::writers
