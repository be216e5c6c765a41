#include "raster/codecs/PngCodec.h"

#include "raster/codecs/BoxScaler.h"
#include "raster/codecs/Orientation.h"
#include "raster/codecs/ScaledRows.h"
#include "util/Errors.h"

#include <algorithm>
#include <bit>
#include <csetjmp>
#include <cstring>
#include <png.h>
#include <string>
#include <vector>

namespace lumadeck {
namespace {

struct MemoryReader {
    const uint8_t* data;
    size_t size;
    size_t pos;
};

struct Session {
    png_structp png = nullptr;
    png_infop info = nullptr;
    MemoryReader reader{};
    char message[160] = "unbekannter Fehler";

    ~Session() {
        if (png != nullptr) png_destroy_read_struct(&png, info ? &info : nullptr, nullptr);
    }
};

// libpng's error callback must not return; it jumps back to the Guarded call that is running.
// Everything C++ lives outside the guarded calls, so nothing with a destructor is jumped over.
void OnError(png_structp png, png_const_charp text) {
    auto* s = static_cast<Session*>(png_get_error_ptr(png));
    std::snprintf(s->message, sizeof s->message, "%s", text ? text : "unbekannter Fehler");
    png_longjmp(png, 1);
}

void OnWarning(png_structp, png_const_charp) {} // a library must not print

void ReadFromMemory(png_structp png, png_bytep out, png_size_t length) {
    auto* r = static_cast<MemoryReader*>(png_get_io_ptr(png));
    if (length > r->size - r->pos) png_error(png, "Datei ist unvollständig");
    std::memcpy(out, r->data + r->pos, length);
    r->pos += length;
}

template <class F> void Guarded(Session& s, F&& f) {
    if (setjmp(png_jmpbuf(s.png)) != 0) throw Error(std::string("PNG-Fehler: ") + s.message);
    f();
}

struct Header {
    int32_t width = 0, height = 0; // as stored
    int orientation = 1;
    bool interlaced = false;
    bool opaque = true;
    int32_t UprightWidth() const { return OrientationTransposes(orientation) ? height : width; }
    int32_t UprightHeight() const { return OrientationTransposes(orientation) ? width : height; }
};

// The chunks before the picture data, checked before libpng reads them: libpng allocates a
// chunk's declared length before it reads the chunk (1.3 GB for a few bytes claiming so), so
// a chunk that reaches past the end of the file, or an ancillary one of absurd size, is
// refused here.
void CheckChunksBeforeData(std::span<const uint8_t> data) {
    constexpr uint32_t kMaxChunkBeforeData = uint32_t{16} << 20;
    size_t at = 8;
    while (at + 8 <= data.size()) {
        const uint8_t* p = data.data() + at;
        const uint32_t length =
            uint32_t{p[0]} << 24 | uint32_t{p[1]} << 16 | uint32_t{p[2]} << 8 | p[3];
        if (std::memcmp(p + 4, "IDAT", 4) == 0) return;
        if (length > kMaxChunkBeforeData) throw Error("PNG-Fehler: Zusatzdaten sind zu groß");
        if (uint64_t{length} + 12 > data.size() - at)
            throw Error("PNG-Fehler: Datei ist unvollständig");
        at += size_t{length} + 12;
    }
    throw Error("PNG-Fehler: Datei enthält keine Bilddaten");
}

Header ReadHeader(Session& s, std::span<const uint8_t> data, int64_t maxPixels) {
    if (!PngCodec::instance().sniff(data)) throw Error("PNG-Fehler: keine PNG-Datei");
    CheckChunksBeforeData(data);
    s.png = png_create_read_struct(PNG_LIBPNG_VER_STRING, &s, OnError, OnWarning);
    if (s.png == nullptr) throw Error("PNG-Fehler: zu wenig Speicher");
    s.reader = {data.data(), data.size(), 0};
    png_uint_32 width = 0, height = 0;
    int depth = 0, colourType = 0, interlace = 0;
    bool hasTrns = false;
    png_bytep exif = nullptr;
    png_uint_32 exifSize = 0;
    Guarded(s, [&] {
        s.info = png_create_info_struct(s.png);
        if (s.info == nullptr) png_error(s.png, "zu wenig Speicher");
        png_set_read_fn(s.png, &s.reader, ReadFromMemory);
        // The library's own limits, below ours: no chunk or cache can grow without bound.
        png_set_user_limits(s.png, kMaxImageSide, kMaxImageSide);
        png_set_chunk_cache_max(s.png, 1000);
        png_set_chunk_malloc_max(s.png, 8u << 20);
        png_read_info(s.png, s.info);
        png_get_IHDR(s.png, s.info, &width, &height, &depth, &colourType, &interlace, nullptr,
                     nullptr);
        hasTrns = png_get_valid(s.png, s.info, PNG_INFO_tRNS) != 0;
        if (png_get_eXIf_1(s.png, s.info, &exifSize, &exif) == 0) exif = nullptr;
    });
    CheckImageSize(width, height, maxPixels);
    Header h;
    h.width = static_cast<int32_t>(width);
    h.height = static_cast<int32_t>(height);
    h.interlaced = interlace != PNG_INTERLACE_NONE;
    h.opaque = (colourType & PNG_COLOR_MASK_ALPHA) == 0 && !hasTrns;
    if (exif != nullptr) h.orientation = ExifOrientation({exif, exifSize});
    return h;
}

} // namespace

const PngCodec& PngCodec::instance() {
    static const PngCodec codec;
    return codec;
}

bool PngCodec::sniff(std::span<const uint8_t> data) const {
    static const uint8_t kSignature[8] = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1A, '\n'};
    return data.size() >= 8 && std::memcmp(data.data(), kSignature, 8) == 0;
}

