/*
 * Encodes a picture held as 0xAARRGGBB pixels into PNG, WebP, HEIF or AVIF, TIFF and JPEG XL,
 * entirely in memory, and returns the file's bytes. Each public writer first checks the pixel
 * count, then sets up its library from the options, feeds it the rows and collects the output
 * through a callback or a growing buffer. Failures the code detects leave as std::runtime_error
 * through Fail or PngError. Tiled HEIF takes a longer path: the tiles are encoded as separate
 * pictures, and AddGrid then rewrites the finished file's boxes to join them. The calls share no
 * state.
 */
#include "FormatWriters.h"

#include <algorithm>
#include <cstring>
#include <jxl/encode.h>
#include <libheif/heif.h>
#include <map>
#include <memory>
#include <png.h>
#include <span>
#include <stdexcept>
#include <string>
#include <tiffio.h>
#include <utility>
#include <vector>
#include <webp/encode.h>
#include <webp/mux.h>

namespace lumadeck::writers {
namespace {

// Marked noreturn so that callers need no code for the path after it.
[[noreturn]] void Fail(const std::string& what) {
    throw std::runtime_error(what);
}

// These four take a 0xAARRGGBB pixel apart; the cast drops the higher bits. 0xFF2040C0 gives R
// 0x20, G 0x40, B 0xC0 and A 0xFF.
uint8_t R(uint32_t p) {
    return uint8_t(p >> 16);
}
uint8_t G(uint32_t p) {
    return uint8_t(p >> 8);
}
uint8_t B(uint32_t p) {
    return uint8_t(p);
}
uint8_t A(uint32_t p) {
    return uint8_t(p >> 24);
}

// Each public writer calls this first. The code below indexes Argb by y * Width + x and casts the
// sides to unsigned types without further tests, so it depends on positive sides and an exact
// count.
void Check(const Pixels& p) {
    if (p.Width <= 0 || p.Height <= 0 || p.Argb.size() != size_t(p.Width) * p.Height)
        Fail("writers: pixel count does not match the size");
}

// RGBA bytes (or RGB, or grey) of the picture, rows top to bottom.
Bytes Interleaved(const Pixels& p, bool alpha, bool grey = false) {
    Bytes out;
    // Room for the largest case, four bytes a pixel, so the vector does not grow in the loop.
    out.reserve(p.Argb.size() * 4);
    for (uint32_t px : p.Argb) {
        // Grey takes the green channel as it is and computes no brightness, so a coloured picture
        // loses its red and blue.
        if (grey) {
            out.push_back(G(px));
        } else {
            out.push_back(R(px));
            out.push_back(G(px));
            out.push_back(B(px));
        }
        if (alpha) out.push_back(A(px));
    }
    return out;
}

// The picture turned upside down (the second frame of animations, the second TIFF page).
std::vector<uint32_t> UpsideDown(const Pixels& p) {
    // Output row y is input row Height - 1 - y; pixels keep their order within a row, so this is a
    // mirroring and not a half turn.
    std::vector<uint32_t> out(p.Argb.size());
    for (int32_t y = 0; y < p.Height; ++y)
        std::copy_n(p.Argb.begin() + size_t(p.Height - 1 - y) * p.Width, p.Width,
                    out.begin() + size_t(y) * p.Width);
    return out;
}

void Put16(Bytes& b, uint16_t v, bool be) {
    if (be) {
        b.push_back(uint8_t(v >> 8));
        b.push_back(uint8_t(v));
    } else {
        b.push_back(uint8_t(v));
        b.push_back(uint8_t(v >> 8));
    }
}

// Both the halves and the bytes inside them follow the byte order: 0x01020304 becomes 01 02 03 04
// in big-endian and 04 03 02 01 in little-endian.
void Put32(Bytes& b, uint32_t v, bool be) {
    if (be) {
        Put16(b, uint16_t(v >> 16), true);
        Put16(b, uint16_t(v), true);
    } else {
        Put16(b, uint16_t(v), false);
        Put16(b, uint16_t(v >> 16), false);
    }
}

} // namespace

// Builds a TIFF-style block of 26 bytes with a single entry, the orientation. It starts directly
// with the byte order mark, without the "Exif" prefix that JPEG files put before it.
Bytes ExifWithOrientation(int orientation, bool bigEndian) {
    Bytes b;
    // "MM" announces big-endian and "II" little-endian, and the numbers after it have to follow
    // that choice.
    b.push_back(bigEndian ? 'M' : 'I');
    b.push_back(bigEndian ? 'M' : 'I');
    Put16(b, 42, bigEndian);
    Put32(b, 8, bigEndian); // IFD0 right after the header
    Put16(b, 1, bigEndian); // one entry
    // The orientation tag, followed by its type and a count of one value.
    Put16(b, 0x0112, bigEndian);
    Put16(b, 3, bigEndian); // SHORT
    Put32(b, 1, bigEndian);
    // A SHORT sits at the start of the four-byte value field in either byte order, so the two
    // bytes of padding follow it.
    Put16(b, uint16_t(orientation), bigEndian);
    Put16(b, 0, bigEndian);
    Put32(b, 0, bigEndian); // no next IFD
    return b;
}

// --- PNG -----------------------------------------------------------------------------------

namespace {

// libpng hands over the file in pieces of varying length; appending them in order gives the
// complete file.
void PngWriteToVector(png_structp png, png_bytep data, png_size_t length) {
    auto* out = static_cast<Bytes*>(png_get_io_ptr(png));
    out->insert(out->end(), data, data + length);
}
void PngFlush(png_structp) {}
// libpng does not allow its error callback to return. Throwing leaves the library, and the Guard
// in WritePng frees its structures on the way out.
void PngError(png_structp, png_const_charp text) {
    throw std::runtime_error(std::string("png: ") + text);
}
// Warnings are dropped so that nothing is printed.
void PngWarning(png_structp, png_const_charp) {}

} // namespace

Bytes WritePng(const Pixels& p, const PngOptions& o) {
    Check(p);
    using K = PngOptions::Kind;
    Bytes out;
    png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, PngError, PngWarning);
    png_infop info = png_create_info_struct(png);
    // Holds references to the two handles and destroys them on normal return as well as on an
    // exception, such as the one for too many colours.
    struct Guard {
        png_structp& png;
        png_infop& info;
        ~Guard() { png_destroy_write_struct(&png, &info); }
    } guard{png, info};
    // Sends the output to out in place of a FILE; PngWriteToVector gets the pointer back through
    // png_get_io_ptr.
    png_set_write_fn(png, &out, PngWriteToVector, PngFlush);
    int colourType = PNG_COLOR_TYPE_RGB;
    switch (o.Type) {
    case K::Rgb:
        colourType = PNG_COLOR_TYPE_RGB;
        break;
    case K::Rgba:
        colourType = PNG_COLOR_TYPE_RGBA;
        break;
    case K::Grey:
        colourType = PNG_COLOR_TYPE_GRAY;
        break;
    case K::GreyAlpha:
        colourType = PNG_COLOR_TYPE_GRAY_ALPHA;
        break;
    case K::Palette:
        colourType = PNG_COLOR_TYPE_PALETTE;
        break;
    }
    // The header has to be set before the palette and transparency, which libpng checks against
    // it.
    png_set_IHDR(png, info, uint32_t(p.Width), uint32_t(p.Height), o.BitDepth, colourType,
                 o.Interlace ? PNG_INTERLACE_ADAM7 : PNG_INTERLACE_NONE,
                 PNG_COMPRESSION_TYPE_DEFAULT, PNG_FILTER_TYPE_DEFAULT);
    // Maps a colour to its place in the palette. It is filled here and read again when the rows
    // are packed.
    std::map<uint32_t, int> index;
    if (o.Type == K::Palette) {
        std::vector<png_color> colours;
        std::vector<png_byte> alphas;
        for (uint32_t px : p.Argb) {
            // Without PaletteAlpha, alpha is forced to opaque, so pixels that differ only in alpha
            // share one entry. The lookup for the rows must form the key in the same way.
            const uint32_t key = o.PaletteAlpha ? px : (px | 0xFF000000u);
            if (index.count(key)) continue;
            // Tested before a new colour is added: at 4 bits the 16th colour is accepted and the
            // 17th fails.
            if (index.size() == (size_t(1) << o.BitDepth)) Fail("png: too many colours");
            // Entries are numbered in the order in which their colours first appear.
            index[key] = int(colours.size());
            colours.push_back({R(px), G(px), B(px)});
            alphas.push_back(A(key));
        }
        png_set_PLTE(png, info, colours.data(), int(colours.size()));
        if (o.PaletteAlpha) png_set_tRNS(png, info, alphas.data(), int(alphas.size()), nullptr);
    }
    Bytes exif;
    // An orientation of 0 means that no eXIf chunk is written.
    if (o.Orientation != 0) {
        exif = ExifWithOrientation(o.Orientation);
        png_set_eXIf_1(png, info, png_uint_32(exif.size()), exif.data());
    }
    // Writes the header and the chunks set so far, so palette, transparency and orientation have
    // to be in place by now.
    png_write_info(png, info);
    const int channels = o.Type == K::Rgb         ? 3
                         : o.Type == K::Rgba      ? 4
                         : o.Type == K::GreyAlpha ? 2
                                                  : 1;
    const int depth = o.BitDepth;
    // All rows are built before writing because an interlaced picture goes through them several
    // times.
    std::vector<Bytes> rows(size_t(p.Height));
    for (int32_t y = 0; y < p.Height; ++y) {
        Bytes& row = rows[y];
        // Rounded up to whole bytes: 5 grey pixels at 2 bits are 10 bits, so 2 bytes. The zeros
        // matter, since small samples are ORed in below.
        row.assign((size_t(p.Width) * channels * depth + 7) / 8, 0);
        for (int32_t x = 0; x < p.Width; ++x) {
            const uint32_t px = p.Argb[size_t(y) * p.Width + x];
            uint8_t samples[4] = {R(px), G(px), B(px), A(px)};
            // Puts alpha right after grey, as the two-channel format expects. Plain grey uses one
            // channel and ignores it.
            if (o.Type == K::Grey || o.Type == K::GreyAlpha) samples[1] = A(px), samples[0] = G(px);
            if (o.Type == K::Palette) {
                samples[0] = uint8_t(index.at(o.PaletteAlpha ? px : (px | 0xFF000000u)));
            }
            for (int c = 0; c < channels; ++c) {
                const size_t sample = size_t(x) * channels + c;
                // The byte is stored twice, so 0x80 becomes 0x8080. That maps 255 to 65535 exactly
                // and makes the byte order irrelevant.
                if (depth == 16) {
                    row[2 * sample] = samples[c];
                    row[2 * sample + 1] = samples[c];
                } else if (depth == 8) {
                    row[sample] = samples[c];
                } else {
                    // Grey keeps its highest bits, so 200 at 2 bits becomes 3. A palette index is
                    // already small enough and must not be shifted.
                    const int value = o.Type == K::Palette ? samples[c] : samples[c] >> (8 - depth);
                    const size_t bit = sample * depth;
                    // Samples fill each byte from its high end. At 2 bits, sample 5 starts at bit
                    // 10, so it goes into byte 1 shifted left by 4.
                    row[bit / 8] |= uint8_t(value << (8 - depth - bit % 8));
                }
            }
        }
    }
    // Points into rows, which must not be resized from here on.
    std::vector<png_bytep> pointers;
    for (Bytes& r : rows)
        pointers.push_back(r.data());
    png_write_image(png, pointers.data());
    png_write_end(png, nullptr);
    return out;
}

