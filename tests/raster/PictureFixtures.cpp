#include "PictureFixtures.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <fstream>
#include <random>
#include <stdexcept>

namespace lumadeck::fixtures {

PixelImage Quadrants(int32_t width, int32_t height) {
    PixelImage image;
    image.Width = width;
    image.Height = height;
    image.Pixels.resize(static_cast<size_t>(width) * height);
    for (int32_t y = 0; y < height; ++y)
        for (int32_t x = 0; x < width; ++x) {
            const bool right = x >= width / 2, bottom = y >= height / 2;
            image.Row(y)[x] = bottom ? (right ? kYellow : kBlue) : (right ? kGreen : kRed);
        }
    return image;
}

PixelImage PhotoLike(int32_t width, int32_t height, uint32_t seed) {
    PixelImage image;
    image.Width = width;
    image.Height = height;
    image.Pixels.resize(static_cast<size_t>(width) * height);
    std::mt19937 random(seed);
    std::uniform_int_distribution<int> noise(-12, 12);
    for (int32_t y = 0; y < height; ++y) {
        uint32_t* row = image.Row(y);
        for (int32_t x = 0; x < width; ++x) {
            // Soft waves of light plus grain, like a photo of a landscape.
            const double fx = double(x) / width, fy = double(y) / height;
            const double wave = std::sin(fx * 23.0 + std::sin(fy * 7.0) * 3.0) * 0.5 + 0.5;
            const double sky = 1.0 - fy;
            const int n = noise(random);
            auto clamp = [](double v) { return static_cast<uint32_t>(std::clamp(v, 0.0, 255.0)); };
            const uint32_t r = clamp(60 + 120 * sky + 60 * wave + n);
            const uint32_t g = clamp(80 + 90 * wave + 40 * fx + n);
            const uint32_t b = clamp(40 + 170 * sky * (1 - wave * 0.4) + n);
            row[x] = 0xFF000000u | (r << 16) | (g << 8) | b;
        }
    }
    return image;
}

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
    put16(0x0128), put16(3), put32(1), put16(2), put16(0);
    put16(0x0112), put16(3), put32(1), put16(uint16_t(orientation)), put16(0);
    put32(0); // no next IFD
    return b;
}

size_t JpegFrameHeaderOffset(const Bytes& jpeg) {
    for (size_t i = 2; i + 9 < jpeg.size(); ++i)
        if (jpeg[i] == 0xFF && (jpeg[i + 1] == 0xC0 || jpeg[i + 1] == 0xC1 || jpeg[i + 1] == 0xC2))
            return i + 5; // FF Cx, length (2), precision (1), then height and width
    throw std::runtime_error("no frame header");
}

size_t JpegScanDataOffset(const Bytes& jpeg) {
    for (size_t i = 2; i + 3 < jpeg.size(); ++i)
        if (jpeg[i] == 0xFF && jpeg[i + 1] == 0xDA)
            return i + 2 + ((size_t{jpeg[i + 2]} << 8) | jpeg[i + 3]);
    throw std::runtime_error("no scan");
}

std::vector<int> GifRowOrder(int height, bool interlace) {
    std::vector<int> order;
    if (interlace) {
        const int start[4] = {0, 4, 2, 1}, step[4] = {8, 8, 4, 2};
        for (int p = 0; p < 4; ++p)
            for (int y = start[p]; y < height; y += step[p])
                order.push_back(y);
    } else {
        for (int y = 0; y < height; ++y)
            order.push_back(y);
    }
    return order;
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
    for (uint32_t c : s.Palette) {
        b.push_back(uint8_t(c)), b.push_back(uint8_t(c >> 8)), b.push_back(uint8_t(c >> 16));
        if (!core) b.push_back(0);
    }
    if (offset > b.size()) b.resize(offset, 0);
    if (offset < b.size()) b.resize(offset); // an offset inside the table cuts it short
    b.insert(b.end(), s.Pixels.begin(), s.Pixels.end());
    return b;
}

Bytes PackRows(int32_t width, int32_t height, int bitCount, const std::vector<uint32_t>& values) {
    const size_t stride = (size_t(width) * bitCount + 31) / 32 * 4;
    Bytes out(stride * height, 0);
    for (int32_t y = 0; y < height; ++y) {
        uint8_t* row = out.data() + stride * y;
        for (int32_t x = 0; x < width; ++x) {
            const uint32_t v = values[size_t(y) * width + x];
            if (bitCount < 8) {
                const int perByte = 8 / bitCount;
                const int shift = 8 - bitCount * (1 + x % perByte);
                row[x / perByte] |= uint8_t(v << shift);
            } else {
                for (int i = 0; i < bitCount / 8; ++i)
                    row[x * (bitCount / 8) + i] = uint8_t(v >> (8 * i));
            }
        }
    }
    return out;
}

TempDir::TempDir() {
    // A name nobody has taken yet; create_directory says whether this call made it.
    std::random_device entropy;
    for (int attempt = 0; attempt < 100; ++attempt) {
        const auto path = std::filesystem::temp_directory_path() /
                          ("lumadeck-" + std::to_string(entropy()) + std::to_string(attempt));
        if (std::filesystem::create_directory(path)) {
            FPath = path;
            return;
        }
    }
    throw std::runtime_error("no temporary folder");
}

TempDir::~TempDir() {
    std::error_code ignored;
    std::filesystem::remove_all(FPath, ignored);
}

std::string TempDir::Write(const std::string& name, const Bytes& data) const {
    const std::filesystem::path path = FPath / name;
    std::ofstream out(path, std::ios::binary);
    out.write(reinterpret_cast<const char*>(data.data()), std::streamsize(data.size()));
    return path.string();
}

} // namespace lumadeck::fixtures
