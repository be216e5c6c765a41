// GIFs through giflib's encoder.
#include "PictureFixtures.h"

#include <gif_lib.h>
#include <stdexcept>

namespace lumadeck::fixtures {

namespace {

// giflib's output callback: UserData is the vector given to EGifOpen, and any return value other
// than length counts as a write error.
int WriteToVector(GifFileType* gif, const GifByteType* data, int length) {
    auto* out = static_cast<Bytes*>(gif->UserData);
    out->insert(out->end(), data, data + length);
    return length;
}

// An empty palette gives null, which giflib takes as no colour table. Otherwise the entry count
// must be a power of two, or GifMakeMapObject returns null too. Entries are 0xRRGGBB: 0x102030
// becomes 16, 32, 48.
ColorMapObject* MakeMap(const std::vector<uint32_t>& palette) {
    if (palette.empty()) return nullptr;
    std::vector<GifColorType> colours(palette.size());
    for (size_t i = 0; i < palette.size(); ++i)
        colours[i] = GifColorType{GifByteType(palette[i] >> 16), GifByteType(palette[i] >> 8),
                                  GifByteType(palette[i])};
    return GifMakeMapObject(static_cast<int>(palette.size()), colours.data());
}

} // namespace

Bytes EncodeGif(int screenWidth, int screenHeight, const std::vector<uint32_t>& palette,
                const std::vector<GifFrame>& frames) {
    Bytes out;
    int error = 0;
    GifFileType* gif = EGifOpen(&out, WriteToVector, &error);
    if (!gif) throw std::runtime_error("EGifOpen");
    // Chooses GIF89a, which the transparency extension needs; it must come before the screen
    // descriptor, as that call writes the header.
    EGifSetGifVersion(gif, true);
    ColorMapObject* global = MakeMap(palette);
    int bits = global ? global->BitsPerPixel : 8;
    if (EGifPutScreenDesc(gif, screenWidth, screenHeight, bits, 0, global) == GIF_ERROR)
        throw std::runtime_error("EGifPutScreenDesc");
    // giflib keeps its own copy of the map, so this one can go at once; null is accepted.
    GifFreeMapObject(global);
    for (const GifFrame& f : frames) {
        if (f.Transparent >= 0) {
            // Transparency flag, a delay of 10 hundredths of a second (low byte first), then the
            // transparent index. The block applies to the image that follows, so it precedes the
            // descriptor.
            const GifByteType gce[4] = {0x01, 10, 0, GifByteType(f.Transparent)};
            EGifPutExtension(gif, GRAPHICS_EXT_FUNC_CODE, 4, gce);
        }
        ColorMapObject* local = MakeMap(f.LocalPalette);
        if (EGifPutImageDesc(gif, f.Left, f.Top, f.Width, f.Height, f.Interlace, local) ==
            GIF_ERROR)
            throw std::runtime_error("EGifPutImageDesc");
        GifFreeMapObject(local);
        std::vector<GifPixelType> line(static_cast<size_t>(f.Width));
        // The interlace flag only marks the header; giflib writes lines as they arrive, so the
        // rows have to be supplied in stream order.
        for (int y : GifRowOrder(f.Height, f.Interlace)) {
            // EGifPutLine wants a writable buffer and may mask its values, hence a copy of the
            // row.
            for (int x = 0; x < f.Width; ++x)
                line[x] = f.Indices[size_t(y) * f.Width + x];
            if (EGifPutLine(gif, line.data(), f.Width) == GIF_ERROR)
                throw std::runtime_error("EGifPutLine");
        }
    }
    // Closing writes the trailer, so out is complete only after this call.
    EGifCloseFile(gif, &error);
    return out;
}

} // namespace lumadeck::fixtures