// --- WebP ----------------------------------------------------------------------------------

namespace {

// Returns a complete WebP file with one picture. WriteWebp uses it directly or as a frame to wrap.
Bytes EncodeWebpFrame(const Pixels& p, const WebpOptions& o) {
    WebPConfig config;
    if (!WebPConfigInit(&config)) Fail("webp: config");
    config.lossless = o.Lossless ? 1 : 0;
    config.quality = float(o.Quality);
    config.method = 2;
    WebPPicture pic;
    if (!WebPPictureInit(&pic)) Fail("webp: picture");
    pic.width = p.Width;
    pic.height = p.Height;
    // Keeps the pixels as ARGB rather than YUV, which lossless encoding needs to preserve them
    // exactly.
    pic.use_argb = 1;
    // A copy, because alpha may be overwritten and the caller's pixels must stay as they are.
    std::vector<uint32_t> argb(p.Argb.begin(), p.Argb.end());
    if (!o.Alpha)
        for (uint32_t& px : argb)
            px |= 0xFF000000u;
    // On a little-endian machine a 0xAARRGGBB word lies in memory as B, G, R, A, which is the
    // order this import reads.
    if (!WebPPictureImportBGRA(&pic, reinterpret_cast<const uint8_t*>(argb.data()), p.Width * 4))
        Fail("webp: import");
    WebPMemoryWriter writer;
    WebPMemoryWriterInit(&writer);
    pic.writer = WebPMemoryWrite;
    pic.custom_ptr = &writer;
    // The result is only stored at first, so that the picture and the output buffer are released
    // before a failure throws.
    const int ok = WebPEncode(&config, &pic);
    WebPPictureFree(&pic);
    // The bytes are copied out before WebPMemoryWriterClear frees them.
    Bytes out(writer.mem, writer.mem + writer.size);
    WebPMemoryWriterClear(&writer);
    if (!ok) Fail("webp: encode");
    return out;
}

} // namespace

