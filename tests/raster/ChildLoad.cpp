/*
 * Loads a picture file, draws it stretched into a bitmap and reports success, the centre pixel and
 * how far peak memory grew.
 */
#include "ChildLoad.h"

#include "platform/Bitmap.h"
#include "raster/WebImage.h"

#include <exception>

namespace lumadeck::fixtures {

Outcome LoadAndDraw(const std::string& path, int32_t boxWidth, int32_t boxHeight,
                    int64_t decoderMemory) {
    Outcome o;
    const long before = PeakMemoryKb();
    try {
        TWebImage image;
        image.DecoderMemory = decoderMemory;
        image.Picture.LoadFromFile(path);
        TBitmap box(boxWidth, boxHeight);
        box.Canvas().StretchDraw(Rect(0, 0, boxWidth, boxHeight), *image.Picture.Graphic());
        o.centre = box.Canvas().PixelAt(boxWidth / 2, boxHeight / 2);
        o.result = 0;
    } catch (const std::exception&) {
        o.result = 1; // a picture that fails is skipped
    }
    // Outside the try block, so a picture that fails to load still has its memory growth measured.
    o.peakGrowthKb = PeakMemoryKb() - before;
    return o;
}

} // namespace lumadeck::fixtures
