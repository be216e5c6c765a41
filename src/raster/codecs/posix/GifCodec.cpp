/*
 * Draws the first frame of a GIF held in memory onto a canvas of the logical screen's size, using
 * giflib. probe and decode both open a reader over the data and walk the records up to the first
 * image description; probe stops there, while decode reads the pixel lines that follow from the
 * same handle. Lines go to the row scaler in file order, which for interlaced frames is not top to
 * bottom. Failures are thrown as Error, and the handle closes itself on the way out.
 */
#include "raster/codecs/GifCodec.h"

#include "raster/codecs/ScaledRows.h"
#include "util/Errors.h"

#include <algorithm>
#include <cstring>
#include <gif_lib.h>
#include <memory>
#include <string>
#include <vector>

namespace lumadeck {
namespace {

// Borrows the bytes. pos does not pass size, and decode reports it as the amount of data used.
struct MemoryReader {
    const uint8_t* data;
    size_t size;
    size_t pos;
};

// giflib's read callback: a short read makes giflib fail with a read error.
int ReadFromMemory(GifFileType* gif, GifByteType* buffer, int length) {
    auto* reader = static_cast<MemoryReader*>(gif->UserData);
    if (length <= 0) return 0;
    // Because pos is at most size, the subtraction cannot wrap: with 10 bytes left and 255 asked
    // for, 10 are copied and returned. A negative length was turned away above, as the cast would
    // make it huge.
    const size_t n = std::min(static_cast<size_t>(length), reader->size - reader->pos);
    std::memcpy(buffer, reader->data + reader->pos, n);
    reader->pos += n;
    return static_cast<int>(n);
}

// Runs during exceptions too, so an error on closing is dropped rather than thrown.
struct GifCloser {
    void operator()(GifFileType* gif) const {
        int error = 0;
        DGifCloseFile(gif, &error);
    }
};
using GifHandle = std::unique_ptr<GifFileType, GifCloser>;

// GifErrorString gives null for a code it does not know, hence the fallback text.
[[noreturn]] void Fail(int code) {
    const char* text = GifErrorString(code);
    throw Error(std::string("GIF-Fehler: ") + (text ? text : "unbekannter Fehler"));
}

[[noreturn]] void Fail(const char* text) {
    throw Error(std::string("GIF-Fehler: ") + text);
}

} // namespace

namespace {

// The first frame's description, with the graphic control extension before it.
struct FirstFrame {
    // A copy of giflib's description, but its colour table and the pointer below still belong to
    // the open handle: a FirstFrame must not be used after that is closed.
    GifImageDesc desc{};
    const ColorMapObject* colours = nullptr;
    int transparent = -1; // colour index, -1 for none
    int64_t screenWidth = 0, screenHeight = 0;
};

// Reads the records up to the first frame's description (the headers only).
FirstFrame ReadToFirstFrame(GifFileType* gif, const DecodeOptions& options) {
    FirstFrame f;
    for (;;) {
        GifRecordType record;
        if (DGifGetRecordType(gif, &record) == GIF_ERROR) Fail(gif->Error);
        if (record == TERMINATE_RECORD_TYPE) Fail("Datei enthält kein Bild");
        if (record == EXTENSION_RECORD_TYPE) {
            int code = 0;
            GifByteType* block = nullptr;
            if (DGifGetExtension(gif, &code, &block) == GIF_ERROR) Fail(gif->Error);
            // The block begins with its length, so at least 4 means bytes 1 to 4 are there. Bit 0
            // of byte 1 says whether byte 4 names a transparent colour. A later extension of this
            // kind replaces an earlier one, back to none if its bit is clear.
            if (code == GRAPHICS_EXT_FUNC_CODE && block != nullptr && block[0] >= 4)
                f.transparent = (block[1] & 0x01) ? block[4] : -1;
            // The remaining blocks have to be read up to the end of the extension, or the next
            // record type would be taken from the middle of it.
            while (block != nullptr)
                if (DGifGetExtensionNext(gif, &block) == GIF_ERROR) Fail(gif->Error);
            continue;
        }
        if (record != IMAGE_DESC_RECORD_TYPE) continue;
        if (DGifGetImageDesc(gif) == GIF_ERROR) Fail(gif->Error);
        f.desc = gif->Image;
        // The frame's own colour table goes before the file's global one.
        f.colours = f.desc.ColorMap ? f.desc.ColorMap : gif->SColorMap;
        if (f.colours == nullptr || f.colours->Colors == nullptr) Fail("keine Farbtabelle");
        if (f.desc.Width <= 0 || f.desc.Height <= 0) Fail("Bild hat keine Pixel");
        CheckImageSize(f.desc.Width, f.desc.Height, options.MaxPixels);
        // The canvas is the logical screen; a file that gives no screen size gets the
        // frame's extent instead.
        f.screenWidth = gif->SWidth;
        f.screenHeight = gif->SHeight;
        if (f.screenWidth <= 0 || f.screenHeight <= 0) {
            // A frame 100 wide at column 10 needs a canvas 110 wide.
            f.screenWidth = int64_t{f.desc.Left} + f.desc.Width;
            f.screenHeight = int64_t{f.desc.Top} + f.desc.Height;
        }
        // Checked apart from the frame, since a small frame can sit on a huge canvas, and decode
        // allocates a row of the canvas's width.
        CheckImageSize(f.screenWidth, f.screenHeight, options.MaxPixels);
        return f;
    }
}

// giflib keeps the reader's address for its callback, so the reader must outlive the handle;
// callers declare it first, so it is destroyed last. Without a handle there is no gif->Error,
// hence the separate error code.
GifHandle Open(MemoryReader& reader) {
    int error = 0;
    GifHandle gif(DGifOpen(&reader, ReadFromMemory, &error));
    if (!gif) Fail(error);
    return gif;
}

} // namespace

ImageInfo GifCodec::probe(std::span<const uint8_t> data, const DecodeOptions& options) const {
    if (!sniff(data)) Fail("keine GIF-Datei");
    MemoryReader reader{data.data(), data.size(), 0};
    GifHandle gif = Open(reader);
    const FirstFrame f = ReadToFirstFrame(gif.get(), options);
    return ImageInfo{static_cast<int32_t>(f.screenWidth), static_cast<int32_t>(f.screenHeight)};
}

PixelImage GifCodec::decode(std::span<const uint8_t> data, const DecodeOptions& options) const {
    if (!sniff(data)) Fail("keine GIF-Datei");
    MemoryReader reader{data.data(), data.size(), 0};
    GifHandle gif = Open(reader);
    const FirstFrame f = ReadToFirstFrame(gif.get(), options);
    const GifImageDesc& frame = f.desc;
    const int64_t width = f.screenWidth, height = f.screenHeight;

    // The screen's rows go through ScaledRows, which keeps only what is drawn; rows outside
    // the frame stay transparent there.
    ScaledRows out(static_cast<int32_t>(width), static_cast<int32_t>(height), 1, options);
    ProgressReporter progress(options, out.Width(), out.Height());

    // Entries from colourCount on stay unset; the index check on each line keeps them from being
    // read.
    uint32_t palette[256];
    const int colourCount = std::min(f.colours->ColorCount, 256);
    for (int i = 0; i < colourCount; ++i) {
        const GifColorType& c = f.colours->Colors[i];
        palette[i] =
            0xFF000000u | (uint32_t{c.Red} << 16) | (uint32_t{c.Green} << 8) | uint32_t{c.Blue};
    }
    // The part of the frame's columns on the screen.
    const int64_t firstColumn = frame.Left;
    // Columns right of the screen are cut off: on a screen 100 wide, a frame 20 wide at column 90
    // keeps 10, and one at column 120 keeps none.
    const int64_t columns =
        std::max<int64_t>(0, std::min<int64_t>(frame.Width, width - firstColumn));

    // As wide as the frame, even where it overhangs the screen, because whole lines are decoded.
    std::vector<GifByteType> line(static_cast<size_t>(frame.Width));
    // Reused without clearing: each line overwrites the same columns, and those beside the frame
    // stay transparent.
    std::vector<uint32_t> screenRow(static_cast<size_t>(width), 0u);
    // Interlaced frames arrive as four passes: every 8th row from 0, every 8th from 4,
    // every 4th from 2, every 2nd from 1.
    static const int kStart[4] = {0, 4, 2, 1};
    // A frame of 10 rows arrives as 0, 8, then 4, then 2, 6, then 1, 3, 5, 7, 9.
    static const int kStep[4] = {8, 8, 4, 2};
    const int passes = frame.Interlace ? 4 : 1;
    int64_t done = 0;
    for (int pass = 0; pass < passes; ++pass) {
        const int start = frame.Interlace ? kStart[pass] : 0;
        const int step = frame.Interlace ? kStep[pass] : 1;
        for (int row = start; row < frame.Height; row += step) {
            // Lines are read even when they are not drawn, since the compressed data can be
            // decoded in sequence only.
            if (DGifGetLine(gif.get(), line.data(), frame.Width) == GIF_ERROR) Fail(gif->Error);
            // Done before the palette is used, and for the whole line, including columns off the
            // screen.
            for (int x = 0; x < frame.Width; ++x)
                if (line[static_cast<size_t>(x)] >= colourCount)
                    Fail("Farbindex außerhalb der Farbtabelle");
            const int64_t y = int64_t{frame.Top} + row;
            // Rows below the screen, and rows the scaler has no use for, skip the colour lookup.
            if (y < height && out.Wanted(static_cast<int32_t>(y))) {
                for (int64_t x = 0; x < columns; ++x) {
                    const int index = line[static_cast<size_t>(x)];
                    // Without a transparent colour f.transparent is -1, which no index equals.
                    screenRow[static_cast<size_t>(firstColumn + x)] =
                        index == f.transparent ? 0u : palette[index];
                }
                out.Put(static_cast<int32_t>(y), screenRow.data());
            }
            // Counts lines read rather than y, so that progress rises steadily for interlaced
            // frames as well.
            progress.update(++done, frame.Height);
            // The bytes before pos have been copied out by ReadFromMemory, and reading does not go
            // back to them.
            if (options.Consumed) options.Consumed(reader.pos);
        }
    }
    progress.finish();
    return out.Take();
}

} // namespace lumadeck
