#pragma once
// Where a decoder puts its rows: it hands over each row of the picture as stored in the file
// (in any order, each once), and ScaledRows keeps only what the caller asked for: the upright
// picture (EXIF orientation applied), stretched by nearest neighbour to DecodeOptions'
// OutWidth x OutHeight as the canvas stretches, and of that only Part. So a decoder needs
// memory for the output and a row or two, whatever size the file declares.
#include "raster/codecs/ImageCodec.h"

#include <cstdint>
#include <vector>

namespace lumadeck {

class ScaledRows {
public:
    // storedWidth x storedHeight: the rows as the decoder delivers them; orientation: the
    // EXIF value (1 to 8; anything else counts as 1). Allocates the output (Error when it is
    // too large or empty).
    ScaledRows(int32_t storedWidth, int32_t storedHeight, int orientation,
               const DecodeOptions& options);

    // False when stored row y lands nowhere in the output: a decoder that can skip rows
    // cheaply need not decode it.
    bool Wanted(int32_t y) const { return FStart[static_cast<size_t>(y) + 1] > FStart[y]; }
    // Stored row y, storedWidth pixels 0xAARRGGBB (alpha 0: transparent, else opaque).
    void Put(int32_t y, const uint32_t* row);
    // The output, with HasTransparency set when a pixel is transparent (rows that were never
    // put stay transparent).
    PixelImage Take();

    int32_t Width() const { return FImage.Width; }
    int32_t Height() const { return FImage.Height; }

private:
    PixelImage FImage;
    bool FTransposed = false;
    bool FIdentityColumns = false; // output column i takes stored pixel i of a row
    // Non-transposed: for output column i the stored x; transposed: for output row j the
    // stored x.
    std::vector<int32_t> FSourceX;
    // The output rows (non-transposed) or columns (transposed) that stored row y fills are
    // FLines[FStart[y]] .. FLines[FStart[y + 1] - 1].
    std::vector<int32_t> FStart;
    std::vector<int32_t> FLines;
};

} // namespace lumadeck