Bytes WriteWebp(const Pixels& p, const WebpOptions& o) {
    Check(p);
    // A still picture without orientation needs no container, so the encoder's file is returned as
    // it is.
    if (!o.Animated && o.Orientation == 0) return EncodeWebpFrame(p, o);
    WebPMux* mux = WebPMuxNew();
    if (mux == nullptr) Fail("webp: mux");
    // Keeps the encoded frames alive while the muxer is being filled.
    std::vector<Bytes> frames{EncodeWebpFrame(p, o)};
    std::vector<uint32_t> flipped;
    if (o.Animated) {
        // The second frame is the same picture upside down, so that the two frames can be told
        // apart.
        flipped = UpsideDown(p);
        frames.push_back(EncodeWebpFrame({p.Width, p.Height, flipped}, o));
        for (const Bytes& f : frames) {
            WebPMuxFrameInfo frame{};
            // Refers to the bytes in frames; the 1 passed to WebPMuxPushFrame makes the muxer take
            // its own copy.
            frame.bitstream = {f.data(), f.size()};
            // In milliseconds, so ten frames a second.
            frame.duration = 100;
            frame.id = WEBP_CHUNK_ANMF;
            frame.dispose_method = WEBP_MUX_DISPOSE_NONE;
            // Without blending, a frame replaces what was there, even where it is transparent.
            frame.blend_method = WEBP_MUX_NO_BLEND;
            if (WebPMuxPushFrame(mux, &frame, 1) != WEBP_MUX_OK) Fail("webp: frame");
        }
        // A background of 0 and a loop count of 0, which means endless repetition.
        WebPMuxAnimParams params{0, 0};
        WebPMuxSetAnimationParams(mux, &params);
    } else {
        const WebPData image{frames[0].data(), frames[0].size()};
        if (WebPMuxSetImage(mux, &image, 1) != WEBP_MUX_OK) Fail("webp: image");
    }
    Bytes exif;
    if (o.Orientation != 0) {
        // The default byte order of ExifWithOrientation applies. The muxer copies the chunk, as it
        // does the frames.
        exif = ExifWithOrientation(o.Orientation);
        const WebPData chunk{exif.data(), exif.size()};
        if (WebPMuxSetChunk(mux, "EXIF", &chunk, 1) != WEBP_MUX_OK) Fail("webp: exif");
    }
    WebPData assembled{};
    const WebPMuxError e = WebPMuxAssemble(mux, &assembled);
    // Deleted before the result is tested, so a failed assembly does not leave the muxer behind.
    WebPMuxDelete(mux);
    if (e != WEBP_MUX_OK) Fail("webp: assemble");
    // The assembled data belongs to libwebp and is freed with WebPDataClear, so it is copied
    // first.
    Bytes out(assembled.bytes, assembled.bytes + assembled.size);
    WebPDataClear(&assembled);
    return out;
}

// --- HEIF ----------------------------------------------------------------------------------

namespace {

// Passes libheif's own text on; the test for null matters because building a string from a null
// pointer is undefined.
void HeifCheck(const heif_error& e) {
    if (e.code != heif_error_Ok) Fail(std::string("heif: ") + (e.message ? e.message : "?"));
}

// libheif may deliver the file in one or more pieces. user is the Bytes given to
// heif_context_write.
heif_error HeifWrite(heif_context*, const void* data, size_t size, void* user) {
    auto* out = static_cast<Bytes*>(user);
    const auto* bytes = static_cast<const uint8_t*>(data);
    out->insert(out->end(), bytes, bytes + size);
    return heif_error{heif_error_Ok, heif_suberror_Unspecified, "ok"};
}

// A context to write into and the encoder the options ask for.
struct HeifEncoding {
    std::unique_ptr<heif_context, void (*)(heif_context*)> context{heif_context_alloc(),
                                                                   heif_context_free};
    // Declared after the context, so it is destroyed before it.
    std::unique_ptr<heif_encoder, void (*)(heif_encoder*)> encoder{nullptr, heif_encoder_release};

