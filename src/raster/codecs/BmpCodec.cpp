/*
 * Decodes BMP bytes into opaque 32-bit pixels, for uncompressed, bit-mask and RLE data. Both probe
 * and decode start with ReadFormat, which reads the headers into a Format, then the palette, whose
 * place and size depend on them. The row stage relies on the ranges checked there and reads
 * uncompressed rows without further bounds tests. Rows are taken in file order, turned into
 * picture order and handed to ScaledRows, which says which of them it wants. Damage found at any
 * stage ends the decode with an exception.
 */
#include "raster/codecs/BmpCodec.h"

#include "raster/codecs/ScaledRows.h"
#include "util/Errors.h"

#include <algorithm>
#include <bit>
#include <string>
#include <vector>

namespace lumadeck {
namespace {

// Never returns, so the code after a check may rely on the checked condition.
[[noreturn]] void Fail(const std::string& why) {
    throw Error("Bitmap ist ungültig: " + why);
}

// Little-endian reads that fail instead of reading past the end.
class Bytes {
public:
    explicit Bytes(std::span<const uint8_t> data) : FData(data) {}
    size_t size() const { return FData.size(); }
    // The offset is tested first so that the subtraction cannot wrap, and offset + count, which
    // could overflow, is never formed. With 100 bytes, offset 90 and count 20 fail because 20 >
    // 10.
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
    // Does no check of its own: the range must have passed Need before.
    const uint8_t* At(uint64_t at) const { return FData.data() + at; }

private:
    std::span<const uint8_t> FData;
};

// The values as they stand in the header; ReadHeaders refuses any other.
enum Compression : uint32_t { kRgb = 0, kRle8 = 1, kRle4 = 2, kBitFields = 3 };

constexpr uint32_t kFileHeaderSize = 14;
constexpr uint32_t kCoreHeaderSize = 12;

// One colour channel given by a bit mask, scaled to 0..255.
struct Channel {
    uint32_t mask = 0;
    int shift = 0;
    uint32_t max = 0; // mask >> shift

    // Accepts only a single unbroken run of one bits, so that shift and max describe the channel
    // completely.
    static Channel FromMask(uint32_t mask, const char* name) {
        if (mask == 0) Fail(std::string("Maske für ") + name + " ist leer");
        Channel c;
        c.mask = mask;
        c.shift = std::countr_zero(mask);
        c.max = mask >> c.shift;
        // A run of ones plus 1 shares no bit with itself: 0x7C00 gives max 31, and 31 & 32 is 0. A
        // mask with a gap such as 5 gives 5 & 6 = 4 and fails. A full 32-bit mask wraps to 0 and
        // passes.
        if ((c.max & (c.max + 1)) != 0)
            Fail(std::string("Maske für ") + name + " ist nicht zusammenhängend");
        return c;
    }
    uint32_t Get(uint32_t value) const {
        // 64 bits, because a wide channel times 255 overflows 32. Adding max / 2 rounds to
        // nearest: 16 of 31 becomes (4080 + 15) / 31 = 132. FromMask keeps max above 0; a Channel
        // it did not make would divide by zero here.
        const uint64_t v = (value & mask) >> shift;
        return static_cast<uint32_t>((v * 255 + max / 2) / max);
    }
};

// What the headers and palette say about the picture. Height is positive once ReadHeaders is done,
// with the stored sign kept in topDown. The channels are filled only for bit masks and for 16-bit
// pixels.
struct Format {
    bool core = false; // OS/2 core header
    uint32_t headerSize = 0;
    uint32_t pixelOffset = 0;
    // Used for RLE data only; 0 means the data runs to the end of the file.
    uint32_t imageSize = 0;
    uint32_t colorsUsed = 0;
    int64_t width = 0;
    int64_t height = 0;
    bool topDown = false;
    int bpp = 0;
    uint32_t compression = kRgb;
    Channel red, green, blue;
    uint64_t tableOffset = 0; // where the palette starts (after headers and masks)
    std::vector<uint32_t> palette;

