#include "BmpCodec.h"

#include "Errors.h"

#include <algorithm>
#include <bit>
#include <string>
#include <vector>

namespace lumadeck {
namespace {

[[noreturn]] void Fail(const std::string& why) {
    throw Error("Bitmap ist ungültig: " + why);
}

// Little-endian reads that fail instead of reading past the end.
class Bytes {
public:
    explicit Bytes(std::span<const uint8_t> data) : FData(data) {}
    size_t size() const { return FData.size(); }
    void Need(uint64_t offset, uint64_t count, const char* what) const {
        if (offset > FData.size() || count > FData.size() - offset)
            Fail(std::string(what) + " reicht über das Dateiende");
    }
    uint8_t U8(uint64_t at) const {
        Need(at, 1, "Kopf");
        return FData[at];
    }
    uint16_t U16(uint64_t at) const {
        Need(at, 2, "Kopf");
        return static_cast<uint16_t>(FData[at] | (FData[at + 1] << 8));
    }
    uint32_t U32(uint64_t at) const {
        Need(at, 4, "Kopf");
        return uint32_t{FData[at]} | (uint32_t{FData[at + 1]} << 8) |
               (uint32_t{FData[at + 2]} << 16) | (uint32_t{FData[at + 3]} << 24);
    }
    int32_t I32(uint64_t at) const { return static_cast<int32_t>(U32(at)); }
    const uint8_t* At(uint64_t at) const { return FData.data() + at; }

private:
    std::span<const uint8_t> FData;
};

enum Compression : uint32_t { kRgb = 0, kRle8 = 1, kRle4 = 2, kBitFields = 3 };

constexpr uint32_t kFileHeaderSize = 14;
constexpr uint32_t kCoreHeaderSize = 12;

// One colour channel given by a bit mask, scaled to 0..255.
struct Channel {
    uint32_t mask = 0;
    int shift = 0;
    uint32_t max = 0; // mask >> shift

