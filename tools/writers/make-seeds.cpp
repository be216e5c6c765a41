// Writes small valid files of the formats the picture writers know, in the variants the codec
// tests use, as seeds for the picture fuzzers: <dir>/png, <dir>/webp, <dir>/heif, <dir>/tiff
// and <dir>/jxl.
//
// Usage: lumadeck_make_seeds <dir>
#include "FormatWriters.h"

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

using namespace lumadeck::writers;

namespace {

std::filesystem::path g_root;

void Save(const char* folder, const char* name, const Bytes& data) {
    const std::filesystem::path dir = g_root / folder;
    std::filesystem::create_directories(dir);
    std::ofstream(dir / name, std::ios::binary)
        .write(reinterpret_cast<const char*>(data.data()), std::streamsize(data.size()));
}

} // namespace

int main(int argc, char** argv) {
    if (argc != 2) {
        std::fprintf(stderr, "usage: %s <dir>\n", argv[0]);
        return 2;
    }
    g_root = argv[1];
    // A 23 x 17 picture: four flat quadrants with some texture and transparency, in few
    // enough colours for a palette.
    std::vector<uint32_t> argb;
    for (int y = 0; y < 17; ++y)
        for (int x = 0; x < 23; ++x) {
            const uint32_t alpha = x < 3 ? 0 : x < 6 ? 0x80 : 0xFF;
            const uint32_t r = x < 11 ? 220u : 30u, g = y < 8 ? 40u : 200u;
            argb.push_back(alpha << 24 | r << 16 | g << 8 | uint32_t((x + y) % 4 * 60));
        }
    const Pixels p{23, 17, argb};
    // Two tiles of 64 x 64 side by side for a grid of 100 x 20, as phones write HEIC.
    std::vector<uint32_t> wide(100 * 20);
    for (size_t i = 0; i < wide.size(); ++i)
        wide[i] = argb[i % argb.size()] | 0xFF000000u;
    const Pixels grid{100, 20, wide};
    using PK = PngOptions::Kind;
    Save("png", "rgb.png", WritePng(p));
    Save("png", "rgba16.png", WritePng(p, {.Type = PK::Rgba, .BitDepth = 16}));
    Save("png", "palette-trns.png", WritePng(p, {.Type = PK::Palette, .PaletteAlpha = true}));
    Save("png", "grey2-interlaced.png",
         WritePng(p, {.Type = PK::Grey, .BitDepth = 2, .Interlace = true}));
    Save("png", "exif6.png", WritePng(p, {.Orientation = 6}));
    Save("webp", "lossy.webp", WriteWebp(p));
    Save("webp", "lossless-alpha.webp", WriteWebp(p, {.Lossless = true, .Alpha = true}));
    Save("webp", "lossy-alpha-exif.webp", WriteWebp(p, {.Alpha = true, .Orientation = 8}));
    Save("webp", "animated.webp", WriteWebp(p, {.Lossless = true, .Animated = true}));
    Save("heif", "plain.heic", WriteHeif(p, {.Quality = 50}));
    Save("heif", "alpha-rotated.heic",
         WriteHeif(p, {.Quality = 50, .Alpha = true, .Orientation = 6}));
    Save("heif", "plain.avif", WriteHeif(p, {.Av1 = true, .Quality = 50}));
    Save("heif", "mirrored.avif", WriteHeif(p, {.Av1 = true, .Quality = 50, .Orientation = 2}));
    Save("heif", "grid-turned.heic",
         WriteHeif(grid, {.Quality = 30, .Orientation = 7, .TileWidth = 64, .TileHeight = 64}));
    // Sides of 64: one coded picture, which the HEIF codec gives to libde265 itself.
    std::vector<uint32_t> square(64 * 64);
    for (size_t i = 0; i < square.size(); ++i)
        square[i] = argb[i % argb.size()] | 0xFF000000u;
    const Pixels one{64, 64, square};
    Save("heif", "one-piece.heic", WriteHeif(one, {.Quality = 30}));
    Save("heif", "one-piece-422-limited-turned.heic",
         WriteHeif(
             one,
             {.Quality = 30, .Orientation = 5, .Chroma = "422", .Matrix = 1, .FullRange = false}));
    Save("heif", "one-piece-444.heic", WriteHeif(one, {.Quality = 30, .Chroma = "444"}));
    using TK = TiffOptions::Kind;
    using TP = TiffOptions::Packing;
    Save("tiff", "rgb.tif", WriteTiff(p));
    Save("tiff", "rgba-lzw.tif", WriteTiff(p, {.Type = TK::Rgba, .Compression = TP::Lzw}));
    Save("tiff", "palette.tif", WriteTiff(p, {.Type = TK::Palette, .Orientation = 3}));
    Save("tiff", "cmyk-deflate.tif", WriteTiff(p, {.Type = TK::Cmyk, .Compression = TP::Deflate}));
    Save("tiff", "bilevel.tif", WriteTiff(p, {.Type = TK::Bilevel}));
    Save("tiff", "grey16-tiled.tif",
         WriteTiff(p, {.Type = TK::Grey, .BitDepth = 16, .Tiled = true}));
    Save("tiff", "two-pages.tif", WriteTiff(p, {.Orientation = 7, .SecondPage = true}));
    Save("jxl", "lossy.jxl", WriteJxl(p));
    Save("jxl", "lossless-alpha.jxl", WriteJxl(p, {.Lossless = true, .Alpha = true}));
    Save("jxl", "grey-oriented.jxl",
         WriteJxl(p, {.Lossless = true, .Grey = true, .Orientation = 5}));
    Save("jxl", "animated.jxl", WriteJxl(p, {.Animated = true}));
    return 0;
}