    explicit HeifEncoding(const HeifOptions& o) {
        heif_encoder* e = nullptr;
        HeifCheck(heif_context_get_encoder_for_format(
            context.get(), o.Av1 ? heif_compression_AV1 : heif_compression_HEVC, &e));
        // Taken over at once: if a later check throws in this constructor, the already built
        // members still release the encoder and the context.
        encoder.reset(e);
        HeifCheck(heif_encoder_set_lossy_quality(e, o.Quality));
        // The result is not checked, so an encoder without this parameter still encodes.
        if (o.Av1) heif_encoder_set_parameter_integer(e, "speed", 8);
        // Null or empty text leaves the encoder's own chroma setting.
        if (o.Chroma != nullptr && *o.Chroma != '\0')
            HeifCheck(heif_encoder_set_parameter_string(e, "chroma", o.Chroma));
    }
};

// --- HEIF grids: libheif (1.15) writes no grids, so its tiles, written as pictures of their
// own, are made into one here by adding the grid item and its boxes to the file's meta box.

uint32_t Be(std::span<const uint8_t> d, size_t at, int bytes) {
    // Reads a big-endian number of up to four bytes. Asking for 0 bytes gives 0, which suits iloc
    // fields that are declared absent.
    if (at + size_t(bytes) > d.size()) Fail("heif grid: box too short");
    uint32_t v = 0;
    for (int i = 0; i < bytes; ++i)
        v = v << 8 | d[at + size_t(i)];
    return v;
}

// The counterpart of Be: keeps the lowest bytes of v, highest first. With 0 bytes it writes
// nothing.
void PutBe(Bytes& out, uint64_t v, int bytes) {
    for (int i = bytes - 1; i >= 0; --i)
        out.push_back(uint8_t(v >> (8 * i)));
}

// A box is its total size, four letters and the body. Passing -1 makes a plain box with an 8-byte
// header; any value from 0 up adds four bytes with the version in the top byte and the flags
// below, so 2 << 24 means version 2 without flags.
Bytes MakeBox(const char* type, const Bytes& body, int fullBoxVersionFlags = -1) {
    const size_t header = fullBoxVersionFlags >= 0 ? 12 : 8;
    Bytes out(header + body.size());
    for (int i = 0; i < 4; ++i) {
        // The size covers the header as well as the body, highest byte first.
        out[size_t(i)] = uint8_t(out.size() >> (24 - 8 * i));
        out[size_t(4 + i)] = uint8_t(type[i]);
        if (header == 12)
            out[size_t(8 + i)] = uint8_t(uint32_t(fullBoxVersionFlags) >> (24 - 8 * i));
    }
    if (!body.empty()) std::memcpy(out.data() + header, body.data(), body.size());
    return out;
}

struct RawBox {
    std::string type;
    // Offsets count from the start of the data given to ChildBoxes, not from the parent box.
    size_t at, size; // of the whole box
};

// Lists the boxes that follow one another between from and to. It does not go into them, and from
// must already be past the parent's header.
std::vector<RawBox> ChildBoxes(std::span<const uint8_t> d, size_t from, size_t to) {
    std::vector<RawBox> boxes;
    while (from + 8 <= to) {
        const uint32_t size = Be(d, from, 4);
        // This also rejects the sizes 0 and 1, which in this format mean "to the end" and "64-bit
        // size follows". Refusing sizes below 8 keeps the loop moving forward.
        if (size < 8 || from + size > to) Fail("heif grid: unexpected box layout");
        boxes.push_back(
            {std::string(reinterpret_cast<const char*>(d.data() + from + 4), 4), from, size});
        from += size;
    }
    return boxes;
}

// The irot/imir properties libheif writes for an EXIF orientation, in its order.
std::vector<std::pair<std::string, uint8_t>> TransformsFor(int orientation) {
    // irot counts quarter turns to the left, so orientation 6, a turn to the right, is 3 and
    // orientation 8 is 1. For 5 and 7 the turn comes before the mirroring, and swapping them would
    // give another picture. Orientation 1 and unknown values need no transform.
    switch (orientation) {
    case 2:
        return {{"imir", 1}};
    case 3:
        return {{"irot", 2}};
    case 4:
        return {{"imir", 0}};
    case 5:
        return {{"irot", 3}, {"imir", 1}};
    case 6:
        return {{"irot", 3}};
    case 7:
        return {{"irot", 3}, {"imir", 0}};
    case 8:
        return {{"irot", 1}};
    default:
        return {};
    }
}

// file: tiles written one after another as top-level pictures with the IDs in tiles (row by
// row). Adds a grid item of width x height made of them, turned by orientation, as the primary
// picture.
Bytes AddGrid(const Bytes& file, const std::vector<heif_item_id>& tiles, int columns, int rows,
              int width, int height, int orientation) {
    const std::span<const uint8_t> d(file);
    // Finds the meta box, the only one that is rebuilt; everything before and after it is copied
    // unchanged.
    size_t metaAt = 0, metaSize = 0;
    for (const RawBox& b : ChildBoxes(d, 0, d.size()))
        if (b.type == "meta") metaAt = b.at, metaSize = b.size;
    if (metaSize == 0) Fail("heif grid: no meta box");
    // Whole child boxes by type, header included. They are edited in place below, while order
    // keeps the sequence in which they are put back.
    std::map<std::string, Bytes> parts;
    std::vector<std::string> order;
    // The 12 skips the meta box's header, which carries a version and flags.
    for (const RawBox& b : ChildBoxes(d, metaAt + 12, metaAt + metaSize)) {
        parts[b.type].assign(d.begin() + b.at, d.begin() + b.at + b.size);
        order.push_back(b.type);
    }
    // The steps below rely on these four boxes. An existing iref is refused because a new one is
    // appended later.
    if (parts.count("iref") || !parts.count("iloc") || !parts.count("iinf") ||
        !parts.count("iprp") || !parts.count("pitm"))
        Fail("heif grid: unexpected meta box");
    // One past the highest tile ID, so it collides with none of the tiles.
    const heif_item_id grid = *std::max_element(tiles.begin(), tiles.end()) + 1;

    // iinf: one more entry, the grid's (version 2 infe).
    Bytes& iinf = parts["iinf"];
    // Byte 8 of a box with a version is that version. Version 0 of iinf counts its entries in two
    // bytes, later ones in four.
    const int countBytes = iinf[8] == 0 ? 2 : 4;
    const uint32_t count = Be(iinf, 12, countBytes);
    Bytes infeBody;
    // The entry holds the item ID, a protection index of 0, the type and an empty name, whose
    // closing zero is the fifth character.
    PutBe(infeBody, grid, 2);
    PutBe(infeBody, 0, 2);
    infeBody.insert(infeBody.end(), {'g', 'r', 'i', 'd', 0});
    Bytes iinfBody;
    PutBe(iinfBody, count + 1, countBytes);
    // The existing entries follow the raised count unchanged, and the new one goes to the end.
    iinfBody.insert(iinfBody.end(), iinf.begin() + 12 + countBytes, iinf.end());
    const Bytes infe = MakeBox("infe", infeBody, 2 << 24);
    iinfBody.insert(iinfBody.end(), infe.begin(), infe.end());
    iinf = MakeBox("iinf", iinfBody, int(uint32_t(iinf[8]) << 24));

    // iref: the grid's tiles, row by row.
    Bytes dimgBody;
    // From the grid to its tiles: the grid's ID, the number of tiles and their IDs. Their order
    // decides where a reader places each tile.
    PutBe(dimgBody, grid, 2);
    PutBe(dimgBody, tiles.size(), 2);
    for (heif_item_id t : tiles)
        PutBe(dimgBody, t, 2);
    const Bytes iref = MakeBox("iref", MakeBox("dimg", dimgBody), 0);

    // iprp: the grid's size and transforms, associated with it.
    Bytes& iprp = parts["iprp"];
    Bytes ipco, ipma;
    // iprp is a plain box, hence the 8. What is not ipco is taken to be ipma.
    for (const RawBox& b : ChildBoxes(iprp, 8, iprp.size()))
        (b.type == "ipco" ? ipco : ipma).assign(iprp.begin() + b.at, iprp.begin() + b.at + b.size);
    // Properties are referred to by their place in ipco, counting from 1, so the first one added
    // here gets properties + 1.
    const size_t properties = ChildBoxes(ipco, 8, ipco.size()).size();
    Bytes ipcoBody(ipco.begin() + 8, ipco.end());
    Bytes ispe;
    PutBe(ispe, width, 4);
    PutBe(ispe, height, 4);
    const Bytes ispeBox = MakeBox("ispe", ispe, 0);
    ipcoBody.insert(ipcoBody.end(), ispeBox.begin(), ispeBox.end());
    const uint32_t ipmaFlags = Be(ipma, 8, 4);
    const bool wide = (ipmaFlags & 1) != 0; // 15-bit property indices, else 7-bit
    // The top bit of an association tells readers that they may not ignore the property. The
    // transforms get it, the size does not.
    const uint32_t essential = wide ? 0x8000u : 0x80u;
    std::vector<uint32_t> associations = {uint32_t(properties + 1)};
    for (const auto& [type, value] : TransformsFor(orientation)) {
        const Bytes box = MakeBox(type.c_str(), Bytes{value});
        ipcoBody.insert(ipcoBody.end(), box.begin(), box.end());
        // With 10 properties present and orientation 6, the size becomes 11 and the turn 12,
        // stored as 0x8C in the narrow form. The index is computed before push_back enlarges the
        // list.
        associations.push_back(essential | uint32_t(properties + associations.size() + 1));
    }
    // Version 0 means two-byte item IDs, as written below. The sum is the highest index used, and
    // it must not run into the essential bit.
    if ((ipmaFlags >> 24) != 0 || properties + associations.size() >= (wide ? 0x8000u : 0x80u))
        Fail("heif grid: unexpected ipma");
    Bytes ipmaBody;
    PutBe(ipmaBody, Be(ipma, 12, 4) + 1, 4);
    // The old entries start at byte 16, after the header and the count. The grid's entry follows
    // them, which keeps the IDs ascending.
    ipmaBody.insert(ipmaBody.end(), ipma.begin() + 16, ipma.end());
    PutBe(ipmaBody, grid, 2);
    ipmaBody.push_back(uint8_t(associations.size()));
    for (uint32_t a : associations)
        PutBe(ipmaBody, a, wide ? 2 : 1);
    Bytes iprpBody = MakeBox("ipco", ipcoBody);
    const Bytes ipmaBox = MakeBox("ipma", ipmaBody, int(ipmaFlags));
    iprpBody.insert(iprpBody.end(), ipmaBox.begin(), ipmaBox.end());
    iprp = MakeBox("iprp", iprpBody);

    // pitm: the grid is the primary picture.
    Bytes& pitm = parts["pitm"];
    if (pitm[8] != 0) Fail("heif grid: unexpected pitm");
    // Keeps the 12-byte header and replaces the ID. The box stays at 14 bytes, so its size field
    // remains right.
    pitm.resize(12);
    PutBe(pitm, grid, 2);

    // iloc (version 0): every extent moves by what the meta box grows; the grid's data goes into
    // an mdat box of its own at the end of the file.
    const Bytes oldIloc = parts["iloc"];
    if (oldIloc[8] != 0) Fail("heif grid: unexpected iloc");
    // Each of these sizes is half a byte: 0x44 means four-byte offsets and four-byte lengths.
    const int offsetSize = oldIloc[12] >> 4, lengthSize = oldIloc[12] & 15;
    const int baseSize = oldIloc[13] >> 4;
    // The grid's own data: version 0, flags 0 for 16-bit sides, then rows and columns, each stored
    // less one. With the two sides it is 8 bytes long.
    Bytes gridData = {0, 0, uint8_t(rows - 1), uint8_t(columns - 1)};
    PutBe(gridData, width, 2);
    PutBe(gridData, height, 2);
    // Copies the old location table with its offsets moved by shift and adds the grid's entry.
    // This relies on the items' data lying behind the meta box.
    auto buildIloc = [&](int64_t shift, uint64_t gridOffset) {
        Bytes body(oldIloc.begin() + 12, oldIloc.begin() + 14);
        const uint32_t items = Be(oldIloc, 14, 2);
        PutBe(body, items + 1, 2);
        // After the 12-byte header, two bytes of field sizes and the two-byte count.
        size_t at = 16;
        for (uint32_t i = 0; i < items; ++i) {
            PutBe(body, Be(oldIloc, at, 2), 2);     // item ID
            PutBe(body, Be(oldIloc, at + 2, 2), 2); // data reference index
            at += 4;
            uint64_t base = baseSize ? Be(oldIloc, at, baseSize) : 0;
            at += size_t(baseSize);
            // The shift may be added only once: to the base offset when there is one, otherwise to
            // each extent.
            if (baseSize) PutBe(body, base + uint64_t(shift), baseSize);
            const uint32_t extents = Be(oldIloc, at, 2);
            PutBe(body, extents, 2);
            at += 2;
            for (uint32_t e = 0; e < extents; ++e) {
                const uint64_t offset = Be(oldIloc, at, offsetSize);
                PutBe(body, baseSize ? offset : offset + uint64_t(shift), offsetSize);
                PutBe(body, Be(oldIloc, at + size_t(offsetSize), lengthSize), lengthSize);
                at += size_t(offsetSize + lengthSize);
            }
        }
        // The grid's entry: its ID, the same file as data source, no base, and one extent at
        // gridOffset.
        PutBe(body, grid, 2);
        PutBe(body, 0, 2);
        if (baseSize) PutBe(body, 0, baseSize);
        PutBe(body, 1, 2);
        PutBe(body, gridOffset, offsetSize);
        PutBe(body, gridData.size(), lengthSize);
        return MakeBox("iloc", body, 0);
    };
    // Rebuilds the whole file around a new meta box. It can be called repeatedly because the boxes
    // it reads, other than iloc, no longer change.
    auto assemble = [&](int64_t shift, uint64_t gridOffset) {
        parts["iloc"] = buildIloc(shift, gridOffset);
        Bytes metaBody;
        for (const std::string& type : order)
            metaBody.insert(metaBody.end(), parts[type].begin(), parts[type].end());
        // iref was not among the original children, so it is appended after them.
        metaBody.insert(metaBody.end(), iref.begin(), iref.end());
        Bytes out(file.begin(), file.begin() + std::ptrdiff_t(metaAt));
        const Bytes meta = MakeBox("meta", metaBody, 0);
        out.insert(out.end(), meta.begin(), meta.end());
        out.insert(out.end(), file.begin() + std::ptrdiff_t(metaAt + metaSize), file.end());
        return out;
    };
    // Offsets have a fixed width, so the meta box has the same size whatever the numbers are. A
    // first pass with zeros therefore shows by how much the file grows.
    const int64_t shift = int64_t(assemble(0, 0).size()) - int64_t(file.size());
    Bytes out = assemble(shift, 0);
    // The new mdat box starts where the file ends now, and its data 8 bytes later. If a file of
    // 5000 bytes grows by 120, the box is at 5120 and the grid's data at 5128.
    out = assemble(shift, out.size() + 8);
    const Bytes mdat = MakeBox("mdat", gridData);
    out.insert(out.end(), mdat.begin(), mdat.end());
    return out;
}

// Encodes each tile as a top-level picture of its own, writes the file and lets AddGrid join them.
Bytes WriteHeifGrid(const Pixels& p, const HeifOptions& o) {
    // libheif writes a picture whose sides are not multiples of 64 as a grid of its own.
    if (o.Alpha || o.TileWidth % 64 != 0 || o.TileHeight <= 0 || o.TileHeight % 64 != 0)
        Fail("heif grid: tiles of multiples of 64 pixels and no alpha");
    // Rounded up so that a partial column counts: 1000 pixels in tiles of 512 need 2.
    const int columns = (p.Width + o.TileWidth - 1) / o.TileWidth;
    const int rows = (p.Height + o.TileHeight - 1) / o.TileHeight;
    // The grid data stores rows - 1 and columns - 1 in one byte each.
    if (columns > 256 || rows > 256) Fail("heif grid: too many tiles");
    const HeifEncoding session(o);
    heif_context* const ctx = session.context.get();
    heif_encoder* const encoder = session.encoder.get();
    for (int r = 0; r < rows; ++r)
        for (int c = 0; c < columns; ++c) {
            heif_image* image = nullptr;
            HeifCheck(heif_image_create(o.TileWidth, o.TileHeight, heif_colorspace_RGB,
                                        heif_chroma_interleaved_RGB, &image));
            // From here on the image is released at the end of each round, even if a later call
            // throws.
            std::unique_ptr<heif_image, void (*)(const heif_image*)> img(image, heif_image_release);
            HeifCheck(heif_image_add_plane(image, heif_channel_interleaved, o.TileWidth,
                                           o.TileHeight, 8));
            // Rows may be longer in memory than their pixels, so the address uses the stride and
            // not TileWidth * 3.
            int stride = 0;
            uint8_t* plane = heif_image_get_plane(image, heif_channel_interleaved, &stride);
            // Beyond the picture the tile repeats its last pixels, as encoders pad.
            for (int y = 0; y < o.TileHeight; ++y)
                for (int x = 0; x < o.TileWidth; ++x) {
                    // Held at the last column: in a picture 1000 wide, the second 512-pixel tile
                    // covers 512 to 1023, and the places from 1000 on repeat pixel 999.
                    const int32_t sx = std::min(c * o.TileWidth + x, p.Width - 1);
                    const int32_t sy = std::min(r * o.TileHeight + y, p.Height - 1);
                    const uint32_t px = p.Argb[size_t(sy) * p.Width + sx];
                    uint8_t* q = plane + size_t(y) * stride + size_t(x) * 3;
                    q[0] = uint8_t(px >> 16), q[1] = uint8_t(px >> 8), q[2] = uint8_t(px);
                }
            // Adds the tile to the same context, so the file ends up with one picture per tile.
            HeifCheck(heif_context_encode_image(ctx, image, encoder, nullptr, nullptr));
        }
    std::vector<heif_item_id> tiles(size_t(rows) * columns);
    if (heif_context_get_list_of_top_level_image_IDs(ctx, tiles.data(), int(tiles.size())) !=
        int(tiles.size()))
        Fail("heif grid: tiles missing");
    // IDs rise in the order of encoding, so sorting restores the row-by-row order that AddGrid
    // needs.
    std::sort(tiles.begin(), tiles.end());
    Bytes out;
    heif_writer writer{1, HeifWrite};
    HeifCheck(heif_context_write(ctx, &writer, &out));
    // Gets the true size of the picture, not that of the tiles together, so readers cut off the
    // padding.
    return AddGrid(out, tiles, columns, rows, p.Width, p.Height, o.Orientation);
}

} // namespace

