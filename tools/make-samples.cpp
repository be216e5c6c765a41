// Draws the sample pictures that are installed beside the program: small scenes (gradients,
// shapes, landscapes) in JPEG, GIF and BMP and one in each of PNG, WebP, HEIC, AVIF, TIFF and
// JPEG XL, landscape and portrait, of different sizes. Some are stored turned on their side
// with an orientation that turns them upright again, as cameras write them. Everything is
// computed here; nothing is downloaded or copied.
//
// Usage: lumadeck_make_samples <folder>
#include "FormatWriters.h"
#include "PictureWriters.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <exception>
#include <functional>
#include <gif_lib.h>
#include <string>
#include <sys/stat.h>
#include <vector>

namespace {

// Channels run from 0 to 255 but are not clamped here, so scenes can blend without rounding;
// ToByte limits them when a pixel is stored.
struct RGB {
    float r = 0, g = 0, b = 0;
};

// The clamp lets scenes pass any t. Meadow's sky, for example, uses y / (h * 0.6f), which passes 1
// below that height, and the colour then simply stays at b.
RGB Mix(RGB a, RGB b, float t) {
    t = std::clamp(t, 0.0f, 1.0f);
    return {a.r + (b.r - a.r) * t, a.g + (b.g - a.g) * t, a.b + (b.b - a.b) * t};
}

// Takes 0xRRGGBB: 0xFFB347 becomes {255, 179, 71}. Bits above the low 24 are ignored.
RGB Hex(uint32_t v) {
    return {float((v >> 16) & 0xFF), float((v >> 8) & 0xFF), float(v & 0xFF)};
}

// Rises from 0 at edge0 to 1 at edge1 with a flat slope at both ends, so no visible line forms
// where a blend starts or stops. The edges must differ, as their distance is the divisor.
float Smooth(float edge0, float edge1, float x) {
    float t = std::clamp((x - edge0) / (edge1 - edge0), 0.0f, 1.0f);
    return t * t * (3 - 2 * t);
}

// Coverage of a shape whose signed distance (negative inside) is d, over one pixel.
float Cover(float d) {
    // An outline through the pixel centre (d = 0) gives 0.5; half a pixel inside gives 1 and half
    // a pixel outside gives 0. That one-pixel ramp is the antialiasing of the scenes' shapes.
    return std::clamp(0.5f - d, 0.0f, 1.0f);
}

// A small deterministic generator, so every build draws the same pictures.
struct Lcg {
    // The whole state. Equal seeds give equal sequences, so adding, removing or reordering calls
    // to Next changes everything a scene places afterwards.
    uint32_t s;
    explicit Lcg(uint32_t seed) : s(seed) {}
    float Next() {
        // Unsigned arithmetic wraps modulo 2^32, which the generator relies on.
        s = s * 1664525u + 1013904223u;
        // The upper 24 bits fit a float exactly, so the result is at least 0 and stays below 1.
        // The dropped low bits are the least random ones of such a generator.
        return float(s >> 8) / float(1 << 24);
    }
};

// Adding 0.5 before the cast rounds to the nearest value: 99.6 becomes 100.1 and then 100. The
// clamp comes before the cast because converting an out-of-range float to uint8_t is undefined.
uint8_t ToByte(float v) {
    return uint8_t(std::clamp(v + 0.5f, 0.0f, 255.0f));
}

// Three bytes per pixel in the order R, G, B, rows top to bottom without padding, so pixel (x, y)
// starts at (y * w + x) * 3. The writers below index rgb by this rule.
struct Picture {
    int w, h;
    std::vector<uint8_t> rgb;
    Picture(int w_, int h_) : w(w_), h(h_), rgb(size_t(w_) * h_ * 3) {}
    // Calls f once for each pixel, row by row, with the pixel's centre. Coordinates thus run from
    // 0.5 to w - 0.5 and h - 0.5, which keeps the cell lookups in the scenes inside their grids.
    void Render(const std::function<RGB(float, float)>& f) {
        for (int y = 0; y < h; ++y)
            for (int x = 0; x < w; ++x) {
                RGB c = f(x + 0.5f, y + 0.5f);
                uint8_t* p = &rgb[(size_t(y) * w + x) * 3];
                p[0] = ToByte(c.r);
                p[1] = ToByte(c.g);
                p[2] = ToByte(c.b);
            }
    }
};

// The picture's rows as 0x00RRGGBB pixels, for the shared picture writers.
lumadeck::test_support::RowFn RowsOf(const Picture& pic) {
    // The function holds a reference to the picture, not a copy, so pic must live until the shared
    // writer has finished with it.
    return [&pic](int32_t y, uint32_t* row) {
        for (int x = 0; x < pic.w; ++x) {
            const uint8_t* p = &pic.rgb[(size_t(y) * pic.w + x) * 3];
            row[x] = uint32_t{p[0]} << 16 | uint32_t{p[1]} << 8 | p[2];
        }
    };
}

// Turns the shared writer's exceptions into the false that main counts. The exception's text is
// dropped here, and main names the file that failed.
bool WriteJpeg(const Picture& pic, const std::string& path) {
    try {
        lumadeck::test_support::WriteJpeg(path, pic.w, pic.h, RowsOf(pic), {.Quality = 88});
        return true;
    } catch (const std::exception&) {
        return false;
    }
}

// Same contract as WriteJpeg, so both fit the function pointer in main's job table.
bool WriteBmp(const Picture& pic, const std::string& path) {
    try {
        lumadeck::test_support::WriteBmp(path, pic.w, pic.h, RowsOf(pic));
        return true;
    } catch (const std::exception&) {
        return false;
    }
}

// GIF: a 6 x 7 x 6 colour cube with ordered dithering, which keeps gradients smooth.
bool WriteGif(const Picture& pic, const std::string& path) {
    // Holds each value from 0 to 15 once. Repeated over the picture it gives neighbouring pixels
    // different rounding thresholds, so that an area averages to a colour between two cube levels.
    static const int bayer[4][4] = {{0, 8, 2, 10}, {12, 4, 14, 6}, {3, 11, 1, 9}, {15, 7, 13, 5}};
    // Levels of red, green and blue. Green gets the extra one because the eye is most sensitive to
    // it; 6 * 7 * 6 = 252 still fits the 256 entries of a GIF palette.
    const int levels[3] = {6, 7, 6};
    // giflib accepts only powers of two as the map size, hence 256 and not 252.
    ColorMapObject* map = GifMakeMapObject(256, nullptr);
    if (!map) return false;
    // The cube leaves the entries 252 to 255 unused; this gives them a defined colour.
    for (int i = 0; i < 256; ++i)
        map->Colors[i] = GifColorType{0, 0, 0};
    for (int r = 0; r < 6; ++r)
        for (int g = 0; g < 7; ++g)
            for (int b = 0; b < 6; ++b) {
                // Must match the index computed for the pixels below. The last entry, r = 5, g =
                // 6, b = 5, is (5 * 7 + 6) * 6 + 5 = 251.
                int i = (r * 7 + g) * 6 + b;
                map->Colors[i] =
                    GifColorType{uint8_t(r * 255 / 5), uint8_t(g * 255 / 6), uint8_t(b * 255 / 5)};
            }
    int error = 0;
    // The false lets an existing file be overwritten, so the tool can run again into the same
    // folder.
    GifFileType* gif = EGifOpenFileName(path.c_str(), false, &error);
    if (!gif) {
        GifFreeMapObject(map);
        return false;
    }
    // The descriptors have to come in this order before any line. The map goes in as the global
    // palette, and the image brings none of its own.
    bool ok = EGifPutScreenDesc(gif, pic.w, pic.h, 8, 0, map) == GIF_OK &&
              EGifPutImageDesc(gif, 0, 0, pic.w, pic.h, false, nullptr) == GIF_OK;
    std::vector<GifPixelType> line(pic.w);
    for (int y = 0; ok && y < pic.h; ++y) {
        for (int x = 0; x < pic.w; ++x) {
            const uint8_t* p = &pic.rgb[(size_t(y) * pic.w + x) * 3];
            // Thresholds run from 0.5 / 16 to 15.5 / 16, so a fraction of exactly 0 is never
            // rounded up.
            float t = (bayer[y & 3][x & 3] + 0.5f) / 16.0f;
            int q[3];
            for (int c = 0; c < 3; ++c) {
                // A red of 100 gives 100 / 255 * 5 = 1.96: level 1 with a fraction of 0.96. That
                // is above 15 of the 16 thresholds, so 15 pixels in each 4 x 4 block take level 2
                // and one takes level 1.
                float v = p[c] / 255.0f * (levels[c] - 1);
                // The min keeps q inside the cube even if v is already at the top level.
                q[c] = std::min(levels[c] - 1, int(v) + ((v - int(v)) > t ? 1 : 0));
            }
            line[x] = GifPixelType((q[0] * 7 + q[1]) * 6 + q[2]);
        }
        ok = EGifPutLine(gif, line.data(), pic.w) == GIF_OK;
    }
    // Closing comes after a failed line too, because it releases the handle. It also writes the
    // end of the file, so its result counts toward success.
    if (EGifCloseFile(gif, &error) != GIF_OK) ok = false;
    // giflib made its own copy for the screen descriptor, so this map still belongs to this
    // function.
    GifFreeMapObject(map);
    // giflib creates its files readable by the owner only; the samples are for everyone.
    return ok && chmod(path.c_str(), 0644) == 0;
}

// ---- The formats written through their libraries --------------------------------------

namespace w = lumadeck::writers;

// The picture as 0xAARRGGBB pixels, turned a quarter to the left when sideways: stored so
// that orientation 6 (turn right to view) shows it upright.
std::vector<uint32_t> Argb(const Picture& pic, bool sideways, int& width, int& height) {
    // Reports the stored size through the references: a 600 x 800 picture turned sideways is
    // stored 800 wide and 600 high.
    width = sideways ? pic.h : pic.w;
    height = sideways ? pic.w : pic.h;
    std::vector<uint32_t> out(size_t(pic.w) * pic.h);
    for (int y = 0; y < pic.h; ++y)
        for (int x = 0; x < pic.w; ++x) {
            const uint8_t* p = &pic.rgb[(size_t(y) * pic.w + x) * 3];
            // The samples are opaque, so alpha is fixed at 255.
            const uint32_t v = 0xFF000000u | uint32_t(p[0]) << 16 | uint32_t(p[1]) << 8 | p[2];
            // Upright (x, y) is stored at (y, w-1-x) of a picture pic.h wide.
            if (sideways)
                out[size_t(pic.w - 1 - x) * pic.h + y] = v;
            else
                out[size_t(y) * pic.w + x] = v;
        }
    // In the sideways layout of a 600 x 800 picture the upright top left pixel lies at (0, 599),
    // the bottom left corner; turning right brings it back to the top left.
    return out;
}

// Shared path of the library formats: lay out the pixels, encode them with write, then store the
// bytes. With sideways set, write must also record orientation 6, or viewers show the picture
// lying on its side.
template <class Write>
bool WriteWith(const Picture& pic, const std::string& path, bool sideways, Write write) {
    int width = 0, height = 0;
    // Kept in a named vector so that the pixels stay alive until write has returned.
    const std::vector<uint32_t> argb = Argb(pic, sideways, width, height);
    try {
        // The encoding is an argument and therefore finishes before WriteFile starts; a picture
        // that fails to encode leaves no partial file.
        lumadeck::test_support::WriteFile(path, write(w::Pixels{width, height, argb}));
        return true;
    } catch (const std::exception& e) {
        // Gives the library's reason; main adds its own line for the same file.
        std::fprintf(stderr, "%s: %s\n", path.c_str(), e.what());
        return false;
    }
}

bool WritePng(const Picture& pic, const std::string& path) {
    return WriteWith(pic, path, false, [](const w::Pixels& p) { return w::WritePng(p); });
}
bool WriteWebp(const Picture& pic, const std::string& path) {
    return WriteWith(pic, path, false,
                     [](const w::Pixels& p) { return w::WriteWebp(p, {.Quality = 88}); });
}
// The true and Orientation = 6 belong together: one turns the pixels left, the other tells viewers
// to turn them right.
bool WriteHeic(const Picture& pic, const std::string& path) {
    return WriteWith(pic, path, true, [](const w::Pixels& p) {
        return w::WriteHeif(p, {.Quality = 80, .Orientation = 6});
    });
}
bool WriteAvif(const Picture& pic, const std::string& path) {
    return WriteWith(pic, path, false, [](const w::Pixels& p) {
        return w::WriteHeif(p, {.Av1 = true, .Quality = 80});
    });
}
// Stored sideways like the HEIC sample. With 16 rows per strip, the 640 x 480 triangles, stored
// 480 x 640, take 40 strips.
bool WriteTiff(const Picture& pic, const std::string& path) {
    return WriteWith(pic, path, true, [](const w::Pixels& p) {
        return w::WriteTiff(p, {.Compression = w::TiffOptions::Packing::Deflate,
                                .RowsPerStrip = 16,
                                .Orientation = 6});
    });
}
bool WriteJxl(const Picture& pic, const std::string& path) {
    return WriteWith(pic, path, false, [](const w::Pixels& p) { return w::WriteJxl(p); });
}

// ---- The scenes -----------------------------------------------------------------------

Picture Sunset(int w, int h) {
    Picture p(w, h);
    // For 1024 x 683 the horizon is at 423.5, the sun's centre at 368.8 and its radius 82. The
    // disc would reach down to 450.8, but the water branch never draws it, so the sun appears half
    // set.
    const float horizon = h * 0.62f;
    const float sx = w * 0.5f, sy = horizon - h * 0.08f, sr = h * 0.12f;
    p.Render([&](float x, float y) {
        if (y < horizon) {
            // Two blends meet at the middle colour when t is 0.5, and each is stretched to its own
            // 0 to 1, so no seam shows.
            float t = y / horizon;
            RGB sky = t < 0.5f ? Mix(Hex(0x2B1B5A), Hex(0xC8507A), t * 2)
                               : Mix(Hex(0xC8507A), Hex(0xFFB347), (t - 0.5f) * 2);
            // The glow is 0.6 at the sun's centre and falls by a factor of e for every 2.5 radii.
            // The disc is drawn over it.
            float d = std::hypot(x - sx, y - sy);
            RGB glow = Mix(sky, Hex(0xFFE08A), 0.6f * std::exp(-d / (sr * 2.5f)));
            return Mix(glow, Hex(0xFFF4C2), Cover(d - sr));
        }
        // Runs from 0 at the horizon to 1 at the bottom edge, and both darkens the sea and widens
        // the sun's path.
        float t = (y - horizon) / (h - horizon);
        RGB sea = Mix(Hex(0x5A3A6E), Hex(0x1A1036), t);
        // The sun's path on the water: broken stripes that narrow toward the horizon.
        float width = sr * (0.4f + 1.6f * t);
        // Lies between 0 and 1; pixels at 0.55 or less stay plain sea, which breaks the path into
        // stripes. The inner sine bends them so that they are not straight lines.
        float stripe = 0.5f + 0.5f * std::sin(y * 0.9f + std::sin(x * 0.05f) * 2);
        if (std::fabs(x - sx) < width && stripe > 0.55f)
            sea = Mix(sea, Hex(0xFFC870), 0.75f * (1 - std::fabs(x - sx) / width));
        return sea;
    });
    return p;
}

Picture Mountains(int w, int h) {
    Picture p(w, h);
    p.Render([&](float x, float y) {
        RGB c = Mix(Hex(0x8EC5FC), Hex(0xE0F0FF), y / h);
        // Ordered from the farthest range to the nearest, paler with distance.
        const RGB layers[4] = {Hex(0x9AAFC8), Hex(0x6F86A6), Hex(0x46607F), Hex(0x263A52)};
        // Each range is painted with its mist before the next one, so nearer ranges cover the mist
        // of those behind. The mist starts at base - 0.02h, is strongest at base + 0.05h and is
        // gone at base + 0.12h.
        for (int i = 0; i < 4; ++i) {
            // The feet of the ranges step down from 0.45h to 0.84h, while the height factor in
            // ridge shrinks from 0.18h to 0.09h.
            float base = h * (0.45f + 0.13f * i);
            float fx = x / w;
            // Three sines of rising frequency and falling strength form large peaks, smaller ones
            // and fine roughness. Adding i to the frequencies and phases keeps the ranges from
            // running parallel.
            float ridge = base - h * (0.18f - 0.03f * i) *
                                     (0.55f + 0.25f * std::sin(fx * (5 + 2 * i) + i * 1.7f) +
                                      0.12f * std::sin(fx * (17 + 5 * i) + i) +
                                      0.05f * std::sin(fx * (53 + 9 * i)));
            // y grows downward, so ridge - y is negative, and the pixel covered, below the ridge.
            float a = Cover(ridge - y);
            c = Mix(c, layers[i], a);
            // Mist at the foot of each range.
            c = Mix(c, Hex(0xF2F6FA),
                    0.18f * Smooth(base - h * 0.02f, base + h * 0.05f, y) *
                        (1 - Smooth(base + h * 0.05f, base + h * 0.12f, y)));
        }
        return c;
    });
    return p;
}

Picture Waves(int w, int h) {
    Picture p(w, h);
    p.Render([&](float x, float y) {
        float fy = y / h;
        RGB c = Mix(Hex(0x00B4DB), Hex(0x003A70), fy);
        for (int i = 0; i < 7; ++i) {
            // The seven lines sit at 0.15h to 0.87h. Their sines use pixels and not fractions of
            // the width, so a wider picture shows more waves and not longer ones.
            float line = h * (0.15f + 0.12f * i) + std::sin(x * 0.02f + i * 0.9f) * h * 0.03f +
                         std::sin(x * 0.057f + i * 2.1f) * h * 0.012f;
            // Half the line thickness is subtracted: 2 pixels for the first line and 4.4 for the
            // last, so lower lines look nearer. The distance is measured straight up and down, so
            // steep parts come out slightly thinner.
            float d = std::fabs(y - line) - 2.0f - i * 0.4f;
            c = Mix(c, Hex(0xE8FBFF), 0.8f * Cover(d));
        }
        return c;
    });
    return p;
}

Picture Rings(int w, int h) {
    Picture p(w, h);
    const RGB colours[6] = {Hex(0xF94144), Hex(0xF3722C), Hex(0xF9C74F),
                            Hex(0x90BE6D), Hex(0x43AA8B), Hex(0x577590)};
    p.Render([&](float x, float y) {
        RGB c = Mix(Hex(0xFDF6E3), Hex(0xEDE0C8), y / h);
        // The outermost of the six discs has a radius of 6 * 0.075 = 0.45 of the shorter side, so
        // it fits: 225 of 500 pixels.
        float cx = w * 0.5f, cy = h * 0.5f, unit = std::min(w, h) * 0.075f;
        float d = std::hypot(x - cx, y - cy);
        // Draws full discs from the largest to the smallest. Each covers the middle of the one
        // before and leaves a ring; the other order would hide all but the largest.
        for (int i = 5; i >= 0; --i)
            c = Mix(c, colours[i], Cover(d - unit * (i + 1)));
        return c;
    });
    return p;
}

Picture NightSky(int w, int h) {
    Picture p(w, h);
    struct Star {
        float x, y, r, b;
    };
    std::vector<Star> stars;
    Lcg rng(42);
    // One star per 900 pixels, 600 for a 600 x 900 picture. The braced list is evaluated from left
    // to right, so the order of the Next calls, and with it the picture, is the same under each
    // compiler.
    for (int i = 0; i < w * h / 900; ++i)
        stars.push_back({rng.Next() * w, rng.Next() * h * 0.8f, 0.6f + rng.Next() * 1.1f,
                         0.5f + rng.Next() * 0.5f});
    // A coarse grid of star lists keeps the per-pixel work small.
    const int cell = 16;
    // Rounded up so that a partial last column or row has a cell too: 600 / 16 gives 38.
    int gw = (w + cell - 1) / cell, gh = (h + cell - 1) / cell;
    std::vector<std::vector<int>> grid(size_t(gw) * gh);
    for (size_t i = 0; i < stars.size(); ++i) {
        int gx = int(stars[i].x) / cell, gy = int(stars[i].y) / cell;
        // A star is at most 1.7 pixels in radius, plus half a pixel of soft edge, so it can reach
        // no farther than the neighbouring 16-pixel cells. Larger stars than a cell would need a
        // wider search.
        for (int dy = -1; dy <= 1; ++dy)
            for (int dx = -1; dx <= 1; ++dx) {
                int ax = gx + dx, ay = gy + dy;
                if (ax >= 0 && ay >= 0 && ax < gw && ay < gh)
                    grid[size_t(ay) * gw + ax].push_back(int(i));
            }
    }
    const float mx = w * 0.72f, my = h * 0.22f, mr = std::min(w, h) * 0.08f;
    p.Render([&](float x, float y) {
        RGB c = Mix(Hex(0x050A1F), Hex(0x1C2E5C), y / h);
        // Looks only at the stars listed for this pixel's own cell; the neighbours were covered
        // when the grid was filled.
        for (int i : grid[size_t(int(y) / cell) * gw + int(x) / cell]) {
            float d = std::hypot(x - stars[i].x, y - stars[i].y);
            c = Mix(c, Hex(0xFFFFF0), stars[i].b * Cover(d - stars[i].r));
        }
        // The glow uses the distance from the moon's rim, held at 0 inside, so it is even behind
        // the disc. The max of one signed distance and the negated other cuts the shifted disc out
        // of the moon and leaves the crescent.
        float dm = std::hypot(x - mx, y - my);
        c = Mix(c, Hex(0x34487A), 0.5f * std::exp(-std::max(0.0f, dm - mr) / (mr * 0.8f)));
        // A crescent: the moon's disc less a shifted disc.
        float crescent =
            std::max(dm - mr, -(std::hypot(x - mx - mr * 0.45f, y - my + mr * 0.15f) - mr * 0.85f));
        c = Mix(c, Hex(0xF7F1D0), Cover(crescent));
        // Hills in silhouette.
        float hill =
            h * 0.86f - std::sin(x / w * 6.0f) * h * 0.04f - std::sin(x / w * 15.0f) * h * 0.015f;
        // The hills come last so that they hide whatever lies behind them.
        return Mix(c, Hex(0x02040C), Cover(hill - y));
    });
    return p;
}

Picture Meadow(int w, int h) {
    Picture p(w, h);
    struct Flower {
        float x, y, r;
        RGB c;
    };
    std::vector<Flower> flowers;
    Lcg rng(7);
    const RGB petals[4] = {Hex(0xFFFFFF), Hex(0xFFD23F), Hex(0xEE4266), Hex(0xB388EB)};
    for (int i = 0; i < 160; ++i) {
        // The picture's lower 38%, where the front hill is. It is drawn first because the flower's
        // size depends on it.
        float fy = 0.62f + rng.Next() * 0.38f;
        // Flowers grow toward the viewer: in a 960-pixel-wide picture the radius is about 2 at the
        // top of the strip and 6 at the bottom edge. The % 4 keeps the petal index inside the
        // array.
        flowers.push_back({rng.Next() * w, fy * h,
                           (1.5f + 3.5f * (fy - 0.6f) / 0.4f) * (w / 800.0f),
                           petals[int(rng.Next() * 4) % 4]});
    }
    const float sunX = w * 0.18f, sunY = h * 0.18f, sunR = std::min(w, h) * 0.07f;
    p.Render([&](float x, float y) {
        // The sky reaches its palest colour at 0.6h and keeps it below, as Mix clamps.
        RGB c = Mix(Hex(0x74C0FC), Hex(0xD0EBFF), y / (h * 0.6f));
        float ds = std::hypot(x - sunX, y - sunY);
        c = Mix(c, Hex(0xFFF3BF), 0.5f * std::exp(-ds / (sunR * 2)));
        c = Mix(c, Hex(0xFFE066), Cover(ds - sunR));
        float back = h * 0.58f - std::sin(x / w * 4 + 1) * h * 0.05f;
        c = Mix(c, Hex(0x69DB7C), Cover(back - y));
        // The front hill follows the back one so that it overlaps it. Its own gradient runs
        // downward from its edge, and above the edge Cover leaves the background as it is.
        float front = h * 0.7f - std::sin(x / w * 3 + 2.5f) * h * 0.06f;
        c = Mix(c, Mix(Hex(0x40C057), Hex(0x2B8A3E), (y - front) / (h * 0.3f)), Cover(front - y));
        for (const Flower& f : flowers) {
            // Cheap test before the square root, made for each of the 160 flowers at each pixel.
            // The box is twice the radius, so it also holds the soft half pixel at the edge.
            if (std::fabs(x - f.x) > f.r * 2 || std::fabs(y - f.y) > f.r * 2) continue;
            float d = std::hypot(x - f.x, y - f.y);
            c = Mix(c, f.c, Cover(d - f.r));
            // The flower's centre, painted over the petals at about a third of their radius.
            c = Mix(c, Hex(0xF59F00), Cover(d - f.r * 0.35f));
        }
        return c;
    });
    return p;
}

Picture Bokeh(int w, int h) {
    Picture p(w, h);
    struct Disc {
        float x, y, r, a;
        RGB c;
    };
    std::vector<Disc> discs;
    Lcg rng(99);
    const RGB tones[5] = {Hex(0xFFB4A2), Hex(0xE5989B), Hex(0xB5838D), Hex(0xFFCDB2),
                          Hex(0xF9DCC4)};
    // Radii run from 3% to 12% of the shorter side and strengths from 0.25 to 0.6. The tones go
    // round by index, so each of the five is used eight times.
    for (int i = 0; i < 40; ++i)
        discs.push_back({rng.Next() * w, rng.Next() * h,
                         (0.03f + rng.Next() * 0.09f) * std::min(w, h), 0.25f + rng.Next() * 0.35f,
                         tones[i % 5]});
    p.Render([&](float x, float y) {
        // The average of both fractions makes the background change along the diagonal.
        RGB c = Mix(Hex(0x2D0A31), Hex(0x6D2E46), (x / w + y / h) * 0.5f);
        for (const Disc& d : discs) {
            float dist = std::hypot(x - d.x, y - d.y);
            // Dividing by 1.5 below widens the soft edge to end 0.75 pixels outside the disc, so
            // skipping at 2 cuts nothing visible.
            if (dist > d.r + 2) continue;
            // The last factor grows from 0.75 at the centre to 1 at the rim, which gives the discs
            // the brighter edge of out-of-focus lights.
            c = Mix(c, d.c, d.a * Cover((dist - d.r) / 1.5f) * (0.75f + 0.25f * dist / d.r));
        }
        return c;
    });
    return p;
}

Picture Rainbow(int w, int h) {
    Picture p(w, h);
    const RGB bands[7] = {Hex(0xE63946), Hex(0xF4A261), Hex(0xE9C46A), Hex(0x2A9D8F),
                          Hex(0x219EBC), Hex(0x3D5A80), Hex(0x7B2CBF)};
    p.Render([&](float x, float y) {
        RGB c = Mix(Hex(0x9BB7D4), Hex(0xE3EEF7), y / h);
        // The radius is limited by both sides so that the arc stays in the picture: for 800 x 450
        // it is min(384, 360) = 360.
        float cx = w * 0.5f, cy = h * 0.95f, outer = std::min(w * 0.48f, h * 0.8f);
        float d = std::hypot(x - cx, y - cy), band = outer * 0.045f;
        for (int i = 0; i < 7; ++i) {
            // Outer edge of band i. The band is centred half a band further in, so neighbours
            // touch without a gap.
            float r = outer - band * i;
            c = Mix(c, bands[i], 0.8f * Cover(std::fabs(d - r + band / 2) - band / 2));
        }
        // The ground reaches up to between 0.86h and 0.9h, above the circle's centre at 0.95h, so
        // only an arch stays visible.
        float ground = h * 0.88f + std::sin(x / w * 5) * h * 0.02f;
        return Mix(c, Hex(0x52796F), Cover(ground - y));
    });
    return p;
}

Picture Triangles(int w, int h) {
    Picture p(w, h);
    const RGB palette[6] = {Hex(0x264653), Hex(0x2A9D8F), Hex(0xE9C46A),
                            Hex(0xF4A261), Hex(0xE76F51), Hex(0x8AB17D)};
    // Square cells, six along the shorter side: 80 pixels for 720 x 480.
    const float size = std::min(w, h) / 6.0f;
    p.Render([&](float x, float y) {
        int row = int(y / size), col = int(x / size);
        float fx = x / size - col, fy = y / size - row;
        // Odd cells are split along one diagonal and even cells along the other, so that
        // neighbouring triangles form a zigzag.
        bool upper = (row + col) % 2 ? fx + fy < 1 : fx < fy;
        // A number for each triangle made from its cell and half, so all pixels of a triangle
        // agree on the colour without a stored list.
        uint32_t k = uint32_t(row * 131 + col * 71 + (upper ? 17 : 0));
        // The multiplication wraps on purpose and mixes best into the high bits, which the shift
        // keeps.
        k = (k * 2654435761u) >> 16;
        // k picks one of six colours and, from other bits, a lightening of 0, 8 or 16%.
        return Mix(palette[k % 6], Hex(0xFFFFFF), 0.08f * float((k >> 4) % 3));
    });
    return p;
}

Picture Balloons(int w, int h) {
    Picture p(w, h);
    struct Balloon {
        float x, y, r;
        RGB c;
    };
    // Positions are fractions of the width and height, radii fractions of the shorter side. Later
    // entries are painted over earlier ones.
    const Balloon balloons[5] = {{0.30f, 0.30f, 0.10f, Hex(0xE63946)},
                                 {0.62f, 0.22f, 0.08f, Hex(0xFFB703)},
                                 {0.48f, 0.55f, 0.12f, Hex(0x219EBC)},
                                 {0.75f, 0.60f, 0.07f, Hex(0x8338EC)},
                                 {0.20f, 0.70f, 0.06f, Hex(0x06D6A0)}};
    p.Render([&](float x, float y) {
        RGB c = Mix(Hex(0x90E0EF), Hex(0xCAF0F8), y / h);
        for (const Balloon& b : balloons) {
            float bx = b.x * w, by = b.y * h, r = b.r * std::min(w, h);
            // A slightly tall ellipse with a string below it.
            float d = std::hypot((x - bx) / r, (y - by) / (r * 1.18f)) * r - r;
            // The string swings 3 pixels to either side of the balloon's centre.
            float stringX = bx + std::sin((y - by) * 0.08f) * 3;
            // It starts at 1.15r, just inside the ellipse that ends at 1.18r, and the body is
            // painted afterwards, so no gap shows at the knot.
            if (y > by + r * 1.15f && y < by + r * 3.2f)
                c = Mix(c, Hex(0x555555), Cover(std::fabs(x - stringX) - 0.6f));
            // A highlight up and to the left of the centre, fading with distance, makes the body
            // look round.
            RGB shade = Mix(
                b.c, Hex(0xFFFFFF),
                0.45f * std::exp(-std::hypot(x - bx + r * 0.35f, y - by + r * 0.4f) / (r * 0.35f)));
            c = Mix(c, shade, Cover(d));
        }
        return c;
    });
    return p;
}

Picture Tiles(int w, int h) {
    Picture p(w, h);
    p.Render([&](float x, float y) {
        const float cell = std::min(w, h) / 8.0f;
        int cx = int(x / cell), cy = int(y / cell);
        // Offset from the middle of the cell, so one dot formula serves each tile.
        float fx = x - (cx + 0.5f) * cell, fy = y - (cy + 0.5f) * cell;
        RGB base = (cx + cy) % 2 ? Hex(0xF1FAEE) : Hex(0xA8DADC);
        float d = std::hypot(fx, fy) - cell * 0.32f;
        // The tint follows the column: with 8 columns it goes from 0 to 7 / 8 of the way to red.
        RGB dot = Mix(Hex(0x457B9D), Hex(0xE63946), float(cx) / (w / cell));
        return Mix(base, dot, Cover(d));
    });
    return p;
}

Picture Aurora(int w, int h) {
    Picture p(w, h);
    p.Render([&](float x, float y) {
        RGB c = Mix(Hex(0x020B1A), Hex(0x0B2545), y / h);
        float fx = x / w, fy = y / h;
        for (int i = 0; i < 3; ++i) {
            // Each band's height wavers across the picture, with its own frequency and phase.
            float centre = 0.25f + 0.15f * i + 0.08f * std::sin(fx * (4 + i) + i * 2.0f);
            // A bell curve around the band's centre, so the light fades both upward and downward;
            // the lower bands are wider.
            float band = std::exp(-std::pow((fy - centre) / (0.05f + 0.02f * i), 2.0f));
            // Vertical rays between 0.2 and 1. The inner sine varies their spacing.
            float rays = 0.6f + 0.4f * std::sin(fx * 90 + std::sin(fx * 7 + i) * 4);
            RGB tone = i == 1 ? Hex(0xB388EB) : Hex(0x52FFB8);
            c = Mix(c, tone, 0.7f * band * rays);
        }
        // The absolute value turns the sine into a row of humps with sharp dips between them.
        float ice = h * 0.88f - std::fabs(std::sin(x / w * 9)) * h * 0.05f;
        return Mix(c, Hex(0xDDE7F0), Cover(ice - y));
    });
    return p;
}

} // namespace

