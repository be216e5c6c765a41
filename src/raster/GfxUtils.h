#pragma once
// Rectangle arithmetic for placing a picture: fit to a box keeping the aspect ratio, centre in
// a cell, move. Sizes are unsigned 16-bit values as the slideshow keeps them; intermediate
// products and quotients are unsigned 32-bit and truncate. Pure functions, any thread.
#include "platform/Geometry.h"

#include <cstdint>

namespace lumadeck {

// (0, 0, w, h): w x h is the largest size with the picture's aspect ratio (up to truncation)
// inside maxW x maxH; smaller pictures are enlarged. (0, 0, 0, 0) when w or h is 0.
TRect ScaleToFit(uint16_t w, uint16_t h, uint16_t maxW, uint16_t maxH);

// The picture centred in box, relative to box's top-left corner: at its own size when it
// fits, otherwise shrunk with ScaleToFit's rule. The box size is taken as 16-bit.
TRect CenterInBox(uint16_t w, uint16_t h, const TRect& box);

// CenterInBox moved into r's coordinates.
TRect PlaceInRect(uint16_t w, uint16_t h, const TRect& r);

// r moved by (dx, dy).
TRect MoveRect(const TRect& r, int32_t dx, int32_t dy);

} // namespace lumadeck