Bytes WriteHeif(const Pixels& p, const HeifOptions& o) {
    Check(p);
    // A tile width above 0 selects the grid path, which has stricter rules for alpha and sizes.
    if (o.TileWidth > 0) return WriteHeifGrid(p, o);
    const HeifEncoding session(o);
    heif_context* const ctx = session.context.get();
    heif_encoder* const encoder = session.encoder.get();
    heif_image* image = nullptr;
    HeifCheck(heif_image_create(
        p.Width, p.Height, heif_colorspace_RGB,
        o.Alpha ? heif_chroma_interleaved_RGBA : heif_chroma_interleaved_RGB, &image));
    std::unique_ptr<heif_image, void (*)(const heif_image*)> img(image, heif_image_release);
    HeifCheck(heif_image_add_plane(image, heif_channel_interleaved, p.Width, p.Height, 8));
    int stride = 0;
    uint8_t* plane = heif_image_get_plane(image, heif_channel_interleaved, &stride);
    const Bytes bytes = Interleaved(p, o.Alpha);
    const size_t rowBytes = size_t(p.Width) * (o.Alpha ? 4 : 3);
    // Copied row by row because the library's rows may carry padding that Interleaved does not
    // have.
    for (int32_t y = 0; y < p.Height; ++y)
        std::memcpy(plane + size_t(y) * stride, bytes.data() + y * rowBytes, rowBytes);
    std::unique_ptr<heif_encoding_options, void (*)(heif_encoding_options*)> options(
        heif_encoding_options_alloc(), heif_encoding_options_free);
    // The enum uses the EXIF numbers, so a cast is enough. libheif turns the value into transform
    // properties.
    options->image_orientation = static_cast<heif_orientation>(o.Orientation);
    options->save_alpha_channel = o.Alpha ? 1 : 0;
    // Declared outside the if because options only points to the profile, which has to exist until
    // the encoding is done.
    std::unique_ptr<heif_color_profile_nclx, void (*)(heif_color_profile_nclx*)> nclx(
        nullptr, heif_nclx_color_profile_free);
    // A negative matrix leaves the colour profile to libheif, and FullRange then has no effect.
    if (o.Matrix >= 0) {
        nclx.reset(heif_nclx_color_profile_alloc());
        HeifCheck(heif_nclx_color_profile_set_matrix_coefficients(nclx.get(), uint16_t(o.Matrix)));
        nclx->full_range_flag = o.FullRange ? 1 : 0;
        options->output_nclx_profile = nclx.get();
    }
    HeifCheck(heif_context_encode_image(ctx, image, encoder, options.get(), nullptr));
    Bytes out;
    heif_writer writer{1, HeifWrite};
    HeifCheck(heif_context_write(ctx, &writer, &out));
    return out;
}