// Returns 0 when each sample was written, 1 when some failed and 2 for wrong usage.
int main(int argc, char** argv) {
    if (argc != 2) {
        std::fprintf(stderr, "usage: %s <folder>\n", argv[0]);
        return 2;
    }
    const std::string dir = std::string(argv[1]) + "/";
    // draw is a function so that a picture is computed only when its turn comes, and one picture
    // is held in memory at a time. write is a plain function pointer, so each writer needs exactly
    // this signature.
    struct Job {
        const char* name;
        std::function<Picture()> draw;
        bool (*write)(const Picture&, const std::string&);
    };
    const Job jobs[] = {
        {"sunset.jpg", [] { return Sunset(1024, 683); }, WriteJpeg},
        {"mountains.jpg", [] { return Mountains(1200, 600); }, WriteJpeg},
        {"waves.jpg", [] { return Waves(800, 600); }, WriteJpeg},
        {"night-sky.jpg", [] { return NightSky(600, 900); }, WriteJpeg},
        {"meadow.jpg", [] { return Meadow(960, 640); }, WriteJpeg},
        {"aurora.jpg", [] { return Aurora(540, 810); }, WriteJpeg},
        {"rings.gif", [] { return Rings(500, 500); }, WriteGif},
        {"triangles.gif", [] { return Triangles(720, 480); }, WriteGif},
        {"balloons.gif", [] { return Balloons(420, 640); }, WriteGif},
        {"bokeh.bmp", [] { return Bokeh(640, 480); }, WriteBmp},
        {"rainbow.bmp", [] { return Rainbow(800, 450); }, WriteBmp},
        {"tiles.bmp", [] { return Tiles(360, 540); }, WriteBmp},
        {"rings.png", [] { return Rings(480, 360); }, WritePng},
        {"waves.webp", [] { return Waves(900, 600); }, WriteWebp},
        {"mountains-portrait.heic", [] { return Mountains(600, 800); }, WriteHeic},
        {"sunset-square.avif", [] { return Sunset(640, 640); }, WriteAvif},
        {"triangles.tiff", [] { return Triangles(640, 480); }, WriteTiff},
        {"aurora-wide.jxl", [] { return Aurora(960, 540); }, WriteJxl},
    };
    int failures = 0;
    for (const Job& job : jobs) {
        // The drawn picture is a temporary that lives until write returns. A failure is counted
        // and the loop goes on, so one run reports all the files that fail.
        if (!job.write(job.draw(), dir + job.name)) {
            std::fprintf(stderr, "could not write %s%s\n", dir.c_str(), job.name);
            ++failures;
        }
    }
    return failures ? 1 : 0;
}
