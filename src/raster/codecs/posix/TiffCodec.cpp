#include "raster/codecs/TiffCodec.h"

#include "raster/codecs/BoxScaler.h"
#include "raster/codecs/Orientation.h"
#include "raster/codecs/ScaledRows.h"
#include "util/Errors.h"

#include <algorithm>
#include <cstdarg>
#include <cstdio>
#include <cstring>
#include <memory>
#include <string>
#include <tiffio.h>
#include <vector>

namespace lumadeck {
namespace {

// The file in memory, as libtiff's client procedures see it.
struct MemoryFile {
    const uint8_t* data;
    toff_t size;
    toff_t pos = 0;
    std::string error; // the first error libtiff reported
};

tmsize_t Read(thandle_t h, void* buffer, tmsize_t length) {
    auto* f = static_cast<MemoryFile*>(h);
    if (length <= 0 || f->pos >= f->size) return 0;
    const toff_t n = std::min<toff_t>(static_cast<toff_t>(length), f->size - f->pos);
    std::memcpy(buffer, f->data + f->pos, static_cast<size_t>(n));
    f->pos += n;
    return static_cast<tmsize_t>(n);
}

tmsize_t Write(thandle_t, void*, tmsize_t) {
    return 0;
}

toff_t Seek(thandle_t h, toff_t offset, int whence) {
    auto* f = static_cast<MemoryFile*>(h);
    toff_t base = 0;
    if (whence == SEEK_CUR) base = f->pos;
    if (whence == SEEK_END) base = f->size;
    if (offset > UINT64_MAX - base) return static_cast<toff_t>(-1);
    f->pos = base + offset; // beyond the end reads nothing
    return f->pos;
}

int Close(thandle_t) {
    return 0;
}

toff_t Size(thandle_t h) {
    return static_cast<MemoryFile*>(h)->size;
}

// The data is in memory already: libtiff may read strips in place.
int Map(thandle_t h, void** base, toff_t* size) {
    auto* f = static_cast<MemoryFile*>(h);
    *base = const_cast<uint8_t*>(f->data);
    *size = f->size;
    return 1;
}

void Unmap(thandle_t, void*, toff_t) {}

int OnError(TIFF*, void* user, const char* module, const char* format, va_list args) {
    auto* f = static_cast<MemoryFile*>(user);
    if (f->error.empty()) {
        char text[256];
        std::vsnprintf(text, sizeof text, format, args);
        f->error = std::string(module ? module : "") + (module ? ": " : "") + text;
    }
    return 1; // handled: nothing reaches libtiff's default handler (which prints)
}

int OnWarning(TIFF*, void*, const char*, const char*, va_list) {
    return 1;
}

struct OptionsDeleter {
    void operator()(TIFFOpenOptions* o) const { TIFFOpenOptionsFree(o); }
};
struct TiffDeleter {
    void operator()(TIFF* t) const { TIFFClose(t); }
};

[[noreturn]] void Fail(const MemoryFile& f, const char* fallback) {
    throw Error(std::string("TIFF-Fehler: ") + (f.error.empty() ? fallback : f.error.c_str()));
}

std::unique_ptr<TIFF, TiffDeleter> Open(MemoryFile& file) {
    std::unique_ptr<TIFFOpenOptions, OptionsDeleter> options(TIFFOpenOptionsAlloc());
    if (!options) throw Error("TIFF-Fehler: zu wenig Speicher");
    TIFFOpenOptionsSetErrorHandlerExtR(options.get(), OnError, &file);
    TIFFOpenOptionsSetWarningHandlerExtR(options.get(), OnWarning, &file);
    // No single allocation of the library's beyond what the largest allowed picture needs.
    TIFFOpenOptionsSetMaxSingleMemAlloc(options.get(), tmsize_t{kMaxImagePixels} * 4);
    std::unique_ptr<TIFF, TiffDeleter> tif(TIFFClientOpenExt(
        "picture", "r", &file, Read, Write, Seek, Close, Size, Map, Unmap, options.get()));
    if (!tif) Fail(file, "Datei kann nicht gelesen werden");
    return tif;
}

struct RgbaImage {
    TIFFRGBAImage img{};
    bool begun = false;
    ~RgbaImage() {
        if (begun) TIFFRGBAImageEnd(&img);
    }
};

// Begins reading the first page through the RGBA interface, its rows in stored order.
void Begin(RgbaImage& r, TIFF* tif, MemoryFile& file, int64_t maxPixels) {
    if (!TiffCodec::instance().sniff({file.data, static_cast<size_t>(file.size)}))
        throw Error("TIFF-Fehler: keine TIFF-Datei");
    uint32_t width = 0, height = 0;
    if (!TIFFGetField(tif, TIFFTAG_IMAGEWIDTH, &width) ||
        !TIFFGetField(tif, TIFFTAG_IMAGELENGTH, &height))
        Fail(file, "Bildgröße fehlt");
    CheckImageSize(width, height, maxPixels);
    char message[1024] = "";
    if (!TIFFRGBAImageOK(tif, message) || !TIFFRGBAImageBegin(&r.img, tif, 1, message))
        throw Error(std::string("TIFF-Fehler: ") + (message[0] ? message : "nicht lesbar"));
    r.begun = true;
    // The rows as stored: the codec turns the picture upright itself, all eight ways.
    r.img.req_orientation = r.img.orientation;
    if (r.img.width != width || r.img.height != height) Fail(file, "Bildgröße widersprüchlich");
}

// For each band of rows (a strip, or a row of tiles, of every plane), the lowest file offset of
// its data or of any band after it: once a band is decoded, no byte before the next band's entry
// is needed (libtiff reads the strips in place; the directory was read at the open). Empty when
// the strips or tiles do not divide into the bands as expected.
std::vector<uint64_t> FirstOffsetFromBand(TIFF* tif, uint32_t bands) {
    const bool tiled = TIFFIsTiled(tif) != 0;
    const uint32_t chunks = tiled ? TIFFNumberOfTiles(tif) : TIFFNumberOfStrips(tif);
    uint64_t* offsets = nullptr;
    if (!TIFFGetField(tif, tiled ? TIFFTAG_TILEOFFSETS : TIFFTAG_STRIPOFFSETS, &offsets) ||
        offsets == nullptr || chunks == 0 || bands == 0)
        return {};
    uint16_t planar = PLANARCONFIG_CONTIG, samples = 1;
    TIFFGetFieldDefaulted(tif, TIFFTAG_PLANARCONFIG, &planar);
    TIFFGetFieldDefaulted(tif, TIFFTAG_SAMPLESPERPIXEL, &samples);
    const uint32_t planes = planar == PLANARCONFIG_SEPARATE ? std::max<uint32_t>(samples, 1) : 1;
    if (chunks % planes != 0) return {};
    const uint32_t perPlane = chunks / planes;
    if (perPlane % bands != 0) return {};
    const uint32_t perBand = perPlane / bands;
    std::vector<uint64_t> first(size_t{bands} + 1, UINT64_MAX);
    for (uint32_t i = 0; i < chunks; ++i) {
        const uint32_t band = (i % perPlane) / perBand;
        first[band] = std::min(first[band], offsets[i]);
    }
    for (uint32_t b = bands; b-- > 0;)
        first[b] = std::min(first[b], first[size_t{b} + 1]);
    return first;
}

int OrientationOf(const RgbaImage& r) {
    return r.img.orientation >= 1 && r.img.orientation <= 8 ? r.img.orientation : 1;
}

} // namespace

const TiffCodec& TiffCodec::instance() {
    static const TiffCodec codec;
    return codec;
}

bool TiffCodec::sniff(std::span<const uint8_t> data) const {
    if (data.size() < 4) return false;
    const uint8_t* p = data.data();
    return (p[0] == 'I' && p[1] == 'I' && (p[2] == 42 || p[2] == 43) && p[3] == 0) ||
           (p[0] == 'M' && p[1] == 'M' && p[2] == 0 && (p[3] == 42 || p[3] == 43));
}

ImageInfo TiffCodec::decodedSize(const ImageInfo& full, int32_t minWidth, int32_t minHeight) const {
    return BoxScaledSize(full, minWidth, minHeight);
}

ImageInfo TiffCodec::probe(std::span<const uint8_t> data, const DecodeOptions& options) const {
    MemoryFile file{data.data(), data.size(), 0, {}};
    if (!sniff(data)) throw Error("TIFF-Fehler: keine TIFF-Datei");
    auto tif = Open(file);
    RgbaImage r;
    Begin(r, tif.get(), file, options.MaxPixels);
    const int32_t w = static_cast<int32_t>(r.img.width), h = static_cast<int32_t>(r.img.height);
    return OrientationTransposes(OrientationOf(r)) ? ImageInfo{h, w} : ImageInfo{w, h};
}

PixelImage TiffCodec::decode(std::span<const uint8_t> data, const DecodeOptions& options) const {
    MemoryFile file{data.data(), data.size(), 0, {}};
    if (!sniff(data)) throw Error("TIFF-Fehler: keine TIFF-Datei");
    auto tif = Open(file);
    RgbaImage r;
    Begin(r, tif.get(), file, options.MaxPixels);
    const int orientation = OrientationOf(r);
    const bool swap = OrientationTransposes(orientation);
    const int32_t width = static_cast<int32_t>(r.img.width);
    const int32_t height = static_cast<int32_t>(r.img.height);
    const ImageInfo size = BoxScaledSize(swap ? ImageInfo{height, width} : ImageInfo{width, height},
                                         options.MinWidth, options.MinHeight);
    const bool alpha = r.img.alpha != 0;
    BoxScaledPicture scaler(width, height, size, orientation, !alpha, options);
    ProgressReporter progress(options, size.Width, size.Height);

    // A strip, or a row of tiles, at a time: each is decoded once.
    uint32_t band = 0;
    if (TIFFIsTiled(tif.get())) {
        TIFFGetField(tif.get(), TIFFTAG_TILELENGTH, &band);
    } else if (!TIFFGetFieldDefaulted(tif.get(), TIFFTAG_ROWSPERSTRIP, &band)) {
        band = 0;
    }
    band = std::clamp<uint32_t>(band, 1, static_cast<uint32_t>(height));
    std::vector<uint32_t> raster(static_cast<size_t>(width) * band);
    std::vector<uint32_t> row(static_cast<size_t>(width));
    std::vector<uint64_t> firstOffset;
    if (options.Consumed)
        firstOffset =
            FirstOffsetFromBand(tif.get(), (static_cast<uint32_t>(height) + band - 1) / band);
    for (int32_t y = 0; y < height; y += static_cast<int32_t>(band)) {
        const uint32_t rows = std::min<uint32_t>(band, static_cast<uint32_t>(height - y));
        r.img.row_offset = y;
        r.img.col_offset = 0;
        if (!TIFFRGBAImageGet(&r.img, raster.data(), static_cast<uint32_t>(width), rows) ||
            !file.error.empty())
            Fail(file, "Bilddaten sind beschädigt");
        for (uint32_t i = 0; i < rows; ++i) {
            const uint32_t* s = raster.data() + size_t(i) * width;
            // libtiff's pixels are A B G R from the top byte down, and premultiplied.
            for (int32_t x = 0; x < width; ++x) {
                const uint32_t p = s[x];
                uint32_t red = TIFFGetR(p), green = TIFFGetG(p), blue = TIFFGetB(p);
                const uint32_t a = alpha ? TIFFGetA(p) : 255;
                if (a != 255 && a != 0) {
                    red = std::min<uint32_t>(255, (red * 255 + a / 2) / a);
                    green = std::min<uint32_t>(255, (green * 255 + a / 2) / a);
                    blue = std::min<uint32_t>(255, (blue * 255 + a / 2) / a);
                }
                row[x] = a << 24 | red << 16 | green << 8 | blue;
            }
            scaler.AddRow(y + static_cast<int32_t>(i), row.data());
            progress.update(y + i + 1, height); // a stop reaches every row
        }
        if (!firstOffset.empty()) {
            const uint64_t next = firstOffset[static_cast<size_t>(y) / band + 1];
            options.Consumed(static_cast<size_t>(std::min<uint64_t>(next, data.size())));
        }
    }
    PixelImage image = scaler.Take();
    progress.finish();
    return image;
}

} // namespace lumadeck
