#include "raster/codecs/HeifCodec.h"

#include "raster/codecs/BoxScaler.h"
#include "raster/codecs/HeifGrid.h"
#include "raster/codecs/HevcParameterSets.h"
#include "raster/codecs/InterleavedRows.h"
#include "raster/codecs/Orientation.h"
#include "raster/codecs/ScaledRows.h"
#include "raster/codecs/SilencedStderr.h"
#include "raster/codecs/YCbCrRows.h"
#include "util/Errors.h"

#include <algorithm>
#include <cstring>
#include <exception>
#include <libde265/de265.h>
#include <libheif/heif.h>
#include <limits>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace lumadeck {
namespace {

void Check(const heif_error& e) {
    if (e.code == heif_error_Ok) return;
    throw Error(std::string("HEIF-Fehler: ") + (e.message ? e.message : "unbekannter Fehler"));
}

struct ContextDeleter {
    void operator()(heif_context* c) const { heif_context_free(c); }
};
struct HandleDeleter {
    void operator()(heif_image_handle* h) const { heif_image_handle_release(h); }
};
struct ImageDeleter {
    void operator()(heif_image* i) const { heif_image_release(i); }
};
struct OptionsDeleter {
    void operator()(heif_decoding_options* o) const { heif_decoding_options_free(o); }
};

struct Primary {
    std::unique_ptr<heif_context, ContextDeleter> context;
    std::unique_ptr<heif_image_handle, HandleDeleter> handle;
    int32_t width = 0, height = 0; // upright: the transforms are taken into account
    bool alpha = false;
    // 8-bit, not premultiplied: libheif can hand it out as planes of red, green and blue.
    bool planar = false;
    // The layout of a grid picture that is decoded a row of tiles at a time.
    std::optional<HeifGrid> grid;
    // The largest picture a grid or overlay item of the file declares (libheif allocates that
    // much when it decodes it, whatever the picture's size says).
    int64_t declaredCanvas = 0;
    // The coded size before cropping (ispe, as libheif reports it), and how a picture coded in
    // one piece is coded (nothing for grids, overlays and files whose configuration cannot be
    // read).
    int32_t codedWidth = 0, codedHeight = 0;
    bool deep = false; // more than 8 bits
    size_t fileBytes = 0;
    std::optional<HeifCoding> coding;
    // An 8-bit HEVC picture without alpha or cropping: decoded by libde265 directly, its rows
    // converted as libheif converts them, so that only the decoder's own frame is held.
    std::optional<HevcItem> hevc;
};

// What libheif (1.15) and its decoder take at their peak for a picture it decodes whole, per
// coded pixel, in tenths of a byte: measured as the peak growth of a process that decodes
// 8-bit pictures of 3 and 12 megapixels through libheif to the size they are drawn at (the
// slope between the two). libheif copies the decoder's frame into a picture of its own and
// turns that into planar RGB of full size (whatever output is asked for: it does so before it
// converts to the output), so the decoder's frame, the copy and the RGB planes are what count.
// HEVC through libde265: 4:2:0 5.3, 4:4:4 7.0 bytes; AV1 through dav1d (two threads): 4:2:0
// 8.5, 4:4:4 14.7 bytes. 4:2:2 lies between; monochrome is taken as 4:2:0 (it needs less).
// Pictures of more than 8 bits take 2.4 times as much (HEVC 4:2:0 at 10 bits: 12.8 bytes),
// an alpha plane at most 1.5 bytes more at 8 bits.
int64_t TenthsPerCodedPixel(const HeifCoding& coding, bool deep, bool alpha) {
    static constexpr int kHevc[] = {53, 53, 62, 70}; // monochrome, 4:2:0, 4:2:2, 4:4:4
    static constexpr int kAv1[] = {85, 85, 116, 147};
    const int chroma = std::clamp(coding.Chroma, 0, 3);
    int64_t tenths = (coding.Av1 ? kAv1 : kHevc)[chroma] + (alpha ? 15 : 0);
    if (deep) tenths = tenths * 12 / 5;
    return tenths;
}

// What decoding the picture whole takes, in bytes: for a picture coded in one piece the
// estimate above from its coded size (before cropping) and the file's size; for anything else
// libheif pastes together (a grid it decodes whole, an overlay) 5 bytes a pixel of the largest
// canvas the file declares, as for the pixel limit.
int64_t WholeDecodeBytes(const Primary& p) {
    const int64_t coded = int64_t{std::max(p.codedWidth, 0)} * std::max(p.codedHeight, 0);
    // Decoded by libde265 directly: its frame and the picture's metadata, measured as above
    // (3.3 bytes a pixel at 4:2:0, 4.8 at 4:4:4; 2.5 for a 24-megapixel photo), and the file
    // with the coded data libde265 copies.
    if (p.hevc && p.coding) {
        static constexpr int kTenths[] = {34, 34, 41, 49}; // monochrome, 4:2:0, 4:2:2, 4:4:4
        return coded * kTenths[std::clamp(p.coding->Chroma, 0, 3)] / 10 +
               2 * static_cast<int64_t>(p.fileBytes);
    }
    // libheif copies the coded data out of the file before it decodes it, and the file itself
    // is in memory too.
    if (p.coding)
        return coded * TenthsPerCodedPixel(*p.coding, p.deep, p.alpha) / 10 +
               2 * static_cast<int64_t>(p.fileBytes);
    const int64_t canvas = std::max({int64_t{p.width} * p.height, p.declaredCanvas, coded});
    return canvas > std::numeric_limits<int64_t>::max() / 5 ? std::numeric_limits<int64_t>::max()
                                                            : canvas * 5;
}

// Before libheif decodes a picture whole: it fits the pixel limits and, with a decoder budget,
// the budget; without one, neither it nor a grid or overlay of the file is larger than the
// limit for pictures decoded whole.
void CheckWholeDecode(const Primary& p, int64_t maxPixels, int64_t decoderMemory) {
    CheckImageSize(p.width, p.height, maxPixels);
    if (decoderMemory > 0) {
        const int64_t needed = WholeDecodeBytes(p);
        if (needed > decoderMemory)
            throw Error("HEIF-Fehler: das Bild braucht zum Entschlüsseln " +
                        std::to_string(needed >> 20) + " MiB, mehr als die " +
                        std::to_string(decoderMemory >> 20) + " MiB, die dafür da sind");
        return;
    }
    const int64_t limit = std::min(maxPixels, kWholePictureDecodePixels);
    CheckImageSize(p.width, p.height, limit);
    if (p.declaredCanvas > limit)
        throw Error("HEIF-Fehler: Bildraster ist zu groß (" + std::to_string(p.declaredCanvas) +
                    " Pixel)");
}

// libde265 allocates its frames at the size, chroma format and bit depths of the stream's
// sequence parameter sets, whatever the boxes say, and it takes them from the decoder
// configuration and from the item's data alike. So before libheif or libde265 decode anything,
// every HEVC item of the file must have sets that can be read, that give the size of the item's
// ispe (the coded frame larger by less than the largest coding block, 64, as an encoder pads
// it), and whose frame fits the pixel limit and the decoder budget; else the picture is refused
// as damaged. The primary picture's estimate is then made from its stream's frame.
void CheckHevcStreams(std::span<const uint8_t> data, Primary& p, uint32_t primaryId,
                      int64_t maxPixels, int64_t decoderMemory) {
    const auto refuse = [](const std::string& why) {
        throw Error("HEIF-Fehler: der HEVC-Datenstrom " + why);
    };
    const auto size = [](uint32_t width, uint32_t height) {
        std::string text = "(";
        text += std::to_string(width);
        text += " x ";
        text += std::to_string(height);
        return text += ")";
    };
    const auto items = ReadHevcItems(data);
    if (!items) refuse("lässt sich nicht lesen");
    for (const auto& entry : *items) {
        const uint32_t id = entry.first;
        const HevcItem& item = entry.second;
        int sets = 0;
        const auto check = [&](std::span<const uint8_t> set) {
            ++sets;
            const std::optional<HevcSequence> s = ReadHevcSequence(set);
            if (!s) refuse("hat unlesbare Sequenzparameter");
            // libheif (1.15) writes the ispe of a picture it turns by a quarter turn turned.
            const bool asBoxes = s->Width == item.Width && s->Height == item.Height;
            const bool turned = OrientationTransposes(item.Orientation) &&
                                s->Width == item.Height && s->Height == item.Width;
            if (!asBoxes && !turned)
                refuse("hat eine andere Bildgröße " + size(s->Width, s->Height) + " als das Bild " +
                       size(item.Width, item.Height));
            if (s->CodedWidth - s->Width >= 64 || s->CodedHeight - s->Height >= 64)
                refuse("ist viel größer " + size(s->CodedWidth, s->CodedHeight) + " als das Bild " +
                       size(item.Width, item.Height));
            CheckImageSize(s->CodedWidth, s->CodedHeight, maxPixels);
            const bool deep = s->LumaBits > 8 || s->ChromaBits > 8;
            if (id == primaryId) {
                p.codedWidth = std::max(p.codedWidth, static_cast<int32_t>(s->CodedWidth));
                p.codedHeight = std::max(p.codedHeight, static_cast<int32_t>(s->CodedHeight));
                p.deep = p.deep || deep;
                if (p.coding) p.coding->Chroma = std::max(p.coding->Chroma, s->Chroma);
                // libde265's frames of more than 8 bits are decoded by libheif, within its
                // estimate for them.
                if (deep) p.hevc.reset();
            }
            // Any one item's frame alone, the least its decoder takes: samples per pixel in
            // halves, for monochrome, 4:2:0, 4:2:2 and 4:4:4.
            static constexpr int kHalfSamples[] = {2, 3, 4, 6};
            const int64_t frame = int64_t{s->CodedWidth} * s->CodedHeight * (deep ? 2 : 1) *
                                  kHalfSamples[s->Chroma] / 2;
            if (decoderMemory > 0 && frame > decoderMemory)
                refuse("braucht " + std::to_string(frame >> 20) + " MiB, mehr als die " +
                       std::to_string(decoderMemory >> 20) + " MiB, die dafür da sind");
        };
        for (const std::span<const uint8_t> set : item.ParameterSets)
            if (HevcNalType(set) == kHevcSequenceParameterSet) check(set);
        if (!VisitHevcSequencesInData(item.Data, check)) refuse("ist unvollständig");
        if (sets == 0) refuse("hat keine Sequenzparameter");
    }
}

// The file data must outlive the result: libheif reads it in place. Pictures decoded whole are
// limited by CheckWholeDecode; grids taken a row of tiles at a time only by maxPixels.
Primary Open(std::span<const uint8_t> data, const DecodeOptions& options) {
    const int64_t maxPixels = options.MaxPixels;
    if (!HeifCodec::instance().sniff(data)) throw Error("HEIF-Fehler: keine HEIF-Datei");
    // libheif registers its decoders on first use; doing that once here, before any thread
    // can race another to it.
    static const bool initialised = heif_init(nullptr).code == heif_error_Ok;
    if (!initialised) throw Error("HEIF-Fehler: libheif lässt sich nicht einrichten");
    // libheif copies the data of each item when it opens the file, while the file is in memory
    // too; with a budget, a file for which that alone is too much is not given to libheif.
    if (options.DecoderMemory > 0) {
        const int64_t opening = static_cast<int64_t>(data.size()) + LargestItemBytes(data);
        if (opening > options.DecoderMemory)
            throw Error("HEIF-Fehler: die Datei braucht zum Öffnen " +
                        std::to_string(opening >> 20) + " MiB, mehr als die " +
                        std::to_string(options.DecoderMemory >> 20) + " MiB, die dafür da sind");
    }
    Primary p;
    p.context.reset(heif_context_alloc());
    if (!p.context) throw Error("HEIF-Fehler: zu wenig Speicher");
    heif_context_set_maximum_image_size_limit(p.context.get(), kMaxImageSide);
    Check(heif_context_read_from_memory_without_copy(p.context.get(), data.data(), data.size(),
                                                     nullptr));
    heif_image_handle* handle = nullptr;
    Check(heif_context_get_primary_image_handle(p.context.get(), &handle));
    p.handle.reset(handle);
    p.width = heif_image_handle_get_width(handle);
    p.height = heif_image_handle_get_height(handle);
    p.codedWidth = heif_image_handle_get_ispe_width(handle);
    p.codedHeight = heif_image_handle_get_ispe_height(handle);
    p.alpha = heif_image_handle_has_alpha_channel(handle) != 0;
    p.fileBytes = data.size();
    const int lumaBits = heif_image_handle_get_luma_bits_per_pixel(handle);
    const int chromaBits = heif_image_handle_get_chroma_bits_per_pixel(handle);
    p.planar =
        lumaBits == 8 && chromaBits == 8 && !heif_image_handle_is_premultiplied_alpha(handle);
    p.deep = lumaBits > 8 || chromaBits > 8;
    heif_item_id id = 0;
    const bool haveId =
        heif_context_get_primary_image_ID(p.context.get(), &id).code == heif_error_Ok;
    // A grid with an alpha plane has a second grid for it; such pictures are decoded whole.
    if (haveId && p.planar && !p.alpha) p.grid = ReadHeifGrid(data, id);
    // The grid is taken apart here only when it makes the picture the file's boxes describe.
    if (p.grid) {
        const bool swap = OrientationTransposes(p.grid->Orientation);
        if (int64_t{swap ? p.grid->Height : p.grid->Width} != p.width ||
            int64_t{swap ? p.grid->Width : p.grid->Height} != p.height)
            p.grid.reset();
    }
    if (haveId) p.coding = ReadHeifCoding(data, id);
    if (haveId && !p.grid && p.planar && !p.alpha && p.coding && !p.coding->Av1 &&
        p.coding->Chroma >= 1) {
        p.hevc = ReadHevcItem(data, id);
        // libheif reads the data's NAL unit lengths as 4 bytes whatever hvcC says; cropped
        // pictures are cropped by libheif before it converts them.
        if (p.hevc && (p.hevc->Cropped || p.hevc->LengthSize != 4)) p.hevc.reset();
    }
    p.declaredCanvas = LargestDeclaredCanvas(data);
    // Without a budget, the coded picture before cropping (which may be larger than the shown
    // one) is held to the same pixel limit.
    const auto checkSizes = [&] {
        if (p.grid) {
            CheckImageSize(p.width, p.height, maxPixels);
            CheckImageSize(p.codedWidth, p.codedHeight, maxPixels);
        } else {
            CheckWholeDecode(p, maxPixels, options.DecoderMemory);
            CheckImageSize(p.codedWidth, p.codedHeight,
                           options.DecoderMemory > 0
                               ? maxPixels
                               : std::min(maxPixels, kWholePictureDecodePixels));
        }
    };
    // As the boxes say, then as the coded streams say.
    checkSizes();
    CheckHevcStreams(data, p, haveId ? id : 0, maxPixels, options.DecoderMemory);
    checkSizes();
    return p;
}

// What libheif's progress callbacks report to (nothing when reporter is null); an exception
// thrown by the caller's handler is kept and thrown again once libheif has returned (it must
// not pass through the library).
struct ProgressRelay {
    ProgressReporter* reporter;
    int maximum = 0;
    std::exception_ptr failure;
};

void OnStart(heif_progress_step, int maximum, void* user) {
    static_cast<ProgressRelay*>(user)->maximum = maximum;
}

void OnProgress(heif_progress_step, int done, void* user) {
    auto* relay = static_cast<ProgressRelay*>(user);
    if (relay->failure) return;
    try {
        if (relay->reporter != nullptr) relay->reporter->update(done, relay->maximum);
    } catch (...) {
        relay->failure = std::current_exception();
    }
}

void OnEnd(heif_progress_step, void*) {}

// A picture decoded by libheif, with its transforms applied unless ignored, in the given colour
// space and chroma. Throws Error, or what the progress handler threw.
std::unique_ptr<heif_image, ImageDeleter> Decode(const heif_image_handle* handle,
                                                 ProgressRelay& relay, heif_colorspace colorspace,
                                                 heif_chroma chroma,
                                                 bool ignoreTransformations = false) {
    std::unique_ptr<heif_decoding_options, OptionsDeleter> decoding(heif_decoding_options_alloc());
    if (!decoding) throw Error("HEIF-Fehler: zu wenig Speicher");
    decoding->ignore_transformations = ignoreTransformations ? 1 : 0;
    decoding->convert_hdr_to_8bit = 1;
    // Not strict: libheif's strict mode turns warnings (an unknown colour profile) into errors,
    // and its dav1d plugin leaks the picture it had decoded when it does so. Damaged data still
    // fails.
    decoding->strict_decoding = 0;
    decoding->start_progress = OnStart;
    decoding->on_progress = OnProgress;
    decoding->end_progress = OnEnd;
    decoding->progress_user_data = &relay;
    heif_image* decoded = nullptr;
    heif_error e;
    {
        // The decoders behind libheif log what they find wrong in damaged data (dav1d on
        // stderr).
        SilencedStderr quiet;
        e = heif_decode_image(handle, &decoded, colorspace, chroma, decoding.get());
    }
    std::unique_ptr<heif_image, ImageDeleter> image(decoded);
    if (relay.failure) std::rethrow_exception(relay.failure);
    Check(e);
    if (!image) throw Error("HEIF-Fehler: kein Bild");
    return image;
}

// The 8-bit planes of a picture decoded as planar RGB (and alpha), or nothing when libheif
// made something else of it.
struct RgbPlanes {
    const uint8_t* red = nullptr;
    const uint8_t* green = nullptr;
    const uint8_t* blue = nullptr;
    const uint8_t* alpha = nullptr; // null when opaque
    int redStride = 0, greenStride = 0, blueStride = 0, alphaStride = 0;

