/*
 * Turns pixels, given by callbacks or as a single colour, into JPEG and BMP files for tests.
 * Per-pixel callbacks are wrapped into row callbacks and a solid colour becomes a row fill, so the
 * encoders work on rows. A bitmap passes from EncodeBmp through PackRows, which lays out the
 * padded rows, to MakeBmp, which puts headers, masks and palette in front of them. The finished
 * bytes reach the disk in WriteFile, which throws when the file cannot be written.
 */
#include "PictureWriters.h"

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <stdexcept>

namespace lumadeck::test_support {

namespace {

// The returned function keeps a reference to pixel, so it may be used only while the caller's
// object is alive. The callers here hand it straight to an encoder that is done with it before
// they return.
RowFn RowsOf(int32_t width, const PixelFn& pixel) {
    return [width, &pixel](int32_t y, uint32_t* row) {
        for (int32_t x = 0; x < width; ++x)
            row[x] = pixel(x, y);
    };
}

} // namespace

Bytes ExifSegment(int orientation, bool bigEndian) {
    Bytes b = {'E', 'x', 'i', 'f', 0, 0};
    auto put16 = [&](uint16_t v) {
        if (bigEndian) {
            b.push_back(uint8_t(v >> 8));
            b.push_back(uint8_t(v));
        } else {
            b.push_back(uint8_t(v));
            b.push_back(uint8_t(v >> 8));
        }
    };
    // Splitting through put16 keeps the halves and their bytes in the chosen order: 8 becomes 00
    // 00 00 08 big-endian and 08 00 00 00 little-endian.
    auto put32 = [&](uint32_t v) {
        if (bigEndian) {
            put16(uint16_t(v >> 16));
            put16(uint16_t(v));
        } else {
            put16(uint16_t(v));
            put16(uint16_t(v >> 16));
        }
    };
    b.push_back(bigEndian ? 'M' : 'I');
    b.push_back(bigEndian ? 'M' : 'I');
    put16(42);
    put32(8); // IFD0 right after the TIFF header
    put16(2); // two entries: a resolution unit first, then the orientation
    // Each entry is a tag, type 3 (a 16-bit number), a count of 1 and a four-byte value field. The
    // number comes first in that field and put16(0) fills it up; a put32 would move the number to
    // the back half in big-endian data.
    put16(0x0128), put16(3), put32(1), put16(2), put16(0);
    put16(0x0112), put16(3), put32(1), put16(uint16_t(orientation)), put16(0);
    put32(0); // no next IFD
    return b;
}

Bytes EncodeJpeg(int32_t width, int32_t height, const PixelFn& pixel, const JpegOptions& options) {
    return EncodeJpeg(width, height, RowsOf(width, pixel), options);
}

void WriteJpeg(const std::string& path, int32_t width, int32_t height, const RowFn& rows,
               const JpegOptions& options) {
    WriteFile(path, EncodeJpeg(width, height, rows, options));
}

void WriteJpeg(const std::string& path, int32_t width, int32_t height, const PixelFn& pixel,
               const JpegOptions& options) {
    WriteFile(path, EncodeJpeg(width, height, RowsOf(width, pixel), options));
}

void WriteJpeg(const std::string& path, int32_t width, int32_t height, uint32_t rgb,
               const JpegOptions& options) {
    // The pointer parameter of the lambda selects the RowFn overload, so the colour is filled in
    // row by row.
    WriteJpeg(
        path, width, height,
        [width, rgb](int32_t, uint32_t* row) { std::fill(row, row + width, rgb); }, options);
}

Bytes MakeBmp(const BmpLayout& s) {
    Bytes b;
    auto put16 = [&](uint32_t v) {
        b.push_back(uint8_t(v));
        b.push_back(uint8_t(v >> 8));
    };
    auto put32 = [&](uint32_t v) {
        put16(v & 0xFFFF);
        put16(v >> 16);
    };
    const bool core = s.HeaderSize == 12;
    const size_t entry = core ? 3 : 4;
    const size_t maskBytes = (!core && s.HeaderSize == 40) ? s.Masks.size() * 4 : 0;
    // Where the pixels start by default: a 40-byte header with three masks and no palette gives 14
    // + 40 + 12 = 66. The masks of a longer header lie within HeaderSize and add nothing here.
    const size_t tableEnd = 14 + s.HeaderSize + maskBytes + s.Palette.size() * entry;
    const uint32_t offset = s.PixelOffset >= 0 ? uint32_t(s.PixelOffset) : uint32_t(tableEnd);

    b.push_back('B');
    b.push_back('M');
    put32(uint32_t(std::max<size_t>(tableEnd, offset) + s.Pixels.size()));
    put32(0);
    put32(offset);
    put32(s.HeaderSize);
    if (core) {
        put16(uint16_t(s.Width));
        put16(uint16_t(s.Height));
        put16(s.Planes);
        put16(s.BitCount);
    } else {
        put32(uint32_t(s.Width));
        put32(uint32_t(s.Height));
        put16(s.Planes);
        put16(s.BitCount);
        put32(s.Compression);
        put32(s.ImageSize >= 0 ? uint32_t(s.ImageSize) : uint32_t(s.Pixels.size()));
        put32(2835);
        put32(2835);
        const int64_t used =
            s.ColorsUsed >= 0 ? s.ColorsUsed : (s.BitCount <= 8 ? int64_t(s.Palette.size()) : 0);
        put32(uint32_t(used));
        put32(0);
        // Longer headers: the masks (red, green, blue, alpha), then zeros.
        const size_t headerEnd = 14 + s.HeaderSize;
        // 54 bytes are written by now, so a 40-byte header skips this loop. A 108-byte header
        // takes 17 rounds of four bytes: with three masks given, those and then 14 zeros.
        for (size_t i = 0; b.size() < headerEnd; ++i) {
            if (s.HeaderSize > 40 && i < s.Masks.size())
                put32(s.Masks[i]);
            else
                b.push_back(0), b.push_back(0), b.push_back(0), b.push_back(0);
        }
        if (s.HeaderSize == 40)
            for (uint32_t m : s.Masks)
                put32(m);
    }
    // Entries are stored blue, green, red, with a fourth zero byte except under the core header.
    for (uint32_t c : s.Palette) {
        b.push_back(uint8_t(c)), b.push_back(uint8_t(c >> 8)), b.push_back(uint8_t(c >> 16));
        if (!core) b.push_back(0);
    }
    // A gap before a later offset is filled with zeros, so the pixels begin where the header says.
    if (offset > b.size()) b.resize(offset, 0);
    if (offset < b.size()) b.resize(offset); // an offset inside the table cuts it short
    b.insert(b.end(), s.Pixels.begin(), s.Pixels.end());
    return b;
}

// Needs at least width * height values. The stride rounds the bits of a row up to a multiple of
// 32: three 24-bit pixels are 72 bits and take 12 bytes.
Bytes PackRows(int32_t width, int32_t height, int bitCount, const std::vector<uint32_t>& values) {
    const size_t stride = (size_t(width) * bitCount + 31) / 32 * 4;
    Bytes out(stride * height, 0);
    for (int32_t y = 0; y < height; ++y) {
        uint8_t* row = out.data() + stride * y;
        for (int32_t x = 0; x < width; ++x) {
            const uint32_t v = values[size_t(y) * width + x];
            if (bitCount < 8) {
                const int perByte = 8 / bitCount;
                // The leftmost pixel takes the highest bits: at 4 bits, x = 0 shifts by 4 and x =
                // 1 by 0. A value must fit in bitCount bits, or its upper bits are ORed into the
                // pixel to the left.
                const int shift = 8 - bitCount * (1 + x % perByte);
                row[x / perByte] |= uint8_t(v << shift);
            } else {
                // The lowest byte goes first, so at 24 bits 0x00RRGGBB is stored as blue, green,
                // red and its top byte is dropped.
                for (int i = 0; i < bitCount / 8; ++i)
                    row[x * (bitCount / 8) + i] = uint8_t(v >> (8 * i));
            }
        }
    }
    return out;
}

Bytes EncodeBmp(int32_t width, int32_t height, const RowFn& rows) {
    // Rows are stored bottom-up: the top row of the picture is the last one in the file.
    std::vector<uint32_t> values(static_cast<size_t>(width) * height);
    for (int32_t y = 0; y < height; ++y)
        rows(y, values.data() + static_cast<size_t>(height - 1 - y) * width);
    BmpLayout layout;
    layout.Width = width;
    layout.Height = height;
    layout.Pixels = PackRows(width, height, 24, values);
    return MakeBmp(layout);
}

void WriteBmp(const std::string& path, int32_t width, int32_t height, const RowFn& rows) {
    WriteFile(path, EncodeBmp(width, height, rows));
}

void WriteBmp(const std::string& path, int32_t width, int32_t height, const PixelFn& pixel) {
    WriteFile(path, EncodeBmp(width, height, RowsOf(width, pixel)));
}

void WriteBmp(const std::string& path, int32_t width, int32_t height, uint32_t rgb) {
    WriteBmp(path, width, height,
             [width, rgb](int32_t, uint32_t* row) { std::fill(row, row + width, rgb); });
}

void WriteFile(const std::string& path, const Bytes& bytes) {
    // Through a path made from UTF-8, so Windows opens the same name as the program does.
    const std::filesystem::path name(std::u8string(path.begin(), path.end()));
    std::ofstream out(name, std::ios::binary | std::ios::trunc);
    out.write(reinterpret_cast<const char*>(bytes.data()), std::streamsize(bytes.size()));
    // Closing flushes what is still buffered, so a write that fails only then is caught by the
    // check below.
    out.close();
    if (!out) throw std::runtime_error("cannot write " + path);
}

void WriteFile(const std::string& path, const std::string& bytes) {
    WriteFile(path, Bytes(bytes.begin(), bytes.end()));
}

} // namespace lumadeck::test_support
