#include "JpegCodec.h"

#include "Errors.h"
#include "Orientation.h"

#include <algorithm>
#include <bit>
#include <csetjmp>
#include <cstring>
#include <string>
#include <vector>

// jpeglib.h needs size_t and FILE declared first, and jerror.h needs jpeglib.h's jconfig.h
// (its list of messages depends on the library's configuration).
// clang-format off
#include <cstddef>
#include <cstdio>
#include <jpeglib.h>
#include <jerror.h>
// clang-format on

namespace lumadeck {
namespace {

// libjpeg reports errors through error_exit, which must not return. Ours longjmps back to the
// Guarded call that is running; everything C++ lives outside the guarded calls, so nothing
// with a destructor is ever jumped over.
struct ErrorManager {
    jpeg_error_mgr pub; // first, so a j_common_ptr's err can be cast back
    jmp_buf jump;
    char message[JMSG_LENGTH_MAX];
};

[[noreturn]] void FailWith(j_common_ptr cinfo) {
    auto* err = reinterpret_cast<ErrorManager*>(cinfo->err);
    (*cinfo->err->format_message)(cinfo, err->message);
    longjmp(err->jump, 1);
}

void OnErrorExit(j_common_ptr cinfo) {
    FailWith(cinfo);
}

// Warnings that mean picture data is missing or corrupt: libjpeg would fill the rest with
// grey and carry on, which would show a damaged picture as if it had loaded.
bool IsFatalWarning(int code) {
    return code == JWRN_JPEG_EOF || code == JWRN_HIT_MARKER || code == JWRN_HUFF_BAD_CODE ||
           code == JWRN_ARITH_BAD_CODE;
}

void OnEmitMessage(j_common_ptr cinfo, int msgLevel) {
    if (msgLevel < 0) {
        if (IsFatalWarning(cinfo->err->msg_code)) FailWith(cinfo);
        cinfo->err->num_warnings++;
    }
    // Trace messages and harmless warnings are dropped: a library must not print.
}

void OnOutputMessage(j_common_ptr) {}

void OnProgressMonitor(j_common_ptr cinfo) {
    if (!cinfo->is_decompressor) return;
    auto* dinfo = reinterpret_cast<j_decompress_ptr>(cinfo);
    if (dinfo->input_scan_number > JpegCodec::kMaxScans) {
        auto* err = reinterpret_cast<ErrorManager*>(cinfo->err);
        std::snprintf(err->message, sizeof err->message, "too many progressive scans");
        longjmp(err->jump, 1);
    }
}

struct Session {
    jpeg_decompress_struct cinfo{};
    ErrorManager err{};
    jpeg_progress_mgr progress{};
    bool created = false;

    Session() {
        cinfo.err = jpeg_std_error(&err.pub);
        err.pub.error_exit = OnErrorExit;
        err.pub.emit_message = OnEmitMessage;
        err.pub.output_message = OnOutputMessage;
        progress.progress_monitor = OnProgressMonitor;
    }
    ~Session() {
        if (created) jpeg_destroy_decompress(&cinfo);
    }
    Session(const Session&) = delete;
    Session& operator=(const Session&) = delete;
};

// Runs f, which calls into libjpeg; a libjpeg error becomes an Error here. f must not create
// objects with destructors (a longjmp out of it would skip them).
template <class F> void Guarded(Session& s, F&& f) {
    if (setjmp(s.err.jump) != 0) throw Error(std::string("JPEG-Fehler: ") + s.err.message);
    f();
}

bool IsExif(const uint8_t* data, size_t size) {
    static const uint8_t kExif[6] = {'E', 'x', 'i', 'f', 0, 0};
    return size >= 6 && std::memcmp(data, kExif, 6) == 0;
}

struct Header {
    int32_t storedWidth = 0;
    int32_t storedHeight = 0;
    int orientation = 1;
    bool cmyk = false;