// --- TIFF ----------------------------------------------------------------------------------

namespace {

// Stands in for a file: libtiff reads, writes and seeks through the functions below, each of which
// gets a pointer to this as its handle.
struct MemoryOut {
    Bytes data;
    toff_t pos = 0;
};

// Gives fewer bytes than asked near the end and 0 past it, as a file would.
tmsize_t TiffRead(thandle_t h, void* buf, tmsize_t n) {
    auto* m = static_cast<MemoryOut*>(h);
    const toff_t avail = m->pos < m->data.size() ? m->data.size() - m->pos : 0;
    const toff_t k = std::min<toff_t>(avail, toff_t(n));
    std::memcpy(buf, m->data.data() + m->pos, size_t(k));
    m->pos += k;
    return tmsize_t(k);
}
// Extends the data only when the write goes past the end, so going back to fill in an offset
// overwrites in place. A gap left by a seek is filled with zeros.
tmsize_t TiffWrite(thandle_t h, void* buf, tmsize_t n) {
    auto* m = static_cast<MemoryOut*>(h);
    if (m->pos + toff_t(n) > m->data.size()) m->data.resize(size_t(m->pos + n));
    std::memcpy(m->data.data() + m->pos, buf, size_t(n));
    m->pos += toff_t(n);
    return n;
}
// SEEK_SET needs no case, as off is then already the position. toff_t is unsigned, so a step back
// arrives as a large number and the addition wraps to the right place.
toff_t TiffSeek(thandle_t h, toff_t off, int whence) {
    auto* m = static_cast<MemoryOut*>(h);
    if (whence == SEEK_CUR) off += m->pos;
    if (whence == SEEK_END) off += m->data.size();
    m->pos = off;
    return off;
}
// Nothing to close: the MemoryOut belongs to WriteTiff and is read after this.
int TiffClose(thandle_t) {
    return 0;
}
toff_t TiffSize(thandle_t h) {
    return static_cast<MemoryOut*>(h)->data.size();
}
// Returning 0 says that mapping is not available, so libtiff uses TiffRead instead.
int TiffMap(thandle_t, void**, toff_t*) {
    return 0;
}
void TiffUnmap(thandle_t, void*, toff_t) {}

// The 1 marks the message as handled, which keeps libtiff from passing it to its global handler
// and printing it.
int TiffQuiet(TIFF*, void*, const char*, const char*, va_list) {
    return 1;
}

// Writes one complete page at the file's current end; calling it again adds another. The tags come
// before the pixel data because libtiff fixes the layout with the first row or tile.
void WriteTiffPage(TIFF* tif, const Pixels& p, const TiffOptions& o) {
    using K = TiffOptions::Kind;
    // RGB is the starting point. Bilevel and palette pictures replace the bit depth from the
    // options with 1 and 8.
    int samples = 3, photometric = PHOTOMETRIC_RGB, bits = o.BitDepth;
    switch (o.Type) {
    case K::Rgb:
        break;
    case K::Rgba:
        samples = 4;
        break;
    case K::Grey:
        samples = 1, photometric = PHOTOMETRIC_MINISBLACK;
        break;
    case K::Bilevel:
        samples = 1, photometric = PHOTOMETRIC_MINISBLACK, bits = 1;
        break;
    case K::Palette:
        samples = 1, photometric = PHOTOMETRIC_PALETTE, bits = 8;
        break;
    case K::Cmyk:
        samples = 4, photometric = PHOTOMETRIC_SEPARATED;
        break;
    }
    TIFFSetField(tif, TIFFTAG_IMAGEWIDTH, uint32_t(p.Width));
    TIFFSetField(tif, TIFFTAG_IMAGELENGTH, uint32_t(p.Height));
    TIFFSetField(tif, TIFFTAG_SAMPLESPERPIXEL, samples);
    TIFFSetField(tif, TIFFTAG_BITSPERSAMPLE, bits);
    TIFFSetField(tif, TIFFTAG_PHOTOMETRIC, photometric);
    TIFFSetField(tif, TIFFTAG_PLANARCONFIG, PLANARCONFIG_CONTIG);
    TIFFSetField(tif, TIFFTAG_ORIENTATION, o.Orientation);
    if (o.Type == K::Rgba) {
        // Marks the fourth sample as alpha that has not been multiplied into the colours, as is
        // the case for these pixels.
        const uint16_t extra = EXTRASAMPLE_UNASSALPHA;
        TIFFSetField(tif, TIFFTAG_EXTRASAMPLES, 1, &extra);
    }
    if (o.Type == K::Cmyk) TIFFSetField(tif, TIFFTAG_INKSET, INKSET_CMYK);
    const int compression = o.Compression == TiffOptions::Packing::Lzw ? COMPRESSION_LZW
                            : o.Compression == TiffOptions::Packing::Deflate
                                ? COMPRESSION_ADOBE_DEFLATE
                                : COMPRESSION_NONE;
    TIFFSetField(tif, TIFFTAG_COMPRESSION, compression);
    std::map<uint32_t, int> index;
    if (o.Type == K::Palette) {
        // The colour map must have an entry for each 8-bit index, so all 256 exist and unused ones
        // stay black.
        std::vector<uint16_t> red(256), green(256), blue(256);
        for (uint32_t px : p.Argb) {
            // Alpha is ignored here and in the lookup below, so both use the same opaque key.
            if (index.count(px | 0xFF000000u)) continue;
            if (index.size() == 256) Fail("tiff: too many colours");
            const int i = int(index.size());
            index[px | 0xFF000000u] = i;
            // Colour map values have 16 bits; 257 maps 255 to exactly 65535.
            red[i] = uint16_t(R(px) * 257), green[i] = uint16_t(G(px) * 257),
            blue[i] = uint16_t(B(px) * 257);
        }
        TIFFSetField(tif, TIFFTAG_COLORMAP, red.data(), green.data(), blue.data());
    }
    // The stored bytes of each row.
    const size_t rowBytes = (size_t(p.Width) * samples * bits + 7) / 8;
    // Zeroed because bilevel pixels only ever set bits.
    std::vector<Bytes> rows(size_t(p.Height), Bytes(rowBytes, 0));
    for (int32_t y = 0; y < p.Height; ++y)
        for (int32_t x = 0; x < p.Width; ++x) {
            const uint32_t px = p.Argb[size_t(y) * p.Width + x];
            uint8_t s[4] = {R(px), G(px), B(px), A(px)};
            if (o.Type == K::Grey || o.Type == K::Bilevel) s[0] = G(px);
            if (o.Type == K::Palette) s[0] = uint8_t(index.at(px | 0xFF000000u));
            if (o.Type == K::Cmyk) {
                // Ink without black: C = 255 - R, and so on.
                s[0] = uint8_t(255 - R(px)), s[1] = uint8_t(255 - G(px)),
                s[2] = uint8_t(255 - B(px)), s[3] = 0;
            }
            Bytes& row = rows[y];
            for (int c = 0; c < samples; ++c) {
                const size_t sample = size_t(x) * samples + c;
                if (bits == 16) {
                    row[2 * sample] = s[c]; // the same byte twice: endianness does not matter
                    row[2 * sample + 1] = s[c];
                } else if (bits == 8) {
                    row[sample] = s[c];
                } else if (s[c] >= 128) {
                    // Values from 128 up become 1, white in this photometric type. The leftmost
                    // pixel has the highest bit: pixel 10 is 0x20 in byte 1.
                    row[sample / 8] |= uint8_t(0x80 >> (sample % 8));
                }
            }
        }
    if (o.Tiled) {
        TIFFSetField(tif, TIFFTAG_TILEWIDTH, 16);
        TIFFSetField(tif, TIFFTAG_TILELENGTH, 16);
        const size_t pixelBytes = size_t(samples) * bits / 8;
        // The copy below moves whole pixels and cannot split a byte, so bilevel pictures are
        // refused.
        if (bits < 8) Fail("tiff: tiles need whole bytes");
        Bytes tile(16 * 16 * pixelBytes);
        for (int32_t ty = 0; ty < p.Height; ty += 16)
            for (int32_t tx = 0; tx < p.Width; tx += 16) {
                // Tiles always have their full size. Clearing first leaves zeros, and not the
                // previous tile's pixels, beyond the right and bottom edges.
                std::fill(tile.begin(), tile.end(), 0);
                for (int32_t y = 0; y < 16 && ty + y < p.Height; ++y)
                    for (int32_t x = 0; x < 16 && tx + x < p.Width; ++x)
                        std::memcpy(&tile[(size_t(y) * 16 + x) * pixelBytes],
                                    &rows[ty + y][size_t(tx + x) * pixelBytes], pixelBytes);
                if (TIFFWriteTile(tif, tile.data(), uint32_t(tx), uint32_t(ty), 0, 0) < 0)
                    Fail("tiff: tile");
            }
    } else {
        TIFFSetField(tif, TIFFTAG_ROWSPERSTRIP, o.RowsPerStrip);
        // Rows have to go in order, since compressed strips cannot be written out of sequence.
        for (int32_t y = 0; y < p.Height; ++y)
            if (TIFFWriteScanline(tif, rows[y].data(), uint32_t(y), 0) < 0) Fail("tiff: row");
    }
    // Ends the page and clears the tags, so a second page starts afresh and sets them all again.
    if (!TIFFWriteDirectory(tif)) Fail("tiff: directory");
}

} // namespace