    void Row(int y, int width, uint32_t* out) const {
        const uint8_t* r = red + static_cast<ptrdiff_t>(y) * redStride;
        const uint8_t* g = green + static_cast<ptrdiff_t>(y) * greenStride;
        const uint8_t* b = blue + static_cast<ptrdiff_t>(y) * blueStride;
        if (alpha == nullptr) {
            for (int x = 0; x < width; ++x)
                out[x] = 0xFF000000u | uint32_t{r[x]} << 16 | uint32_t{g[x]} << 8 | b[x];
        } else {
            const uint8_t* a = alpha + static_cast<ptrdiff_t>(y) * alphaStride;
            for (int x = 0; x < width; ++x)
                out[x] = uint32_t{a[x]} << 24 | uint32_t{r[x]} << 16 | uint32_t{g[x]} << 8 | b[x];
        }
    }
};

// An 8-bit plane of the image of exactly width x height, or null.
const uint8_t* Plane(const heif_image* image, heif_channel channel, int width, int height,
                     int& stride) {
    if (!heif_image_has_channel(image, channel) ||
        heif_image_get_bits_per_pixel_range(image, channel) != 8 ||
        heif_image_get_width(image, channel) != width ||
        heif_image_get_height(image, channel) != height)
        return nullptr;
    const uint8_t* plane = heif_image_get_plane_readonly(image, channel, &stride);
    return plane != nullptr && stride >= width ? plane : nullptr;
}

std::optional<RgbPlanes> RgbPlanesOf(const heif_image* image, int width, int height) {
    if (heif_image_get_colorspace(image) != heif_colorspace_RGB ||
        heif_image_get_chroma_format(image) != heif_chroma_444)
        return std::nullopt;
    RgbPlanes p;
    p.red = Plane(image, heif_channel_R, width, height, p.redStride);
    p.green = Plane(image, heif_channel_G, width, height, p.greenStride);
    p.blue = Plane(image, heif_channel_B, width, height, p.blueStride);
    if (p.red == nullptr || p.green == nullptr || p.blue == nullptr) return std::nullopt;
    if (heif_image_has_channel(image, heif_channel_Alpha)) {
        p.alpha = Plane(image, heif_channel_Alpha, width, height, p.alphaStride);
        if (p.alpha == nullptr) return std::nullopt;
    }
    return p;
}

// A grid picture a row of tiles at a time: only that row is held at full size (for a phone's
// 24-megapixel photo of 512 x 512 tiles, 12 tiles: 9 MB), not the whole picture twice over as
// libheif's own grid decoding does. Nothing when the tiles are not what the grid needs (the
// picture is then decoded whole).
std::optional<PixelImage> DecodeGrid(const Primary& p, std::span<const uint8_t> data,
                                     const HeifGrid& grid, const ImageInfo& size,
                                     const DecodeOptions& options, ProgressReporter& progress) {
    const int64_t width = grid.Width, height = grid.Height; // stored, p's size when upright
    std::vector<std::unique_ptr<heif_image_handle, HandleDeleter>> tiles;
    int tileWidth = 0, tileHeight = 0;
    for (const uint32_t id : grid.Tiles) {
        heif_image_handle* tile = nullptr;
        if (heif_context_get_image_handle(p.context.get(), id, &tile).code != heif_error_Ok)
            return std::nullopt;
        tiles.emplace_back(tile);
        const int w = heif_image_handle_get_width(tile), h = heif_image_handle_get_height(tile);
        if (tiles.size() == 1) tileWidth = w, tileHeight = h;
        if (w != tileWidth || h != tileHeight || w <= 0 || h <= 0 ||
            heif_image_handle_get_luma_bits_per_pixel(tile) != 8 ||
            heif_image_handle_get_chroma_bits_per_pixel(tile) != 8 ||
            heif_image_handle_has_alpha_channel(tile))
            return std::nullopt;
    }
    // Every tile lies at least partly on the grid, and the tiles cover it.
    if (int64_t{tileWidth} * grid.Columns < width || int64_t{tileHeight} * grid.Rows < height ||
        int64_t{tileWidth} * (grid.Columns - 1) >= width ||
        int64_t{tileHeight} * (grid.Rows - 1) >= height)
        return std::nullopt;
    CheckImageSize(tileWidth, tileHeight, options.MaxPixels);

    BoxScaledPicture scaler(static_cast<int32_t>(width), static_cast<int32_t>(height), size,
                            grid.Orientation, true, options);
    ProgressRelay quiet{nullptr, 0, nullptr}; // the rows report progress, not each tile
    std::vector<uint32_t> row(static_cast<size_t>(width));
    std::vector<std::unique_ptr<heif_image, ImageDeleter>> decoded(grid.Columns);
    std::vector<RgbPlanes> planes(grid.Columns);
    for (int r = 0; r < grid.Rows; ++r) {
        const int64_t top = int64_t{r} * tileHeight;
        for (int c = 0; c < grid.Columns; ++c) {
            decoded[c].reset();
            decoded[c] = Decode(tiles[size_t(r) * grid.Columns + c].get(), quiet,
                                heif_colorspace_RGB, heif_chroma_444, true);
            const std::optional<RgbPlanes> tile =
                RgbPlanesOf(decoded[c].get(), tileWidth, tileHeight);
            if (!tile) throw Error("HEIF-Fehler: unerwartetes Ausgabeformat einer Kachel");
            planes[c] = *tile;
            progress.update(top, height); // a stop reaches every tile
        }
        // The data of the tiles decoded so far is no longer needed.
        if (options.Consumed) {
            uint64_t needed = data.size();
            for (size_t t = size_t(r + 1) * grid.Columns; t < grid.TileStarts.size(); ++t)
                needed = std::min(needed, grid.TileStarts[t]);
            options.Consumed(static_cast<size_t>(needed));
        }
        const int64_t bottom = std::min<int64_t>(top + tileHeight, height);
        for (int64_t y = top; y < bottom; ++y) {
            for (int c = 0; c < grid.Columns; ++c) {
                const int64_t left = int64_t{c} * tileWidth;
                const int count = static_cast<int>(std::min<int64_t>(tileWidth, width - left));
                planes[c].Row(static_cast<int>(y - top), count, row.data() + left);
            }
            scaler.AddRow(static_cast<int32_t>(y), row.data());
            progress.update(y + 1, height);
        }
    }
    decoded.clear();
    return scaler.Take();
}

struct De265Deleter {
    void operator()(de265_decoder_context* c) const { de265_free_decoder(c); }
};

// The colour description libheif (1.15) converts an HEVC picture with: the item's nclx colour
// property, else what the coded stream says, each value libheif does not know taken as
// unspecified.
std::optional<YCbCrRows> ColoursOf(const HevcItem& item, const de265_image* image) {
    if (item.Colour) return YCbCrRows::For(item.Colour->Matrix, item.Colour->FullRange);
    int matrix = de265_get_image_matrix_coefficients(image);
    if (matrix < 0 || matrix == 3 || matrix > 14) matrix = 2;
    return YCbCrRows::For(static_cast<uint16_t>(matrix),
                          de265_get_image_full_range_flag(image) != 0);
}

// An 8-bit HEVC picture coded in one piece, decoded by libde265 on this thread: only its frame
// is held at full size, and its rows go converted straight into the scaler, then turned upright
// at the drawn size. Nothing when the stream's colour matrix is one this codec does not convert;
// Error when the stream does not decode to the picture the boxes describe.
std::optional<PixelImage> DecodeHevc(const Primary& p, std::span<const uint8_t> data,
                                     const ImageInfo& size, const DecodeOptions& options,
                                     ProgressReporter& progress) {
    const HevcItem& item = *p.hevc;
    std::unique_ptr<de265_decoder_context, De265Deleter> decoder(de265_new_decoder());
    if (!decoder) throw Error("HEIF-Fehler: zu wenig Speicher");
    de265_decoder_context* const ctx = decoder.get();
    // libde265 reports what it finds wrong in damaged data on stderr: silenced while it
    // decodes.
    std::optional<SilencedStderr> quiet(std::in_place);
    for (const std::span<const uint8_t> set : item.ParameterSets)
        if (de265_push_NAL(ctx, set.data(), static_cast<int>(set.size()), 0, nullptr) != DE265_OK)
            throw Error("HEIF-Fehler: zu wenig Speicher");
    // The data's NAL units, each after its 4-byte length (libde265 copies them).
    for (const std::span<const uint8_t> extent : item.Data) {
        // A NAL unit split between extents is not decoded here (libheif joins them).
        for (size_t at = 0; at < extent.size();) {
            if (extent.size() - at < 4) return std::nullopt;
            const uint32_t length = uint32_t{extent[at]} << 24 | uint32_t{extent[at + 1]} << 16 |
                                    uint32_t{extent[at + 2]} << 8 | extent[at + 3];
            at += 4;
            if (length > extent.size() - at || length > uint32_t{INT32_MAX}) return std::nullopt;
            if (de265_push_NAL(ctx, extent.data() + at, static_cast<int>(length), 0, nullptr) !=
                DE265_OK)
                throw Error("HEIF-Fehler: zu wenig Speicher");
            at += length;
        }
    }
    // libde265 has its own copy of the data now.
    if (options.Consumed) options.Consumed(data.size());
    // Decoded until the picture comes out (libde265 keeps asking for more steps while it sits
    // in its output queue), libde265 reports a problem, or it has nothing more to do; a stop
    // comes through between the steps.
    de265_flush_data(ctx);
    const de265_image* image = nullptr;
    for (int more = 1; more && image == nullptr;) {
        more = 0;
        if (de265_decode(ctx, &more) != DE265_OK) break;
        image = de265_peek_next_picture(ctx);
        progress.update(0, 1);
    }
    if (image == nullptr) image = de265_peek_next_picture(ctx);
    quiet.reset();
    if (image == nullptr) throw Error("HEIF-Fehler: das Bild lässt sich nicht entschlüsseln");
    const int width = de265_get_image_width(image, 0), height = de265_get_image_height(image, 0);
    const de265_chroma chroma = de265_get_chroma_format(image);
    // Turned as the item's transforms turn it, the decoded picture is the one the boxes describe.
    const bool swap = OrientationTransposes(item.Orientation);
    if ((swap ? height : width) != p.width || (swap ? width : height) != p.height ||
        chroma == de265_chroma_mono || de265_get_bits_per_pixel(image, 0) != 8 ||
        de265_get_bits_per_pixel(image, 1) != 8 || de265_get_bits_per_pixel(image, 2) != 8)
        throw Error("HEIF-Fehler: unerwartetes Ausgabeformat");
    const std::optional<YCbCrRows> colours = ColoursOf(item, image);
    if (!colours) return std::nullopt;
    const int shiftH = chroma == de265_chroma_444 ? 0 : 1;
    const int shiftV = chroma == de265_chroma_420 ? 1 : 0;
    int strideY = 0, strideCb = 0, strideCr = 0;
    const uint8_t* planeY = de265_get_image_plane(image, 0, &strideY);
    const uint8_t* planeCb = de265_get_image_plane(image, 1, &strideCb);
    const uint8_t* planeCr = de265_get_image_plane(image, 2, &strideCr);
    const int chromaWidth = (width + (1 << shiftH) - 1) >> shiftH;
    const int chromaHeight = (height + (1 << shiftV) - 1) >> shiftV;
    if (planeY == nullptr || planeCb == nullptr || planeCr == nullptr || strideY < width ||
        strideCb < chromaWidth || strideCr < chromaWidth ||
        de265_get_image_width(image, 1) < chromaWidth ||
        de265_get_image_height(image, 1) < chromaHeight ||
        de265_get_image_width(image, 2) < chromaWidth ||
        de265_get_image_height(image, 2) < chromaHeight)
        throw Error("HEIF-Fehler: unerwartetes Ausgabeformat");

    BoxScaledPicture scaler(width, height, size, item.Orientation, true, options);
    std::vector<uint32_t> row(static_cast<size_t>(width));
    for (int y = 0; y < height; ++y) {
        const ptrdiff_t c = static_cast<ptrdiff_t>(y >> shiftV);
        colours->Convert(planeY + static_cast<ptrdiff_t>(y) * strideY, planeCb + c * strideCb,
                         planeCr + c * strideCr, shiftH, width, row.data());
        scaler.AddRow(y, row.data());
        progress.update(y + 1, height); // a stop reaches every row
    }
    decoder.reset();
    return scaler.Take();
}

} // namespace

