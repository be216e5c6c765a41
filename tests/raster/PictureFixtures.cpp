#include "PictureFixtures.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <fstream>
#include <gif_lib.h>
#include <libheif/heif.h>
#include <random>
#include <stdexcept>
#include <unistd.h>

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

Bytes EncodeJpeg(const PixelImage& image, const JpegOptions& options) {
    return test_support::EncodeJpeg(
        image.Width, image.Height,
        [&image](int32_t y, uint32_t* row) {
            std::copy(image.Row(y), image.Row(y) + image.Width, row);
        },
        options);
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

namespace {

int WriteToVector(GifFileType* gif, const GifByteType* data, int length) {
    auto* out = static_cast<Bytes*>(gif->UserData);
    out->insert(out->end(), data, data + length);
    return length;
}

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
    EGifSetGifVersion(gif, true);
    ColorMapObject* global = MakeMap(palette);
    int bits = global ? global->BitsPerPixel : 8;
    if (EGifPutScreenDesc(gif, screenWidth, screenHeight, bits, 0, global) == GIF_ERROR)
        throw std::runtime_error("EGifPutScreenDesc");
    GifFreeMapObject(global);
    for (const GifFrame& f : frames) {
        if (f.Transparent >= 0) {
            const GifByteType gce[4] = {0x01, 10, 0, GifByteType(f.Transparent)};
            EGifPutExtension(gif, GRAPHICS_EXT_FUNC_CODE, 4, gce);
        }
        ColorMapObject* local = MakeMap(f.LocalPalette);
        if (EGifPutImageDesc(gif, f.Left, f.Top, f.Width, f.Height, f.Interlace, local) ==
            GIF_ERROR)
            throw std::runtime_error("EGifPutImageDesc");
        GifFreeMapObject(local);
        std::vector<int> order;
        if (f.Interlace) {
            const int start[4] = {0, 4, 2, 1}, step[4] = {8, 8, 4, 2};
            for (int p = 0; p < 4; ++p)
                for (int y = start[p]; y < f.Height; y += step[p])
                    order.push_back(y);
        } else {
            for (int y = 0; y < f.Height; ++y)
                order.push_back(y);
        }
        std::vector<GifPixelType> line(static_cast<size_t>(f.Width));
        for (int y : order) {
            for (int x = 0; x < f.Width; ++x)
                line[x] = f.Indices[size_t(y) * f.Width + x];
            if (EGifPutLine(gif, line.data(), f.Width) == GIF_ERROR)
                throw std::runtime_error("EGifPutLine");
        }
    }
    EGifCloseFile(gif, &error);
    return out;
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
                ux = o.row0 == Left ? y : upright.Width - 1 - y;
                uy = o.column0 == Top ? x : upright.Height - 1 - x;
            }
            stored.Row(y)[x] = upright.Row(uy)[ux];
        }
    return stored;
}

PixelImage LibheifRgb(const Bytes& file) {
    heif_context* context = heif_context_alloc();
    heif_image_handle* handle = nullptr;
    heif_image* image = nullptr;
    PixelImage out;
    if (heif_context_read_from_memory_without_copy(context, file.data(), file.size(), nullptr)
                .code == heif_error_Ok &&
        heif_context_get_primary_image_handle(context, &handle).code == heif_error_Ok) {
        const bool alpha = heif_image_handle_has_alpha_channel(handle) != 0;
        if (heif_decode_image(handle, &image, heif_colorspace_RGB,
                              alpha ? heif_chroma_interleaved_RGBA : heif_chroma_interleaved_RGB,
                              nullptr)
                .code == heif_error_Ok) {
            int stride = 0;
            const uint8_t* plane =
                heif_image_get_plane_readonly(image, heif_channel_interleaved, &stride);
            out.Width = heif_image_get_primary_width(image);
            out.Height = heif_image_get_primary_height(image);
            for (int y = 0; y < out.Height; ++y)
                for (int x = 0; x < out.Width; ++x) {
                    const uint8_t* p = plane + y * stride + x * (alpha ? 4 : 3);
                    out.Pixels.push_back(uint32_t{alpha ? p[3] : uint8_t{255}} << 24 |
                                         uint32_t{p[0]} << 16 | uint32_t{p[1]} << 8 | p[2]);
                }
        }
    }
    heif_image_release(image);
    heif_image_handle_release(handle);
    heif_context_free(context);
    return out;
}

} // namespace lumadeck::fixtures