    static Channel FromMask(uint32_t mask, const char* name) {
        if (mask == 0) Fail(std::string("Maske für ") + name + " ist leer");
        Channel c;
        c.mask = mask;
        c.shift = std::countr_zero(mask);
        c.max = mask >> c.shift;
        if ((c.max & (c.max + 1)) != 0)
            Fail(std::string("Maske für ") + name + " ist nicht zusammenhängend");
        return c;
    }
    uint32_t Get(uint32_t value) const {
        const uint64_t v = (value & mask) >> shift;
        return static_cast<uint32_t>((v * 255 + max / 2) / max);
    }
};

struct Format {
    int64_t width = 0;
    int64_t height = 0;
    bool topDown = false;
    int bpp = 0;
    uint32_t compression = kRgb;
    Channel red, green, blue;
    std::vector<uint32_t> palette;
};

uint32_t Opaque(uint8_t r, uint8_t g, uint8_t b) {
    return 0xFF000000u | (uint32_t{r} << 16) | (uint32_t{g} << 8) | b;
}

// Indices of an RLE picture, row 0 being the bottom row. Pixels the data skips (with a
// delta or an early end of line) keep index 0.
std::vector<uint8_t> DecodeRle(std::span<const uint8_t> data, const Format& f) {
    const int64_t w = f.width, h = f.height;
    std::vector<uint8_t> indices(static_cast<size_t>(w * h), 0);
    const bool rle4 = f.compression == kRle4;
    size_t pos = 0;
    int64_t x = 0, y = 0;
    auto need = [&](size_t n) {
        if (data.size() - pos < n) Fail("RLE-Daten enden vor dem Bildende");
    };
    auto put = [&](int64_t count) -> uint8_t* {
        if (y >= h || count > w - x) Fail("RLE-Lauf reicht über das Bild hinaus");
        uint8_t* out = indices.data() + y * w + x;
        x += count;
        return out;
    };
    for (;;) {
        need(2);
        const uint8_t a = data[pos], b = data[pos + 1];
        pos += 2;
        if (a > 0) {
            uint8_t* out = put(a);
            for (int i = 0; i < a; ++i)
                out[i] = rle4 ? ((i & 1) ? (b & 0x0F) : (b >> 4)) : b;
            continue;
        }
        switch (b) {
        case 0: // end of line
            x = 0;
            if (++y > h) Fail("RLE-Zeilenende nach der letzten Zeile");
            break;
        case 1: // end of picture
            return indices;
        case 2: // move right and up
            need(2);
            x += data[pos];
            y += data[pos + 1];
            pos += 2;
            if (x > w || y > h) Fail("RLE-Sprung reicht über das Bild hinaus");
            break;
        default: { // b literal pixels, padded to a 16-bit boundary
            const size_t bytes = rle4 ? (b + 1u) / 2 : b;
            need(bytes + (bytes & 1));
            uint8_t* out = put(b);
            for (int i = 0; i < b; ++i)
                out[i] = rle4 ? ((i & 1) ? (data[pos + i / 2] & 0x0F) : (data[pos + i / 2] >> 4))
                              : data[pos + i];
            pos += bytes + (bytes & 1);
            break;
        }
        }
    }
}

} // namespace

const BmpCodec& BmpCodec::instance() {
    static const BmpCodec codec;
    return codec;
}

bool BmpCodec::sniff(std::span<const uint8_t> data) const {
    return data.size() >= 2 && data[0] == 'B' && data[1] == 'M';
}

PixelImage BmpCodec::decode(std::span<const uint8_t> data, const DecodeOptions& options) const {
    if (!sniff(data)) Fail("keine BMP-Datei");
    const Bytes in(data);
    const uint32_t pixelOffset = in.U32(10);
    const uint32_t headerSize = in.U32(14);
    const bool core = headerSize == kCoreHeaderSize;
    if (!core && headerSize != 40 && headerSize != 52 && headerSize != 56 && headerSize != 108 &&
        headerSize != 124)
        Fail("unbekannte Kopfgröße " + std::to_string(headerSize));
    in.Need(kFileHeaderSize, headerSize, "Kopf");

    Format f;
    uint32_t planes, colorsUsed = 0, imageSize = 0;
    if (core) {
        f.width = in.U16(18);
        f.height = in.U16(20);
        planes = in.U16(22);
        f.bpp = in.U16(24);
        if (f.bpp != 1 && f.bpp != 4 && f.bpp != 8 && f.bpp != 24)
            Fail("Farbtiefe " + std::to_string(f.bpp) + " wird nicht unterstützt");
    } else {
        f.width = in.I32(18);
        f.height = in.I32(22);
        planes = in.U16(26);
        f.bpp = in.U16(28);
        f.compression = in.U32(30);
        imageSize = in.U32(34);
        colorsUsed = in.U32(46);
        if (f.bpp != 1 && f.bpp != 4 && f.bpp != 8 && f.bpp != 16 && f.bpp != 24 && f.bpp != 32)
            Fail("Farbtiefe " + std::to_string(f.bpp) + " wird nicht unterstützt");
    }
    if (planes != 1) Fail("Ebenenzahl ist nicht 1");
    if (f.height < 0) {
        f.topDown = true;
        f.height = -f.height; // int64_t: -INT32_MIN is fine
    }
    CheckImageSize(f.width, f.height, options.MaxPixels);

    uint64_t tableOffset = kFileHeaderSize + headerSize;
    switch (f.compression) {
    case kRgb:
        break;
    case kRle8:
    case kRle4:
        if (f.bpp != (f.compression == kRle8 ? 8 : 4)) Fail("RLE passt nicht zur Farbtiefe");
        if (f.topDown) Fail("RLE-Bitmaps können nicht von oben nach unten gespeichert sein");
        break;
    case kBitFields: {
        if (f.bpp != 16 && f.bpp != 32) Fail("Bitmasken passen nicht zur Farbtiefe");
        // The info header has the masks after it; the longer headers hold them inside.
        const uint64_t masks = kFileHeaderSize + 40;
        if (headerSize == 40) tableOffset += 12;
        f.red = Channel::FromMask(in.U32(masks), "Rot");
        f.green = Channel::FromMask(in.U32(masks + 4), "Grün");
        f.blue = Channel::FromMask(in.U32(masks + 8), "Blau");
        if ((f.red.mask & f.green.mask) || (f.red.mask & f.blue.mask) ||
            (f.green.mask & f.blue.mask))
            Fail("Bitmasken überlappen sich");
        if (f.bpp == 16 && ((f.red.mask | f.green.mask | f.blue.mask) >> 16) != 0)
            Fail("Bitmaske reicht über das Pixel hinaus");
        break;
    }
    default:
        Fail("Kompression " + std::to_string(f.compression) + " wird nicht unterstützt");
    }
    if (f.compression == kRgb && f.bpp == 16) {
        f.red = Channel::FromMask(0x7C00, "Rot");
        f.green = Channel::FromMask(0x03E0, "Grün");
        f.blue = Channel::FromMask(0x001F, "Blau");
    }

    if (f.bpp <= 8) {
        const uint64_t entrySize = core ? 3 : 4;
        uint64_t count = uint64_t{1} << f.bpp;
        if (colorsUsed > count) Fail("Farbtabelle ist größer als die Farbtiefe erlaubt");
        if (colorsUsed != 0) count = colorsUsed;
        // OS/2 writers often store a shorter table than the bit depth allows; the pixel
        // offset tells how long it is.
        if (core && pixelOffset >= tableOffset && pixelOffset < tableOffset + count * entrySize)
            count = (pixelOffset - tableOffset) / entrySize;
        if (count == 0) Fail("Farbtabelle ist leer");
        in.Need(tableOffset, count * entrySize, "Farbtabelle");
        f.palette.resize(count);
        for (uint64_t i = 0; i < count; ++i) {
            const uint8_t* e = in.At(tableOffset + i * entrySize);
            f.palette[i] = Opaque(e[2], e[1], e[0]);
        }
        tableOffset += count * entrySize;
    }
    if (pixelOffset < tableOffset) Fail("Pixeldaten überlappen Kopf oder Farbtabelle");
    if (pixelOffset > data.size()) Fail("Pixeldaten liegen hinter dem Dateiende");

    const int64_t w = f.width, h = f.height;
    const bool rle = f.compression == kRle8 || f.compression == kRle4;
    // Rows are padded to 32 bits. Sides are at most 16384, so none of this overflows. The
    // data is checked before the picture is allocated, so a short file costs nothing.
    const uint64_t stride = (static_cast<uint64_t>(w) * f.bpp + 31) / 32 * 4;
    if (!rle) in.Need(pixelOffset, stride * static_cast<uint64_t>(h), "Pixeldaten");

    PixelImage image = AllocateImage(w, h, options.MaxPixels);
    ProgressReporter progress(options.Progress, image.Width, image.Height);
    auto outRow = [&](int64_t fileRow) {
        return image.Row(static_cast<int32_t>(f.topDown ? fileRow : h - 1 - fileRow));
    };
    auto colour = [&](uint32_t index) {
        if (index >= f.palette.size()) Fail("Farbindex außerhalb der Farbtabelle");
        return f.palette[index];
    };

    if (rle) {
        std::span<const uint8_t> rle = data.subspan(pixelOffset);
        if (imageSize != 0) {
            if (imageSize > rle.size()) Fail("RLE-Daten reichen über das Dateiende");
            rle = rle.first(imageSize);
        }
        const std::vector<uint8_t> indices = DecodeRle(rle, f);
        for (int64_t r = 0; r < h; ++r) {
            uint32_t* out = outRow(r);
            const uint8_t* src = indices.data() + r * w;
            for (int64_t x = 0; x < w; ++x)
                out[x] = colour(src[x]);
            progress.update(r + 1, h);
        }
        progress.finish();
        return image;
    }

    for (int64_t r = 0; r < h; ++r) {
        const uint8_t* src = in.At(pixelOffset + static_cast<uint64_t>(r) * stride);
        uint32_t* out = outRow(r);
        switch (f.bpp) {
        case 1:
        case 4:
        case 8: {
            const int perByte = 8 / f.bpp;
            const uint32_t mask = (1u << f.bpp) - 1;
            for (int64_t x = 0; x < w; ++x) {
                const int shift = 8 - f.bpp * (1 + static_cast<int>(x % perByte));
                out[x] = colour((src[x / perByte] >> shift) & mask);
            }
            break;
        }
        case 16:
            for (int64_t x = 0; x < w; ++x) {
                const uint32_t v = src[2 * x] | (src[2 * x + 1] << 8);
                out[x] = 0xFF000000u | (f.red.Get(v) << 16) | (f.green.Get(v) << 8) | f.blue.Get(v);
            }
            break;
        case 24:
            for (int64_t x = 0; x < w; ++x)
                out[x] = Opaque(src[3 * x + 2], src[3 * x + 1], src[3 * x]);
            break;
        case 32:
            if (f.compression == kBitFields) {
                for (int64_t x = 0; x < w; ++x) {
                    const uint8_t* p = src + 4 * x;
                    const uint32_t v = uint32_t{p[0]} | (uint32_t{p[1]} << 8) |
                                       (uint32_t{p[2]} << 16) | (uint32_t{p[3]} << 24);
                    out[x] =
                        0xFF000000u | (f.red.Get(v) << 16) | (f.green.Get(v) << 8) | f.blue.Get(v);
                }
            } else {
                for (int64_t x = 0; x < w; ++x)
                    out[x] = Opaque(src[4 * x + 2], src[4 * x + 1], src[4 * x]);
            }
            break;
        }
        progress.update(r + 1, h);
    }
    progress.finish();
    return image;
}

} // namespace lumadeck
