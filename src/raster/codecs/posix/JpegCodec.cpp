#include "raster/codecs/JpegCodec.h"

#include "raster/codecs/Orientation.h"
#include "raster/codecs/ScaledRows.h"
#include "raster/codecs/posix/JpegCompactCoefficients.h"
#include "util/Errors.h"

#include <algorithm>
#include <bit>
#include <csetjmp>
#include <cstring>
#include <exception>
#include <memory>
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

[[noreturn]] void FailWithText(j_common_ptr cinfo, const char* text) {
    auto* err = reinterpret_cast<ErrorManager*>(cinfo->err);
    std::snprintf(err->message, sizeof err->message, "%s", text);
    longjmp(err->jump, 1);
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

struct Session;
void OnProgressMonitor(j_common_ptr cinfo);

struct Session : JpegClientData {
    jpeg_decompress_struct cinfo{};
    ErrorManager err{};
    jpeg_progress_mgr progress{};
    bool created = false;
    // While a decode runs: where its progress goes, and whom to tell which bytes of data the
    // decoder has passed.
    ProgressReporter* reporter = nullptr;
    const DecodeOptions* options = nullptr;
    const uint8_t* data = nullptr;
    std::exception_ptr failure; // thrown by the progress handler, passed on by Guarded
    std::unique_ptr<JpegCompactCoefficients> compact;

    Session() {
        cinfo.err = jpeg_std_error(&err.pub);
        err.pub.error_exit = OnErrorExit;
        err.pub.emit_message = OnEmitMessage;
        err.pub.output_message = OnOutputMessage;
        progress.progress_monitor = OnProgressMonitor;
        cinfo.client_data = static_cast<JpegClientData*>(this);
    }
    ~Session() {
        if (created) jpeg_destroy_decompress(&cinfo);
    }
    Session(const Session&) = delete;
    Session& operator=(const Session&) = delete;
};

// Called by libjpeg all through a decode, the input passes of a progressive picture included:
// limits the scans, hands out progress (a handler that throws gives the decode up) and tells
// the caller which bytes are behind the decoder.
void OnProgressMonitor(j_common_ptr cinfo) {
    if (!cinfo->is_decompressor) return;
    auto* dinfo = reinterpret_cast<j_decompress_ptr>(cinfo);
    auto* err = reinterpret_cast<ErrorManager*>(cinfo->err);
    if (dinfo->input_scan_number > JpegCodec::kMaxScans) {
        std::snprintf(err->message, sizeof err->message, "too many progressive scans");
        longjmp(err->jump, 1);
    }
    auto* s = static_cast<Session*>(static_cast<JpegClientData*>(cinfo->client_data));
    // The jump back to Guarded comes after the handler has ended: jumping out of a catch block
    // would leave the exception caught for ever (it is never freed).
    bool failed = false;
    try {
        const jpeg_progress_mgr* p = cinfo->progress;
        if (s->reporter != nullptr && p->pass_limit > 0 && p->total_passes > 0) {
            constexpr int64_t kScale = 10000;
            const int64_t done =
                int64_t{p->completed_passes} * kScale + p->pass_counter * kScale / p->pass_limit;
            s->reporter->update(done, int64_t{p->total_passes} * kScale);
        }
        if (s->options != nullptr && s->options->Consumed && s->data != nullptr &&
            dinfo->src != nullptr)
            s->options->Consumed(static_cast<size_t>(dinfo->src->next_input_byte - s->data));
    } catch (...) {
        s->failure = std::current_exception();
        failed = true;
    }
    if (failed) {
        std::snprintf(err->message, sizeof err->message, "abgebrochen");
        longjmp(err->jump, 1);
    }
}

// Runs f, which calls into libjpeg; a libjpeg error becomes an Error here, an exception of
// the progress handler comes out as it is. f must not create objects with destructors (a
// longjmp out of it would skip them).
template <class F> void Guarded(Session& s, F&& f) {
    if (setjmp(s.err.jump) != 0) {
        if (s.failure) std::rethrow_exception(s.failure);
        throw Error(std::string("JPEG-Fehler: ") + s.err.message);
    }
    f();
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
        // What libjpeg may buffer (the coefficients of a progressive picture) is limited; a
        // picture that needs more fails instead of taking the memory.
        s.cinfo.mem->max_memory_to_use = static_cast<long>(kDecoderMemoryLimit);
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
        if (m->marker != JPEG_APP0 + 1 || !IsExif({m->data, m->data_length})) continue;
        h.orientation = ExifOrientation({m->data, m->data_length});
        break;
    }
    return h;
}

// What the kept coefficients of a progressive picture drawn smaller may take: a 24-megapixel
// photo drawn on a 1920 x 1080 screen needs about 25 MB, so it stays within the saver's memory
// goal there; a picture that would need more is skipped like one that fails.
constexpr int64_t kCompactCoefficientLimit = int64_t{32} << 20;

inline uint32_t Mul255(uint32_t a, uint32_t b) {
    uint32_t t = a * b + 128;
    return (t + (t >> 8)) >> 8;
}

} // namespace