Bytes WriteTiff(const Pixels& p, const TiffOptions& o) {
    Check(p);
    // Declared before the TIFF is opened because libtiff keeps its address until TIFFClose.
    MemoryOut m;
    TIFFOpenOptions* options = TIFFOpenOptionsAlloc();
    // Handlers for this file only; the process-wide ones stay unchanged. Errors reach the caller
    // through the return values tested in WriteTiffPage.
    TIFFOpenOptionsSetErrorHandlerExtR(options, TiffQuiet, nullptr);
    TIFFOpenOptionsSetWarningHandlerExtR(options, TiffQuiet, nullptr);
    TIFF* tif = TIFFClientOpenExt("memory", "w", &m, TiffRead, TiffWrite, TiffSeek, TiffClose,
                                  TiffSize, TiffMap, TiffUnmap, options);
    TIFFOpenOptionsFree(options);
    if (tif == nullptr) Fail("tiff: open");
    try {
        WriteTiffPage(tif, p, o);
        if (o.SecondPage) {
            const std::vector<uint32_t> flipped = UpsideDown(p);
            WriteTiffPage(tif, {p.Width, p.Height, flipped}, o);
        }
    } catch (...) {
        // Releases libtiff's handle before the exception goes on.
        TIFFClose(tif);
        throw;
    }
    // Closing may still write, so the data is taken only afterwards.
    TIFFClose(tif);
    return m.data;
}