ImageInfo PngCodec::decodedSize(const ImageInfo& full, int32_t minWidth, int32_t minHeight) const {
    return BoxScaledSize(full, minWidth, minHeight);
}

ImageInfo PngCodec::probe(std::span<const uint8_t> data, const DecodeOptions& options) const {
    Session s;
    const Header h = ReadHeader(s, data, options.MaxPixels);
    return ImageInfo{h.UprightWidth(), h.UprightHeight()};
}

PixelImage PngCodec::decode(std::span<const uint8_t> data, const DecodeOptions& options) const {
    Session s;
    const Header h = ReadHeader(s, data, options.MaxPixels);
    const ImageInfo size =
        BoxScaledSize({h.UprightWidth(), h.UprightHeight()}, options.MinWidth, options.MinHeight);
    BoxScaledPicture scaler(h.width, h.height, size, h.orientation, h.opaque, options);
    ProgressReporter progress(options, size.Width, size.Height);

    int passes = 1;
    // Everything becomes 8-bit BGRA, which reads as 0xAARRGGBB on this machine.
    Guarded(s, [&] {
        png_set_expand(s.png); // palette to RGB, grey below 8 bits to 8, tRNS to alpha
        png_set_scale_16(s.png);
        png_set_gray_to_rgb(s.png);
        if (std::endian::native == std::endian::little) {
            png_set_bgr(s.png);
            png_set_add_alpha(s.png, 0xFF, PNG_FILLER_AFTER);
        } else {
            png_set_add_alpha(s.png, 0xFF, PNG_FILLER_BEFORE);
            png_set_swap_alpha(s.png);
        }
        if (h.interlaced) passes = png_set_interlace_handling(s.png);
        png_read_update_info(s.png, s.info);
        if (png_get_rowbytes(s.png, s.info) != size_t(h.width) * 4)
            png_error(s.png, "unerwartetes Ausgabeformat");
    });

    if (!h.interlaced) {
        std::vector<uint32_t> row(static_cast<size_t>(h.width));
        for (int32_t y = 0; y < h.height; ++y) {
            Guarded(s,
                    [&] { png_read_row(s.png, reinterpret_cast<png_bytep>(row.data()), nullptr); });
            scaler.AddRow(y, row.data());
            progress.update(y + 1, h.height);
            // libpng reads the file front to back and keeps what it still needs.
            if (options.Consumed) options.Consumed(s.reader.pos);
        }
    } else {
        // Interlaced rows are complete only after the last pass, so they are collected at
        // full size first (within the pixel limit checked above).
        std::vector<uint32_t> pixels(static_cast<size_t>(h.width) * h.height);
        const int64_t total = int64_t{passes} * h.height;
        for (int pass = 0; pass < passes; ++pass)
            for (int32_t y = 0; y < h.height; ++y) {
                png_bytep row = reinterpret_cast<png_bytep>(pixels.data() + size_t(y) * h.width);
                Guarded(s, [&] { png_read_row(s.png, row, nullptr); });
                progress.update(int64_t{pass} * h.height + y + 1, total);
                if (options.Consumed) options.Consumed(s.reader.pos);
            }
        for (int32_t y = 0; y < h.height; ++y)
            scaler.AddRow(y, pixels.data() + size_t(y) * h.width);
    }
    // The end of the file (later chunks, the end chunk) does not change the picture.
    PixelImage image = scaler.Take();
    progress.finish();
    return image;
}

} // namespace lumadeck