    bool Rle() const { return compression == kRle8 || compression == kRle4; }
    // Rows are padded to 32 bits. Sides are at most 65535, so none of this overflows.
    uint64_t Stride() const { return (static_cast<uint64_t>(width) * bpp + 31) / 32 * 4; }
};

uint32_t Opaque(uint8_t r, uint8_t g, uint8_t b) {
    return 0xFF000000u | (uint32_t{r} << 16) | (uint32_t{g} << 8) | b;
}

// --- Stage 1: the headers ------------------------------------------------------------------

Format ReadHeaders(const Bytes& in, const DecodeOptions& options) {
    Format f;
    // Offsets count from the start of the file: the file header takes 14 bytes, and the next
    // header begins with its own size.
    f.pixelOffset = in.U32(10);
    f.headerSize = in.U32(14);
    f.core = f.headerSize == kCoreHeaderSize;
    const uint32_t headerSize = f.headerSize;
    if (!f.core && headerSize != 40 && headerSize != 52 && headerSize != 56 && headerSize != 108 &&
        headerSize != 124)
        Fail("unbekannte Kopfgröße " + std::to_string(headerSize));
    in.Need(kFileHeaderSize, headerSize, "Kopf");

    uint32_t planes;
    if (f.core) {
        // The core header has unsigned 16-bit sides and no fields for compression or colour count,
        // so such files stay bottom-up, uncompressed and with colorsUsed 0.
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
        f.imageSize = in.U32(34);
        f.colorsUsed = in.U32(46);
        if (f.bpp != 1 && f.bpp != 4 && f.bpp != 8 && f.bpp != 16 && f.bpp != 24 && f.bpp != 32)
            Fail("Farbtiefe " + std::to_string(f.bpp) + " wird nicht unterstützt");
    }
    if (planes != 1) Fail("Ebenenzahl ist nicht 1");
    if (f.height < 0) {
        f.topDown = true;
        f.height = -f.height; // int64_t: -INT32_MIN is fine
    }
    // Has to follow the sign change, and to come before Stride or a buffer size is computed from
    // the sides.
    CheckImageSize(f.width, f.height, options.MaxPixels);

    f.tableOffset = kFileHeaderSize + headerSize;
    switch (f.compression) {
    case kRgb:
        break;
    case kRle8:
    case kRle4:
        // The RLE decoder writes indices of 8 or 4 bits according to the compression alone, so the
        // bit depth must agree.
        if (f.bpp != (f.compression == kRle8 ? 8 : 4)) Fail("RLE passt nicht zur Farbtiefe");
        if (f.topDown) Fail("RLE-Bitmaps können nicht von oben nach unten gespeichert sein");
        break;
    case kBitFields: {
        if (f.bpp != 16 && f.bpp != 32) Fail("Bitmasken passen nicht zur Farbtiefe");
        // The info header has the masks after it; the longer headers hold them inside.
        const uint64_t masks = kFileHeaderSize + 40;
        // Three masks of 4 bytes follow the 40-byte header, moving the end from 54 to 66. A longer
        // header already counts them: 14 + 52 is 66 too.
        if (headerSize == 40) f.tableOffset += 12;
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
    // 16-bit pixels without masks of their own have five bits per channel, and the top bit is
    // ignored. Filling the channels here lets Convert16 serve both kinds.
    if (f.compression == kRgb && f.bpp == 16) {
        f.red = Channel::FromMask(0x7C00, "Rot");
        f.green = Channel::FromMask(0x03E0, "Grün");
        f.blue = Channel::FromMask(0x001F, "Blau");
    }
    return f;
}

// --- Stage 2: the palette, and where the pixels lie ------------------------------------------

void ReadPalette(const Bytes& in, Format& f) {
    // The first byte the pixels may start at; it moves on past the palette if there is one.
    uint64_t pixelsFrom = f.tableOffset;
    if (f.bpp <= 8) {
        // Core palettes have three bytes per entry, the others four, of which the last is not
        // used.
        const uint64_t entrySize = f.core ? 3 : 4;
        uint64_t count = uint64_t{1} << f.bpp;
        if (f.colorsUsed > count) Fail("Farbtabelle ist größer als die Farbtiefe erlaubt");
        if (f.colorsUsed != 0) count = f.colorsUsed;
        // OS/2 writers often store a shorter table than the bit depth allows; the pixel
        // offset tells how long it is.
        if (f.core && f.pixelOffset >= f.tableOffset &&
            f.pixelOffset < f.tableOffset + count * entrySize)
            count = (f.pixelOffset - f.tableOffset) / entrySize;
        // A core file with 8-bit pixels and pixel offset 74 ends up with (74 - 26) / 3 = 16
        // entries. Pixels starting right at the table leave 0, which is refused; the RLE decoder
        // can therefore count on index 0.
        if (count == 0) Fail("Farbtabelle ist leer");
        in.Need(f.tableOffset, count * entrySize, "Farbtabelle");
        f.palette.resize(count);
        for (uint64_t i = 0; i < count; ++i) {
            const uint8_t* e = in.At(f.tableOffset + i * entrySize);
            // Entries are stored blue, green, red.
            f.palette[i] = Opaque(e[2], e[1], e[0]);
        }
        pixelsFrom += count * entrySize;
    }
    // A gap between the table and the pixels is allowed, an overlap is not.
    if (f.pixelOffset < pixelsFrom) Fail("Pixeldaten überlappen Kopf oder Farbtabelle");
    // Also keeps the subtraction in the RLE check below, and the subspan in decode, from running
    // past the end.
    if (f.pixelOffset > in.size()) Fail("Pixeldaten liegen hinter dem Dateiende");
    // Uncompressed rows are checked before anything is allocated, so a short file costs
    // nothing.
    if (!f.Rle())
        in.Need(f.pixelOffset, f.Stride() * static_cast<uint64_t>(f.height), "Pixeldaten");
    if (f.Rle() && f.imageSize > in.size() - f.pixelOffset)
        Fail("RLE-Daten reichen über das Dateiende");
}

Format ReadFormat(std::span<const uint8_t> data, const DecodeOptions& options) {
    if (data.size() < 2 || data[0] != 'B' || data[1] != 'M') Fail("keine BMP-Datei");
    const Bytes in(data);
    Format f = ReadHeaders(in, options);
    ReadPalette(in, f);
    return f;
}

// --- Stage 3: the rows, one converter per bit depth ------------------------------------------

// Turns one stored row of f.width pixels into 0xAARRGGBB pixels.
using RowConverter = void (*)(const Format& f, const uint8_t* src, uint32_t* out);

// The palette may be shorter than the bit depth allows, so each index is checked: with 16 entries,
// index 200 in an 8-bit row throws.
uint32_t PaletteColour(const Format& f, uint32_t index) {
    if (index >= f.palette.size()) Fail("Farbindex außerhalb der Farbtabelle");
    return f.palette[index];
}

template <int Bits> void ConvertIndexed(const Format& f, const uint8_t* src, uint32_t* out) {
    constexpr int kPerByte = 8 / Bits;
    constexpr uint32_t kMask = (1u << Bits) - 1;
    for (int64_t x = 0; x < f.width; ++x) {
        // The leftmost pixel sits in the highest bits. With 4 bits, x = 0 shifts by 4 and x = 1 by
        // 0; with 1 bit, x = 5 shifts by 2.
        const int shift = 8 - Bits * (1 + static_cast<int>(x % kPerByte));
        out[x] = PaletteColour(f, (src[x / kPerByte] >> shift) & kMask);
    }
}

uint32_t FromChannels(const Format& f, uint32_t v) {
    return 0xFF000000u | (f.red.Get(v) << 16) | (f.green.Get(v) << 8) | f.blue.Get(v);
}

void Convert16(const Format& f, const uint8_t* src, uint32_t* out) {
    for (int64_t x = 0; x < f.width; ++x)
        out[x] = FromChannels(f, src[2 * x] | (src[2 * x + 1] << 8));
}

void Convert24(const Format& f, const uint8_t* src, uint32_t* out) {
    for (int64_t x = 0; x < f.width; ++x)
        out[x] = Opaque(src[3 * x + 2], src[3 * x + 1], src[3 * x]);
}

// The fourth byte is ignored, not taken as alpha; the result is opaque.
void Convert32(const Format& f, const uint8_t* src, uint32_t* out) {
    for (int64_t x = 0; x < f.width; ++x)
        out[x] = Opaque(src[4 * x + 2], src[4 * x + 1], src[4 * x]);
}

// Builds the whole 32-bit value first, since the masks may select bits in any of the four bytes.
void Convert32BitFields(const Format& f, const uint8_t* src, uint32_t* out) {
    for (int64_t x = 0; x < f.width; ++x) {
        const uint8_t* p = src + 4 * x;
        out[x] = FromChannels(f, uint32_t{p[0]} | (uint32_t{p[1]} << 8) | (uint32_t{p[2]} << 16) |
                                     (uint32_t{p[3]} << 24));
    }
}

RowConverter ConverterFor(const Format& f) {
    switch (f.bpp) {
    case 1:
        return ConvertIndexed<1>;
    case 4:
        return ConvertIndexed<4>;
    case 8:
        return ConvertIndexed<8>;
    case 16:
        return Convert16;
    case 24:
        return Convert24;
    // Only 32 is left here, as ReadHeaders admits no other depth.
    default:
        return f.compression == kBitFields ? Convert32BitFields : Convert32;
    }
}

// Uncompressed rows, in file order; rows that land nowhere in the output are not read.
void DecodeRows(const Bytes& in, const Format& f, ScaledRows& out, ProgressReporter& progress,
                const DecodeOptions& options) {
    const RowConverter convert = ConverterFor(f);
    // Includes the padding: five 24-bit pixels take 15 bytes but are stored in 16.
    const uint64_t stride = f.Stride();
    std::vector<uint32_t> row(static_cast<size_t>(f.width));
    for (int64_t r = 0; r < f.height; ++r) {
        // In a bottom-up file of 10 rows, stored row 0 is picture row 9.
        const auto y = static_cast<int32_t>(f.topDown ? r : f.height - 1 - r);
        const uint64_t at = f.pixelOffset + static_cast<uint64_t>(r) * stride;
        if (out.Wanted(y)) {
            // No range check is needed: ReadPalette made sure that stride times height bytes
            // follow pixelOffset.
            convert(f, in.At(at), row.data());
            out.Put(y, row.data());
        }
        // Skipped rows are counted as well, so progress follows the file and not the output.
        progress.update(r + 1, f.height);
        // Nothing before this offset is read again, because rows are taken in file order whichever
        // way up the picture is.
        if (options.Consumed) options.Consumed(static_cast<size_t>(at + stride));
    }
}

// RLE8 and RLE4, streamed: one row of indices is filled at a time and handed on when the data
// leaves it (end of line, a move up, end of picture). Pixels the data skips keep index 0.
void DecodeRle(std::span<const uint8_t> data, const Format& f, ScaledRows& out,
               ProgressReporter& progress, const DecodeOptions& options, size_t dataOffset) {
    const int64_t w = f.width, h = f.height;
    const bool rle4 = f.compression == kRle4;
    // One byte per pixel for RLE4 too; the nibbles are split when they are written.
    std::vector<uint8_t> indices(static_cast<size_t>(w), 0);
    std::vector<uint32_t> row(static_cast<size_t>(w));
    std::vector<uint32_t> blank; // a row of index 0, made when first needed
    size_t pos = 0;
    int64_t x = 0, y = 0; // y counts file rows, from the bottom
    bool dirty = false;   // indices holds something other than 0
    // pos never passes the end, since each advance is covered by a call of this first, so the
    // subtraction cannot wrap.
    auto need = [&](size_t n) {
        if (data.size() - pos < n) Fail("RLE-Daten enden vor dem Bildende");
    };
    // Hands on file row y (from indices, or blank when nothing was written) and starts the
    // next one.
    auto finishRow = [&] {
        if (y >= h) return;
        const auto outY = static_cast<int32_t>(h - 1 - y);
        if (out.Wanted(outY)) {
            if (dirty) {
                for (int64_t i = 0; i < w; ++i)
                    row[static_cast<size_t>(i)] = PaletteColour(f, indices[static_cast<size_t>(i)]);
                out.Put(outY, row.data());
            } else {
                if (blank.empty()) blank.assign(static_cast<size_t>(w), PaletteColour(f, 0));
                out.Put(outY, blank.data());
            }
        }
        // The next row must start from index 0, as its data may skip pixels; an untouched row is
        // already clear.
        if (dirty) std::fill(indices.begin(), indices.end(), uint8_t{0});
        dirty = false;
        ++y;
        progress.update(y, h);
        // pos counts within the RLE data, while Consumed expects an offset in the whole file.
        if (options.Consumed) options.Consumed(dataOffset + pos);
    };
    // Claims count pixels from x on in the current row and returns where to write them. A run may
    // fill the row exactly but never wraps into the next; nothing moves to the next row without an
    // explicit command.
    auto put = [&](int64_t count) -> uint8_t* {
        if (y >= h || count > w - x) Fail("RLE-Lauf reicht über das Bild hinaus");
        uint8_t* at = indices.data() + x;
        x += count;
        dirty = true;
        return at;
    };
    // Commands come in byte pairs: a first byte above 0 is a run of that length, and 0 makes the
    // second byte an escape or a literal count. Only the end-of-picture command leaves the loop
    // normally; data that stops earlier fails in need.
    for (;;) {
        need(2);
        const uint8_t a = data[pos], b = data[pos + 1];
        pos += 2;
        if (a > 0) {
            uint8_t* at = put(a);
            // An RLE4 run alternates the two nibbles of b, high one first: length 5 with 0x12
            // gives 1, 2, 1, 2, 1.
            for (int i = 0; i < a; ++i)
                at[i] = rle4 ? ((i & 1) ? (b & 0x0F) : (b >> 4)) : b;
            continue;
        }
        switch (b) {
        case 0: // end of line
            // Ending the last row is fine and makes y equal to h; a further end of line is an
            // error.
            if (y >= h) Fail("RLE-Zeilenende nach der letzten Zeile");
            finishRow();
            x = 0;
            break;
        case 1: // end of picture: the rows not reached keep index 0
            while (y < h)
                finishRow();
            return;
        case 2: { // move right and up
            need(2);
            const int64_t dx = data[pos], dy = data[pos + 1];
            pos += 2;
            // Landing exactly on the right edge or just past the last row is accepted; a later
            // attempt to write pixels there fails in put.
            if (x + dx > w || y + dy > h) Fail("RLE-Sprung reicht über das Bild hinaus");
            // Each row left is handed on. From row 3, dy = 2 delivers row 3 with what was written
            // and row 4 blank, then goes on in row 5. The column is kept, unlike at an end of
            // line.
            for (int64_t k = 0; k < dy; ++k)
                finishRow();
            x += dx;
            break;
        }
        default: { // b literal pixels, padded to a 16-bit boundary
            // Here b is at least 3. For RLE4, b = 5 needs 3 bytes, and with the padding byte 4 are
            // checked and skipped.
            const size_t bytes = rle4 ? (b + 1u) / 2 : b;
            need(bytes + (bytes & 1));
            uint8_t* at = put(b);
            for (int i = 0; i < b; ++i)
                at[i] = rle4 ? ((i & 1) ? (data[pos + i / 2] & 0x0F) : (data[pos + i / 2] >> 4))
                             : data[pos + i];
            pos += bytes + (bytes & 1);
            break;
        }
        }
    }
}

} // namespace

// Built on the first call and shared from then on; the language makes that initialisation happen
// once even if threads race for it.
const BmpCodec& BmpCodec::instance() {
    static const BmpCodec codec;
    return codec;
}

// Needs only the first two bytes, so it can run on the head of a file before the rest is
// available.
bool BmpCodec::sniff(std::span<const uint8_t> data) const {
    return data.size() >= 2 && data[0] == 'B' && data[1] == 'M';
}

// Runs all header and palette checks, and for uncompressed data also the length check, but
// converts no row. A bad palette index or broken RLE command shows only in decode.
ImageInfo BmpCodec::probe(std::span<const uint8_t> data, const DecodeOptions& options) const {
    const Format f = ReadFormat(data, options);
    return ImageInfo{static_cast<int32_t>(f.width), static_cast<int32_t>(f.height)};
}

PixelImage BmpCodec::decode(std::span<const uint8_t> data, const DecodeOptions& options) const {
    // Parses again instead of relying on an earlier probe, so decode can be called on its own.
    const Format f = ReadFormat(data, options);
    const Bytes in(data);
    ScaledRows out(static_cast<int32_t>(f.width), static_cast<int32_t>(f.height), 1, options);
    ProgressReporter progress(options, out.Width(), out.Height());
    if (f.Rle()) {
        // Starts with everything up to the end of the file, which stays in use when the header
        // gives no size.
        std::span<const uint8_t> rle = data.subspan(f.pixelOffset);
        if (f.imageSize != 0) rle = rle.first(f.imageSize); // within the file (ReadPalette)
        DecodeRle(rle, f, out, progress, options, f.pixelOffset);
    } else {
        DecodeRows(in, f, out, progress, options);
    }
    // Reached only if every row was decoded; a failure leaves by exception before this.
    progress.finish();
    return out.Take();
}

} // namespace lumadeck