const HeifCodec& HeifCodec::instance() {
    static const HeifCodec codec;
    return codec;
}

bool HeifCodec::sniff(std::span<const uint8_t> data) const {
    // An ISO media file's ftyp box: its major brand, then a minor version, then compatible
    // brands. One brand of a HEIF picture, among those in the bytes given (the loader checks
    // the first 64 bytes of a file), is enough.
    if (data.size() < 12 || std::memcmp(data.data() + 4, "ftyp", 4) != 0) return false;
    static const char* const kBrands[] = {"heic", "heix", "heim", "heis", "hevc", "hevx", "hevm",
                                          "hevs", "mif1", "msf1", "mif2", "avif", "avis", "miaf"};
    const uint32_t boxSize =
        uint32_t{data[0]} << 24 | uint32_t{data[1]} << 16 | uint32_t{data[2]} << 8 | data[3];
    const size_t end = std::min<size_t>(data.size(), boxSize < 16 ? 12 : boxSize);
    for (size_t at = 8; at + 4 <= end; at += at == 8 ? 8 : 4)
        for (const char* brand : kBrands)
            if (std::memcmp(data.data() + at, brand, 4) == 0) return true;
    return false;
}

ImageInfo HeifCodec::decodedSize(const ImageInfo& full, int32_t minWidth, int32_t minHeight) const {
    return BoxScaledSize(full, minWidth, minHeight);
}

