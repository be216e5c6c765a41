#include "codecs/GifCodec.h"

#include "Errors.h"

#include <algorithm>
#include <cstring>
#include <gif_lib.h>
#include <memory>
#include <string>
#include <vector>

namespace lumadeck {
namespace {

struct MemoryReader {
    const uint8_t* data;
    size_t size;
    size_t pos;
};

// giflib's read callback: a short read makes giflib fail with a read error.
int ReadFromMemory(GifFileType* gif, GifByteType* buffer, int length) {
    auto* reader = static_cast<MemoryReader*>(gif->UserData);
    if (length <= 0) return 0;
    const size_t n = std::min(static_cast<size_t>(length), reader->size - reader->pos);
    std::memcpy(buffer, reader->data + reader->pos, n);
    reader->pos += n;
    return static_cast<int>(n);
}

struct GifCloser {
    void operator()(GifFileType* gif) const {
        int error = 0;
        DGifCloseFile(gif, &error);
    }
};
using GifHandle = std::unique_ptr<GifFileType, GifCloser>;

[[noreturn]] void Fail(int code) {
    const char* text = GifErrorString(code);
    throw Error(std::string("GIF-Fehler: ") + (text ? text : "unbekannter Fehler"));
}

[[noreturn]] void Fail(const char* text) {
    throw Error(std::string("GIF-Fehler: ") + text);
}

} // namespace

PixelImage GifCodec::decode(std::span<const uint8_t> data, const DecodeOptions& options) const {
    if (!sniff(data)) Fail("keine GIF-Datei");
    MemoryReader reader{data.data(), data.size(), 0};
    int error = 0;
    GifHandle gif(DGifOpen(&reader, ReadFromMemory, &error));
    if (!gif) Fail(error);

    int transparent = -1; // colour index of the graphic control extension before the frame
    for (;;) {
        GifRecordType record;
        if (DGifGetRecordType(gif.get(), &record) == GIF_ERROR) Fail(gif->Error);
        if (record == TERMINATE_RECORD_TYPE) Fail("Datei enthält kein Bild");
        if (record == EXTENSION_RECORD_TYPE) {
            int code = 0;
            GifByteType* block = nullptr;
            if (DGifGetExtension(gif.get(), &code, &block) == GIF_ERROR) Fail(gif->Error);
            if (code == GRAPHICS_EXT_FUNC_CODE && block != nullptr && block[0] >= 4)
                transparent = (block[1] & 0x01) ? block[4] : -1;
            while (block != nullptr)
                if (DGifGetExtensionNext(gif.get(), &block) == GIF_ERROR) Fail(gif->Error);
            continue;
        }
        if (record != IMAGE_DESC_RECORD_TYPE) continue;

        if (DGifGetImageDesc(gif.get()) == GIF_ERROR) Fail(gif->Error);
        const GifImageDesc& frame = gif->Image;
        const ColorMapObject* colours = frame.ColorMap ? frame.ColorMap : gif->SColorMap;
        if (colours == nullptr || colours->Colors == nullptr) Fail("keine Farbtabelle");
        if (frame.Width <= 0 || frame.Height <= 0) Fail("Bild hat keine Pixel");
        CheckImageSize(frame.Width, frame.Height, options.MaxPixels);

        // The canvas is the logical screen; a file that gives no screen size gets the
        // frame's extent instead.
        int64_t width = gif->SWidth, height = gif->SHeight;
        if (width <= 0 || height <= 0) {
            width = int64_t{frame.Left} + frame.Width;
            height = int64_t{frame.Top} + frame.Height;
        }
        PixelImage image = AllocateImage(width, height, options.MaxPixels);
        ProgressReporter progress(options.Progress, image.Width, image.Height);

        uint32_t palette[256];
        const int colourCount = std::min(colours->ColorCount, 256);
        for (int i = 0; i < colourCount; ++i) {
            const GifColorType& c = colours->Colors[i];
            palette[i] =
                0xFF000000u | (uint32_t{c.Red} << 16) | (uint32_t{c.Green} << 8) | uint32_t{c.Blue};
        }

        std::vector<GifByteType> line(static_cast<size_t>(frame.Width));
        // Interlaced frames arrive as four passes: every 8th row from 0, every 8th from 4,
        // every 4th from 2, every 2nd from 1.
        static const int kStart[4] = {0, 4, 2, 1};
        static const int kStep[4] = {8, 8, 4, 2};
        const int passes = frame.Interlace ? 4 : 1;
        int64_t done = 0;
        for (int pass = 0; pass < passes; ++pass) {
            const int start = frame.Interlace ? kStart[pass] : 0;
            const int step = frame.Interlace ? kStep[pass] : 1;
            for (int row = start; row < frame.Height; row += step) {
                if (DGifGetLine(gif.get(), line.data(), frame.Width) == GIF_ERROR) Fail(gif->Error);
                const int64_t y = int64_t{frame.Top} + row;
                for (int x = 0; x < frame.Width; ++x) {
                    const int index = line[static_cast<size_t>(x)];
                    if (index >= colourCount) Fail("Farbindex außerhalb der Farbtabelle");
                    const int64_t cx = int64_t{frame.Left} + x;
                    if (index == transparent || y >= height || cx >= width) continue;
                    image.Row(static_cast<int32_t>(y))[cx] = palette[index];
                }
                progress.update(++done, frame.Height);
            }
        }
        image.HasTransparency = std::any_of(image.Pixels.begin(), image.Pixels.end(),
                                            [](uint32_t p) { return (p >> 24) == 0; });
        progress.finish();
        return image;
    }
}

} // namespace lumadeck