ImageInfo JpegCodec::probe(std::span<const uint8_t> data, const DecodeOptions& options) const {
    Session s;
    Header h = ReadHeader(s, data, options.MaxPixels);
    // The scan data starts where the header reader stopped. Entropy-coded data never holds
    // the byte pair FF D9 (a data FF is always followed by 00 or a restart marker), so a file
    // without an end marker after that point was cut short. The search goes through the file
    // in steps, giving back what it has passed and letting the progress handler give up.
    const uint8_t* p = s.cinfo.src->next_input_byte;
    const uint8_t* end = data.data() + data.size();
    constexpr size_t kStep = size_t{16} << 20;
    bool sawEnd = false;
    while (p < end && !sawEnd) {
        const uint8_t* stepEnd = end - p > static_cast<ptrdiff_t>(kStep) ? p + kStep : end;
        while (p < stepEnd) {
            p = static_cast<const uint8_t*>(std::memchr(p, 0xFF, static_cast<size_t>(stepEnd - p)));
            if (p == nullptr) {
                p = stepEnd;
                break;
            }
            if (end - p < 2) {
                p = end;
                break;
            }
            if (p[1] == 0xD9) {
                sawEnd = true;
                break;
            }
            ++p;
        }
        if (options.Consumed) options.Consumed(static_cast<size_t>(p - data.data()));
        if (!sawEnd && p < end && options.Progress)
            options.Progress(DecodeStage::Running, 0,
                             ImageInfo{h.UprightWidth(), h.UprightHeight()});
    }
    if (!sawEnd) throw Error("JPEG-Fehler: Datei ist unvollständig");
    return ImageInfo{h.UprightWidth(), h.UprightHeight()};
}

PixelImage JpegCodec::decode(std::span<const uint8_t> data, const DecodeOptions& options) const {
    Session s;
    const Header h = ReadHeader(s, data, options.MaxPixels);
    // The smallest scale that covers the drawn size is also the quickest way there. A 24 MP
    // photo drawn 1620 x 1080 decodes at 4/8 (which has SIMD reduced IDCTs) at most 8 % faster
    // than at 3/8 with 4:2:0 chroma and more slowly with 4:4:4, and the larger rows would need
    // averaging down (about 20 ms) to look as good as the 3/8 picture stretched.
    const int n =
        ScaleFor(h.UprightWidth(), h.UprightHeight(), options.MinWidth, options.MinHeight);

    s.cinfo.scale_num = static_cast<unsigned>(n);
    s.cinfo.scale_denom = 8;
    s.cinfo.dct_method = JDCT_ISLOW;
    if (h.cmyk) {
        s.cinfo.out_color_space = JCS_CMYK;
    } else {
        // Four bytes per pixel in the order that reads as 0xAARRGGBB on this machine.
        s.cinfo.out_color_space =
            std::endian::native == std::endian::little ? JCS_EXT_BGRA : JCS_EXT_ARGB;
    }
    Guarded(s, [&] { jpeg_calc_output_dimensions(&s.cinfo); });
    const int32_t w = static_cast<int32_t>(s.cinfo.output_width);
    const int32_t hgt = static_cast<int32_t>(s.cinfo.output_height);
    if (s.cinfo.output_components != 4) throw Error("JPEG-Fehler: unerwartetes Ausgabeformat");
    // The rows go through ScaledRows, which turns and stretches them into the output.
    ScaledRows out(w, hgt, h.orientation, options);
    ProgressReporter progress(options, out.Width(), out.Height());
    s.reporter = &progress;
    s.options = &options;
    s.data = data.data();
    if (s.cinfo.progressive_mode && n < 8) {
        // Drawn smaller than stored: of each block only the coefficients the reduced output
        // reads are kept (block smoothing would read others; a complete picture needs none).
        s.cinfo.do_block_smoothing = FALSE;
        s.compact = std::make_unique<JpegCompactCoefficients>(&s.cinfo, kCompactCoefficientLimit,
                                                              &FailWithText);
    }
    Guarded(s, [&] { jpeg_start_decompress(&s.cinfo); });

    constexpr int kChunk = 16;
    std::vector<uint8_t> buffer(static_cast<size_t>(w) * 4 * kChunk);
    std::vector<uint32_t> converted;
    if (h.cmyk) converted.resize(static_cast<size_t>(w));
    JSAMPROW rows[kChunk];
    // Adobe writes CMYK inverted (0 = full ink); other writers do not.
    const bool inverted = s.cinfo.saw_Adobe_marker;

    while (s.cinfo.output_scanline < s.cinfo.output_height) {
        const int32_t y0 = static_cast<int32_t>(s.cinfo.output_scanline);
        const int count = std::min<int32_t>(kChunk, hgt - y0);
        for (int i = 0; i < count; ++i)
            rows[i] = buffer.data() + static_cast<size_t>(i) * w * 4;
        JDIMENSION got = 0;
        Guarded(s, [&] { got = jpeg_read_scanlines(&s.cinfo, rows, count); });
        if (got == 0) throw Error("JPEG-Fehler: Datei ist unvollständig");
        for (JDIMENSION i = 0; i < got; ++i) {
            const int32_t y = y0 + static_cast<int32_t>(i);
            if (!out.Wanted(y)) continue;
            const uint8_t* src = rows[i];
            if (h.cmyk) {
                for (int32_t x = 0; x < w; ++x, src += 4) {
                    uint32_t c = src[0], m = src[1], yy = src[2], k = src[3];
                    if (!inverted) c = 255 - c, m = 255 - m, yy = 255 - yy, k = 255 - k;
                    converted[x] =
                        0xFF000000u | (Mul255(c, k) << 16) | (Mul255(m, k) << 8) | Mul255(yy, k);
                }
                out.Put(y, converted.data());
            } else {
                out.Put(y, reinterpret_cast<const uint32_t*>(src));
            }
        }
    }
    // jpeg_finish_decompress is skipped on purpose: every pixel is in, and what follows the
    // last scan (a missing end marker, trailing bytes) does not change the picture.
    progress.finish();
    return out.Take();
}

} // namespace lumadeck