ImageInfo HeifCodec::probe(std::span<const uint8_t> data, const DecodeOptions& options) const {
    const Primary p = Open(data, options);
    // libheif has read every item once; until the picture is decoded the file can go.
    if (options.Consumed) options.Consumed(data.size());
    return ImageInfo{p.width, p.height};
}

PixelImage HeifCodec::decode(std::span<const uint8_t> data, const DecodeOptions& options) const {
    Primary p = Open(data, options);
    const ImageInfo size = BoxScaledSize({p.width, p.height}, options.MinWidth, options.MinHeight);
    ProgressReporter progress(options, size.Width, size.Height);
    if (p.grid) {
        if (std::optional<PixelImage> image =
                DecodeGrid(p, data, *p.grid, size, options, progress)) {
            if (options.Consumed) options.Consumed(data.size());
            progress.finish();
            return std::move(*image);
        }
        // A grid this codec does not take apart is decoded whole, within that limit.
        CheckWholeDecode(p, options.MaxPixels, options.DecoderMemory);
    }
    if (p.hevc) {
        if (std::optional<PixelImage> image = DecodeHevc(p, data, size, options, progress)) {
            if (options.Consumed) options.Consumed(data.size());
            progress.finish();
            return std::move(*image);
        }
        // A colour matrix this codec does not convert: libheif decodes it, within its own
        // estimate.
        p.hevc.reset();
        CheckWholeDecode(p, options.MaxPixels, options.DecoderMemory);
    }
    ProgressRelay relay{&progress, 0, nullptr};

    // libheif 1.15 turns every picture into planar RGB first (a grid's tiles are pasted into
    // one such picture of full size); asking for exactly that spares a second full-size copy,
    // which interleaved RGB would be. Pictures of more than 8 bits (which libheif brings down
    // to 8 for interleaved output only) and premultiplied ones take the interleaved way.
    std::unique_ptr<heif_image, ImageDeleter> image;
    std::optional<RgbPlanes> planar;
    if (p.planar) {
        image = Decode(p.handle.get(), relay, heif_colorspace_RGB, heif_chroma_444);
        planar = RgbPlanesOf(image.get(), p.width, p.height);
        if (!planar) image.reset();
    }
    if (!image)
        image = Decode(p.handle.get(), relay, heif_colorspace_RGB,
                       p.alpha ? heif_chroma_interleaved_RGBA : heif_chroma_interleaved_RGB);
    // The library is done with the file; its pages may go while the rows are averaged down.
    if (options.Consumed) options.Consumed(data.size());

    const int width = p.width, height = p.height;
    const uint8_t* interleaved = nullptr;
    int stride = 0;
    const int channels = p.alpha ? 4 : 3;
    if (!planar) {
        interleaved = heif_image_get_plane_readonly(image.get(), heif_channel_interleaved, &stride);
        if (interleaved == nullptr ||
            heif_image_get_width(image.get(), heif_channel_interleaved) != width ||
            heif_image_get_height(image.get(), heif_channel_interleaved) != height ||
            stride < width * channels)
            throw Error("HEIF-Fehler: unerwartetes Ausgabeformat");
    }
    const bool opaque = planar ? planar->alpha == nullptr : !p.alpha;

    BoxScaledPicture scaler(width, height, size, 1, opaque, options);
    std::vector<uint32_t> row(static_cast<size_t>(width));
    for (int y = 0; y < height; ++y) {
        if (planar)
            planar->Row(y, width, row.data());
        else
            InterleavedToArgb(interleaved + static_cast<size_t>(y) * stride, channels, width,
                              row.data());
        scaler.AddRow(y, row.data());
        progress.update(y + 1, height); // a stop reaches every row
    }
    image.reset();
    PixelImage result = scaler.Take();
    progress.finish();
    return result;
}

} // namespace lumadeck