    // Orientations 5 to 8 swap the sides.
    bool Transposed() const { return orientation >= 5; }
    int32_t UprightWidth() const { return Transposed() ? storedHeight : storedWidth; }
    int32_t UprightHeight() const { return Transposed() ? storedWidth : storedHeight; }
};

Header ReadHeader(Session& s, std::span<const uint8_t> data, int64_t maxPixels) {
    if (data.empty()) throw Error("JPEG-Fehler: leere Datei");
    Guarded(s, [&] {
        s.created = true;
        jpeg_create_decompress(&s.cinfo);
        s.cinfo.progress = &s.progress;
        jpeg_mem_src(&s.cinfo, data.data(), static_cast<unsigned long>(data.size()));
        jpeg_save_markers(&s.cinfo, JPEG_APP0 + 1, 0xFFFF);
        jpeg_read_header(&s.cinfo, TRUE);
    });
    Header h;
    CheckImageSize(s.cinfo.image_width, s.cinfo.image_height, maxPixels);
    h.storedWidth = static_cast<int32_t>(s.cinfo.image_width);
    h.storedHeight = static_cast<int32_t>(s.cinfo.image_height);
    switch (s.cinfo.jpeg_color_space) {
    case JCS_GRAYSCALE:
    case JCS_YCbCr:
    case JCS_RGB:
        break;
    case JCS_CMYK:
    case JCS_YCCK:
        h.cmyk = true;
        break;
    default:
        throw Error("JPEG-Fehler: Farbraum wird nicht unterstützt");
    }
    for (jpeg_saved_marker_ptr m = s.cinfo.marker_list; m != nullptr; m = m->next) {
        // The first Exif segment counts; others (XMP also uses APP1) are skipped.
        if (m->marker != JPEG_APP0 + 1 || !IsExif(m->data, m->data_length)) continue;
        h.orientation = ExifOrientation({m->data, m->data_length});
        break;
    }
    return h;
}

// Where stored pixel (x, y) of a w x h stored picture goes in the upright picture.
struct Placement {
    int orientation;
    int32_t w, h;     // stored size
    int32_t outWidth; // upright width
    // Stored pixel x of stored row y goes to index base + x * step of the upright pixels.
    void RowMapping(int32_t y, int64_t& base, int64_t& step) const {
        const int64_t W = outWidth;
        switch (orientation) {
        default:
        case 1:
            base = int64_t{y} * W;
            step = 1;
            break;
        case 2:
            base = int64_t{y} * W + (w - 1);
            step = -1;
            break;
        case 3:
            base = int64_t{h - 1 - y} * W + (w - 1);
            step = -1;
            break;
        case 4:
            base = int64_t{h - 1 - y} * W;
            step = 1;
            break;
        case 5: // to (y, x)
            base = y;
            step = W;
            break;
        case 6: // to (h-1-y, x)
            base = (h - 1 - y);
            step = W;
            break;
        case 7: // to (h-1-y, w-1-x)
            base = int64_t{w - 1} * W + (h - 1 - y);
            step = -W;
            break;
        case 8: // to (y, w-1-x)
            base = int64_t{w - 1} * W + y;
            step = -W;
            break;
        }
    }
};

inline uint32_t Mul255(uint32_t a, uint32_t b) {
    uint32_t t = a * b + 128;
    return (t + (t >> 8)) >> 8;
}

} // namespace

const JpegCodec& JpegCodec::instance() {
    static const JpegCodec codec;
    return codec;
}

bool JpegCodec::sniff(std::span<const uint8_t> data) const {
    return data.size() >= 3 && data[0] == 0xFF && data[1] == 0xD8 && data[2] == 0xFF;
}

int JpegCodec::ScaleFor(int32_t width, int32_t height, int32_t minWidth, int32_t minHeight) {
    if (minWidth <= 0 || minHeight <= 0) return 8;
    for (int n = 1; n < 8; ++n) {
        // libjpeg rounds scaled sizes up.
        const int64_t w = (int64_t{width} * n + 7) / 8;
        const int64_t h = (int64_t{height} * n + 7) / 8;
        if (w >= minWidth && h >= minHeight) return n;
    }
    return 8;
}

ImageInfo JpegCodec::decodedSize(const ImageInfo& full, int32_t minWidth, int32_t minHeight) const {
    const int n = ScaleFor(full.Width, full.Height, minWidth, minHeight);
    return ImageInfo{static_cast<int32_t>((int64_t{full.Width} * n + 7) / 8),
                     static_cast<int32_t>((int64_t{full.Height} * n + 7) / 8)};
}

ImageInfo JpegCodec::probe(std::span<const uint8_t> data) const {
    Session s;
    Header h = ReadHeader(s, data, kMaxImagePixels);
    // The scan data starts where the header reader stopped. Entropy-coded data never holds
    // the byte pair FF D9 (a data FF is always followed by 00 or a restart marker), so a file
    // without an end marker after that point was cut short.
    const uint8_t* p = s.cinfo.src->next_input_byte;
    const uint8_t* end = data.data() + data.size();
    bool sawEnd = false;
    while (p < end) {
        p = static_cast<const uint8_t*>(std::memchr(p, 0xFF, static_cast<size_t>(end - p)));
        if (p == nullptr || end - p < 2) break;
        if (p[1] == 0xD9) {
            sawEnd = true;
            break;
        }
        ++p;
    }
    if (!sawEnd) throw Error("JPEG-Fehler: Datei ist unvollständig");
    return ImageInfo{h.UprightWidth(), h.UprightHeight()};
}

PixelImage JpegCodec::decode(std::span<const uint8_t> data, const DecodeOptions& options) const {
    Session s;
    const Header h = ReadHeader(s, data, options.MaxPixels);
    const int n =
        ScaleFor(h.UprightWidth(), h.UprightHeight(), options.MinWidth, options.MinHeight);

    s.cinfo.scale_num = static_cast<unsigned>(n);
    s.cinfo.scale_denom = 8;
    s.cinfo.dct_method = JDCT_ISLOW;
    if (h.cmyk) {
        s.cinfo.out_color_space = JCS_CMYK;
    } else {
        // Four bytes per pixel in the order that reads as 0xAARRGGBB on this machine, so
        // upright pictures decode straight into their final rows.
        s.cinfo.out_color_space =
            std::endian::native == std::endian::little ? JCS_EXT_BGRA : JCS_EXT_ARGB;
    }
    Guarded(s, [&] { jpeg_start_decompress(&s.cinfo); });

    const int32_t w = static_cast<int32_t>(s.cinfo.output_width);
    const int32_t hgt = static_cast<int32_t>(s.cinfo.output_height);
    if (s.cinfo.output_components != 4) throw Error("JPEG-Fehler: unerwartetes Ausgabeformat");
    const Placement place{h.orientation, w, hgt, h.Transposed() ? hgt : w};
    PixelImage image = h.Transposed() ? AllocateImage(hgt, w, options.MaxPixels)
                                      : AllocateImage(w, hgt, options.MaxPixels);
    ProgressReporter progress(options.Progress, image.Width, image.Height);

    // Rows go straight into the picture when it needs no turning and no colour conversion;
    // otherwise through a small buffer.
    const bool direct = h.orientation == 1 && !h.cmyk;
    constexpr int kChunk = 16;
    std::vector<uint8_t> buffer;
    if (!direct) buffer.resize(static_cast<size_t>(w) * 4 * kChunk);
    JSAMPROW rows[kChunk];

    while (s.cinfo.output_scanline < s.cinfo.output_height) {
        const int32_t y0 = static_cast<int32_t>(s.cinfo.output_scanline);
        const int count = std::min<int32_t>(kChunk, hgt - y0);
        for (int i = 0; i < count; ++i)
            rows[i] = direct ? reinterpret_cast<JSAMPROW>(image.Row(y0 + i))
                             : buffer.data() + static_cast<size_t>(i) * w * 4;
        JDIMENSION got = 0;
        Guarded(s, [&] { got = jpeg_read_scanlines(&s.cinfo, rows, count); });
        if (got == 0) throw Error("JPEG-Fehler: Datei ist unvollständig");
        if (!direct) {
            for (JDIMENSION i = 0; i < got; ++i) {
                const uint8_t* src = rows[i];
                int64_t base, step;
                place.RowMapping(y0 + static_cast<int32_t>(i), base, step);
                uint32_t* out = image.Pixels.data();
                if (h.cmyk) {
                    // Adobe writes CMYK inverted (0 = full ink); other writers do not.
                    const bool inverted = s.cinfo.saw_Adobe_marker;
                    for (int32_t x = 0; x < w; ++x, src += 4) {
                        uint32_t c = src[0], m = src[1], yy = src[2], k = src[3];
                        if (!inverted) c = 255 - c, m = 255 - m, yy = 255 - yy, k = 255 - k;
                        out[base + x * step] = 0xFF000000u | (Mul255(c, k) << 16) |
                                               (Mul255(m, k) << 8) | Mul255(yy, k);
                    }
                } else {
                    for (int32_t x = 0; x < w; ++x, src += 4)
                        std::memcpy(&out[base + x * step], src, 4);
                }
            }
        }
        progress.update(s.cinfo.output_scanline, hgt);
    }
    // jpeg_finish_decompress is skipped on purpose: every pixel is in, and what follows the
    // last scan (a missing end marker, trailing bytes) does not change the picture.
    progress.finish();
    return image;
}

} // namespace lumadeck
