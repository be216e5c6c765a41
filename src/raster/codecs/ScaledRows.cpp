#include "raster/codecs/ScaledRows.h"

#include "util/Errors.h"

#include <algorithm>
#include <cstring>

namespace lumadeck {

namespace {

// Nearest neighbour as the canvas has it: output index i of outLength takes source index
// i * srcLength / outLength.
int32_t SourceIndex(int64_t i, int64_t outLength, int64_t srcLength) {
    return static_cast<int32_t>(i * srcLength / outLength);
}

} // namespace

ScaledRows::ScaledRows(int32_t storedWidth, int32_t storedHeight, int orientation,
                       const DecodeOptions& options) {
    if (orientation < 1 || orientation > 8) orientation = 1;
    CheckImageSize(storedWidth, storedHeight, options.MaxPixels);
    FTransposed = orientation >= 5;
    const int32_t sw = storedWidth, sh = storedHeight;
    const int32_t uprightWidth = FTransposed ? sh : sw;
    const int32_t uprightHeight = FTransposed ? sw : sh;
    const bool scaled = options.OutWidth > 0 && options.OutHeight > 0;
    const int32_t outWidth = scaled ? options.OutWidth : uprightWidth;
    const int32_t outHeight = scaled ? options.OutHeight : uprightHeight;
    TRect part = Rect(0, 0, outWidth, outHeight);
    if (scaled && !options.Part.IsEmpty()) {
        part.Left = std::max(options.Part.Left, 0);
        part.Top = std::max(options.Part.Top, 0);
        part.Right = std::min(options.Part.Right, outWidth);
        part.Bottom = std::min(options.Part.Bottom, outHeight);
    }
    if (part.IsEmpty()) throw Error("Bildausschnitt ist leer");
    FImage = AllocateImage(part.Width(), part.Height(), options.MaxPixels);

    // Where an output pixel (i, j) of the part comes from in the upright picture, then in the
    // stored one: the inverse of the orientation's turn.
    const bool flipX = orientation == 2 || orientation == 3 || orientation == 7 ||
                       orientation == 8; // stored x runs against the upright axis it maps to
    const bool flipY = orientation == 3 || orientation == 4 || orientation == 6 ||
                       orientation == 7; // stored y likewise
    std::vector<int32_t> columnKey(static_cast<size_t>(part.Width()));
    for (int32_t i = 0; i < part.Width(); ++i)
        columnKey[i] = SourceIndex(part.Left + i, outWidth, uprightWidth);
    std::vector<int32_t> rowKey(static_cast<size_t>(part.Height()));
    for (int32_t j = 0; j < part.Height(); ++j)
        rowKey[j] = SourceIndex(part.Top + j, outHeight, uprightHeight);
    // Non-transposed: upright x is stored x and upright y stored y; transposed: upright x is
    // stored y and upright y stored x.
    std::vector<int32_t>& xKeys = FTransposed ? rowKey : columnKey;
    std::vector<int32_t>& yKeys = FTransposed ? columnKey : rowKey;
    for (int32_t& x : xKeys)
        if (flipX) x = sw - 1 - x;
    for (int32_t& y : yKeys)
        if (flipY) y = sh - 1 - y;
    FSourceX = xKeys;
    FIdentityColumns = !FTransposed && static_cast<int32_t>(FSourceX.size()) == sw;
    for (size_t i = 0; FIdentityColumns && i < FSourceX.size(); ++i)
        FIdentityColumns = FSourceX[i] == static_cast<int32_t>(i);

    // Group the output lines by the stored row that fills them.
    FStart.assign(static_cast<size_t>(sh) + 2, 0);
    for (const int32_t y : yKeys)
        ++FStart[static_cast<size_t>(y) + 2];
    for (size_t y = 2; y < FStart.size(); ++y)
        FStart[y] += FStart[y - 1];
    FLines.resize(yKeys.size());
    for (size_t line = 0; line < yKeys.size(); ++line)
        FLines[static_cast<size_t>(FStart[static_cast<size_t>(yKeys[line]) + 1]++)] =
            static_cast<int32_t>(line);
    // FStart[y + 1] now ends stored row y's lines and FStart[y] begins them.
    FStart.pop_back();
}

void ScaledRows::Put(int32_t y, const uint32_t* row) {
    if (y < 0 || static_cast<size_t>(y) + 1 >= FStart.size()) return;
    const int32_t begin = FStart[static_cast<size_t>(y)];
    const int32_t end = FStart[static_cast<size_t>(y) + 1];
    if (begin == end) return;
    const int32_t width = FImage.Width;
    if (!FTransposed) {
        uint32_t* first = FImage.Row(FLines[begin]);
        if (FIdentityColumns) {
            std::memcpy(first, row, static_cast<size_t>(width) * sizeof(uint32_t));
        } else {
            for (int32_t i = 0; i < width; ++i)
                first[i] = row[FSourceX[i]];
        }
        for (int32_t k = begin + 1; k < end; ++k)
            std::memcpy(FImage.Row(FLines[k]), first, static_cast<size_t>(width) * 4);
        return;
    }
    for (int32_t j = 0; j < FImage.Height; ++j) {
        uint32_t* out = FImage.Row(j);
        const uint32_t pixel = row[FSourceX[j]];
        for (int32_t k = begin; k < end; ++k)
            out[FLines[k]] = pixel;
    }
}

PixelImage ScaledRows::Take() {
    FImage.HasTransparency = std::any_of(FImage.Pixels.begin(), FImage.Pixels.end(),
                                         [](uint32_t p) { return (p >> 24) == 0; });
    return std::move(FImage);
}

} // namespace lumadeck
