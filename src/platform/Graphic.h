#pragma once
// A drawable picture: what a picture loader hands out as Picture.Graphic. The canvas calls
// Draw both for drawing at natural size (dest of the picture's own size) and for the plain
// nearest-neighbour stretch into a rectangle; an implementation may decode lazily and only as
// large as dest needs.
#include "platform/Geometry.h"

namespace lumadeck {

class Canvas;

class TGraphic {
public:
    virtual ~TGraphic() = default;
    virtual int32_t Width() const = 0;
    virtual int32_t Height() const = 0;
    virtual bool Empty() const { return Width() <= 0 || Height() <= 0; }
    // Draws the picture stretched into dest (no stretch when dest has the picture's size).
    // Transparent pixels leave the canvas unchanged. Throws on data that cannot be decoded.
    virtual void Draw(Canvas& canvas, const TRect& dest) const = 0;
};

} // namespace lumadeck
