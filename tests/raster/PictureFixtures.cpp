/*
 * Builds test pictures in memory and finds the places in encoded files that tests patch or break.
 * Pixels are opaque 0xAARRGGBB values in row order. The JPEG searches look at raw bytes and throw
 * when nothing matches, so a caller gets no made-up offset. The orientation mapping runs from each
 * stored pixel back to its upright source, which leaves no stored pixel unset.
 */
#include "PictureFixtures.h"

#include <algorithm>
#include <cmath>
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
            // An odd size gives the spare column or row to the right or bottom half: a width of 5
            // splits into 2 and 3.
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
            // One draw per pixel, shared by the three channels, keeps the grain grey. A further
            // draw here would shift all later noise and change the picture a seed gives.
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

Bytes EncodeJpeg(const PixelImage& image, const JpegOptions& options) {
    return test_support::EncodeJpeg(
        image.Width, image.Height,
        [&image](int32_t y, uint32_t* row) {
            std::copy(image.Row(y), image.Row(y) + image.Width, row);
        },
        options);
}

size_t JpegFrameHeaderOffset(const Bytes& jpeg) {
    // The search starts past the two-byte start marker, and its bound keeps the size bytes at i +
    // 5 to i + 8 inside the file.
    for (size_t i = 2; i + 9 < jpeg.size(); ++i)
        if (jpeg[i] == 0xFF && (jpeg[i + 1] == 0xC0 || jpeg[i + 1] == 0xC1 || jpeg[i + 1] == 0xC2))
            return i + 5; // FF Cx, length (2), precision (1), then height and width
    throw std::runtime_error("no frame header");
}

size_t JpegScanDataOffset(const Bytes& jpeg) {
    // The length field counts its own two bytes but not the marker: with FF DA at 600 and a length
    // of 12, the data starts at 600 + 2 + 12 = 614.
    for (size_t i = 2; i + 3 < jpeg.size(); ++i)
        if (jpeg[i] == 0xFF && jpeg[i + 1] == 0xDA)
            return i + 2 + ((size_t{jpeg[i + 2]} << 8) | jpeg[i + 3]);
    throw std::runtime_error("no scan");
}

std::vector<int> GifRowOrder(int height, bool interlace) {
    std::vector<int> order;
    if (interlace) {
        // For 10 rows the passes give 0 8, then 4, then 2 6, then 1 3 5 7 9.
        const int start[4] = {0, 4, 2, 1}, step[4] = {8, 8, 4, 2};
        for (int pass = 0; pass < 4; ++pass)
            for (int y = start[pass]; y < height; y += step[pass])
                order.push_back(y);
    } else {
        for (int y = 0; y < height; ++y)
            order.push_back(y);
    }
    return order;
}

// The stored picture that shows `upright` when displayed with the given orientation.
PixelImage StoredFor(const PixelImage& upright, const OrientationCase& o) {
    const bool sideways = o.row0 == Left || o.row0 == Right;
    PixelImage stored;
    stored.Width = sideways ? upright.Height : upright.Width;
    stored.Height = sideways ? upright.Width : upright.Height;
    stored.Pixels.resize(upright.Pixels.size());
    for (int32_t y = 0; y < stored.Height; ++y)
        for (int32_t x = 0; x < stored.Width; ++x) {
            int32_t ux, uy;
            if (!sideways) {
                uy = o.row0 == Top ? y : upright.Height - 1 - y;
                ux = o.column0 == Left ? x : upright.Width - 1 - x;
            } else {
                // Stored rows run along upright columns here. With tag 6 (Right, Top) and an
                // upright picture of 48 x 32, stored (0, 0) comes from upright (47, 0).
                ux = o.row0 == Left ? y : upright.Width - 1 - y;
                uy = o.column0 == Top ? x : upright.Height - 1 - x;
            }
            stored.Row(y)[x] = upright.Row(uy)[ux];
        }
    return stored;
}

} // namespace lumadeck::fixtures