// --- JPEG XL -------------------------------------------------------------------------------

Bytes WriteJxl(const Pixels& p, const JxlOptions& o) {
    Check(p);
    std::unique_ptr<JxlEncoder, void (*)(JxlEncoder*)> enc(JxlEncoderCreate(nullptr),
                                                           JxlEncoderDestroy);
    if (!enc) Fail("jxl: encoder");
    JxlBasicInfo info;
    JxlEncoderInitBasicInfo(&info);
    info.xsize = uint32_t(p.Width);
    info.ysize = uint32_t(p.Height);
    info.bits_per_sample = 8;
    info.num_color_channels = o.Grey ? 1 : 3;
    info.alpha_bits = o.Alpha ? 8 : 0;
    info.num_extra_channels = o.Alpha ? 1 : 0;
    // Lossless coding needs the original colour space; with false, libjxl converts to its own and
    // the values would not come back exactly.
    info.uses_original_profile = o.Lossless ? JXL_TRUE : JXL_FALSE;
    info.orientation = static_cast<JxlOrientation>(o.Orientation);
    if (o.Animated) {
        info.have_animation = JXL_TRUE;
        // Ten ticks a second; with a duration of 1 each frame lasts 100 ms, as in the WebP
        // animation.
        info.animation.tps_numerator = 10;
        info.animation.tps_denominator = 1;
    }
    // libjxl wants the basic info first, then the colour encoding, and both before any frame.
    if (JxlEncoderSetBasicInfo(enc.get(), &info) != JXL_ENC_SUCCESS) Fail("jxl: basic info");
    JxlColorEncoding colour;
    JxlColorEncodingSetToSRGB(&colour, o.Grey ? JXL_TRUE : JXL_FALSE);
    if (JxlEncoderSetColorEncoding(enc.get(), &colour) != JXL_ENC_SUCCESS) Fail("jxl: colour");
    JxlEncoderFrameSettings* settings = JxlEncoderFrameSettingsCreate(enc.get(), nullptr);
    JxlEncoderFrameSettingsSetOption(settings, JXL_ENC_FRAME_SETTING_EFFORT, o.Effort);
    // Lossless and distance exclude each other, so the distance is used only for lossy files.
    if (o.Lossless)
        JxlEncoderSetFrameLossless(settings, JXL_TRUE);
    else
        JxlEncoderSetFrameDistance(settings, o.Distance);
    // Must agree with the bytes Interleaved produces: 1 for grey, 3 for colour, and one more with
    // alpha.
    const uint32_t channels = (o.Grey ? 1 : 3) + (o.Alpha ? 1 : 0);
    const JxlPixelFormat format{channels, JXL_TYPE_UINT8, JXL_NATIVE_ENDIAN, 0};
    // Outside the loop, so the pixels exist for as long as the second frame uses them.
    std::vector<uint32_t> flipped;
    const int frames = o.Animated ? 2 : 1;
    for (int f = 0; f < frames; ++f) {
        if (f == 1) flipped = UpsideDown(p);
        const Pixels frame = f == 0 ? p : Pixels{p.Width, p.Height, flipped};
        const Bytes bytes = Interleaved(frame, o.Alpha, o.Grey);
        if (o.Animated) {
            JxlFrameHeader header;
            JxlEncoderInitFrameHeader(&header);
            // The header applies to the next frame added with these settings, so it is set again
            // for each one.
            header.duration = 1;
            JxlEncoderSetFrameHeader(settings, &header);
        }
        if (JxlEncoderAddImageFrame(settings, &format, bytes.data(), bytes.size()) !=
            JXL_ENC_SUCCESS)
            Fail("jxl: frame");
    }
    // Tells the encoder that no more frames follow; without it the output could not be finished.
    JxlEncoderCloseInput(enc.get());
    Bytes out(4096);
    uint8_t* next = out.data();
    size_t avail = out.size();
    for (;;) {
        // Moves next forward and lowers avail by what was written. A full buffer is reported as a
        // need for more output and is no error.
        const JxlEncoderStatus s = JxlEncoderProcessOutput(enc.get(), &next, &avail);
        if (s == JXL_ENC_SUCCESS) break;
        if (s != JXL_ENC_NEED_MORE_OUTPUT) Fail("jxl: encode");
        // Taken before the resize, which may move the buffer and leave next pointing at freed
        // memory.
        const size_t used = size_t(next - out.data());
        // Doubling keeps the number of rounds small: 10000 bytes need 4096, then 8192, then 16384.
        out.resize(out.size() * 2);
        next = out.data() + used;
        avail = out.size() - used;
    }
    // Cuts off the unused end of the buffer.
    out.resize(size_t(next - out.data()));
    return out;
}

} // namespace lumadeck::writers

// Programs built with the leak checker that write HEIC files: x265 keeps an allocation of its
// own to the end of the process (it is no leak of the program's). The checker asks for this
// list when it starts.
extern "C" const char* __lsan_default_suppressions() {
    // One rule per line. The text after "leak:" is matched against the names in a leak's call
    // stack, the library's file name among them, so leaks elsewhere are still reported.
    return "leak:libx265.so\n";
}
