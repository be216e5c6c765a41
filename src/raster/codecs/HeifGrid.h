#pragma once
// What the boxes of a HEIF file say beyond libheif's (1.15) interface: how a picture is coded
// (its decoder's configuration), and the layout of a grid picture: phones store their photos as
// a grid of small coded tiles (512 x 512 for most), which a decoder can take one row of tiles at a
// time instead of as one picture of full size. libheif (1.15) decodes a grid only whole, and
// does not tell which tiles make up a grid or how the grid is turned, so that is read here:
// the grid item's data, its tile references ("dimg") and its rotation and mirror properties.
#include <cstdint>
#include <optional>
#include <span>
#include <utility>
#include <vector>

namespace lumadeck {

struct HeifGrid {
    int Rows = 0, Columns = 0;
    uint32_t Width = 0, Height = 0; // of the grid as stored, before it is turned
    std::vector<uint32_t> Tiles;    // item IDs, row by row, Rows * Columns of them
    // For each tile, the file offset its data begins at (0 when it is not in the file itself):
    // the bytes before the lowest of the tiles still to decode are no longer needed.
    std::vector<uint64_t> TileStarts;
    // How the stored grid is turned upright, in EXIF's numbering (1 to 8), from the grid's
    // rotation and mirror properties taken in their order.
    int Orientation = 1;
};

// The grid of item `item` of the HEIF file, when that item is a grid of Rows * Columns tiles
// that is shown uncropped; nothing when it is not a grid, is cropped (clean aperture), or any
// box on the way is malformed, so that the caller decodes the picture the usual way.
std::optional<HeifGrid> ReadHeifGrid(std::span<const uint8_t> file, uint32_t item);

// How an item coded in one piece is stored, from its decoder configuration (hvcC for HEVC,
// av1C for AV1); nothing when the item has neither or the boxes are malformed.
struct HeifCoding {
    bool Av1 = false;
    int Chroma = 3; // 0 monochrome, 1 4:2:0, 2 4:2:2, 3 4:4:4
};
std::optional<HeifCoding> ReadHeifCoding(std::span<const uint8_t> file, uint32_t item);

// What decoding an HEVC item (item type hvc1) needs besides its decoder: the parameter sets of
// its decoder configuration (hvcC), each one NAL unit, and its coded data as it lies in the file
// (NAL units each after a length of LengthSize bytes), with the colour description of its
// nclx colour property, whether it is cropped (clap), and how its transforms turn it.
struct HevcItem {
    std::vector<std::span<const uint8_t>> ParameterSets;
    int LengthSize = 4;
    std::vector<std::span<const uint8_t>> Data; // the extents of the item's data, in order
    struct Nclx {
        uint16_t Primaries = 2, Transfer = 2, Matrix = 2;
        bool FullRange = false;
    };
    std::optional<Nclx> Colour;
    bool Cropped = false;
    int Orientation = 1;            // EXIF's numbering, as for grids
    uint32_t Width = 0, Height = 0; // the coded size its ispe property gives, 0 without one
};
// Nothing when the item is not an HEVC item whose data lies in the file itself, or a box on the
// way is malformed.
std::optional<HevcItem> ReadHevcItem(std::span<const uint8_t> file, uint32_t item);

// Every HEVC item of the file with its ID, in the order the file lists them, each box read
// once (a file may list many items); nothing when one of them cannot be read as ReadHevcItem
// reads it.
std::optional<std::vector<std::pair<uint32_t, HevcItem>>>
ReadHevcItems(std::span<const uint8_t> file);

// The most bytes of data any item of the HEIF file has (at most the file's size). libheif
// (1.15) copies the data of every item, one after another, when it opens a file.
int64_t LargestItemBytes(std::span<const uint8_t> file);

// The largest picture (width x height) that a grid or overlay item of the HEIF file declares,
// 0 when it has none. libheif (1.15) allocates such a picture at the size its data declares,
// whatever size the picture's other boxes give, so this must be within bounds before libheif
// decodes it.
int64_t LargestDeclaredCanvas(std::span<const uint8_t> file);

// The EXIF orientation that turns a stored picture as HEIF's transforms do, applied in order:
// rotations (irot: quarter turns anticlockwise) and mirrors (imir). The mirror's axis is read
// as libheif reads and writes it, so that a picture looks the same here as in every other
// program on the system that uses libheif: axis 1 swaps left and right, axis 0 top and bottom.
// A transform is 'r' with the quarter turns or 'm' with the axis.
struct HeifTransform {
    char Kind; // 'r' or 'm'
    int Value;
};
int OrientationOfTransforms(std::span<const HeifTransform> transforms);

} // namespace lumadeck
