#include "JxlCodec.h"

#include "BoxScaler.h"
#include "Errors.h"
#include "SilencedStderr.h"

#include <algorithm>
#include <exception>
#include <jxl/decode.h>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace lumadeck {
namespace {

[[noreturn]] void Fail(const char* text) {
    throw Error(std::string("JPEG-XL-Fehler: ") + text);
}

struct DecoderDeleter {
    void operator()(JxlDecoder* d) const { JxlDecoderDestroy(d); }
};

// Feeding the decoder this much at a time lets progress be reported (and a decode be given
// up) between the steps.
constexpr size_t kStep = size_t{256} << 10;

// Gives the decoder the file a step at a time, and tells when it has had all of it.
class Feeder {
public:
    Feeder(JxlDecoder* decoder, std::span<const uint8_t> data) : FDecoder(decoder), FData(data) {
        Give(std::min(FData.size(), kStep), 0);
    }
    // After JXL_DEC_NEED_MORE_INPUT: false when the file has nothing more. The input is never
    // closed: the first frame is complete without it, and a decoder that needs more after a
    // close reports that as a misuse (on stderr).
    bool More() {
        if (FGiven == FData.size()) return false;
        const size_t unread = JxlDecoderReleaseInput(FDecoder);
        Give(std::min(FData.size(), FGiven + kStep), FGiven - unread);
        return true;
    }
    size_t Given() const { return FGiven; }

private:
    void Give(size_t end, size_t from) {
        FGiven = end;
        if (JxlDecoderSetInput(FDecoder, FData.data() + from, end - from) != JXL_DEC_SUCCESS)
            Fail("Eingabe nicht angenommen");
    }
    JxlDecoder* FDecoder;
    std::span<const uint8_t> FData;
    size_t FGiven = 0;
};

struct Header {
    int32_t width = 0, height = 0; // upright
    bool alpha = false;
};

Header HeaderOf(const JxlBasicInfo& info, int64_t maxPixels) {
    CheckImageSize(info.xsize, info.ysize, maxPixels);
    Header h;
    const bool swap = info.orientation >= JXL_ORIENT_TRANSPOSE;
    h.width = static_cast<int32_t>(swap ? info.ysize : info.xsize);
    h.height = static_cast<int32_t>(swap ? info.xsize : info.ysize);
    h.alpha = info.alpha_bits > 0;
    return h;
}

std::unique_ptr<JxlDecoder, DecoderDeleter> Create(std::span<const uint8_t> data, int events) {
    if (!JxlCodec::instance().sniff(data)) Fail("keine JPEG-XL-Datei");
    std::unique_ptr<JxlDecoder, DecoderDeleter> decoder(JxlDecoderCreate(nullptr));
    if (!decoder) Fail("zu wenig Speicher");
    if (JxlDecoderSubscribeEvents(decoder.get(), events) != JXL_DEC_SUCCESS)
        Fail("Decoder kann nicht eingerichtet werden");
    return decoder;
}

// libjxl traces what it finds wrong in a damaged file on stderr.
JxlDecoderStatus Process(JxlDecoder* decoder) {
    SilencedStderr quiet;
    return JxlDecoderProcessInput(decoder);
}

// Where libjxl's pixel callback puts its pixels: the scaler, after the channel order is
// changed. An exception must not pass through the library; it is kept and thrown once the
// library has returned.
struct PixelSink {
    BoxScaler* scaler = nullptr;
    int channels = 3;
    std::vector<uint32_t> buffer;
    std::exception_ptr failure;
};

void TakePixels(void* opaque, size_t x, size_t y, size_t count, const void* pixels) {
    auto* sink = static_cast<PixelSink*>(opaque);
    if (sink->failure) return;
    try {
        const auto* s = static_cast<const uint8_t*>(pixels);
        sink->buffer.resize(count);
        if (sink->channels == 4) {
            for (size_t i = 0; i < count; ++i, s += 4)
                sink->buffer[i] =
                    uint32_t{s[3]} << 24 | uint32_t{s[0]} << 16 | uint32_t{s[1]} << 8 | s[2];
        } else {
            for (size_t i = 0; i < count; ++i, s += 3)
                sink->buffer[i] = 0xFF000000u | uint32_t{s[0]} << 16 | uint32_t{s[1]} << 8 | s[2];
        }
        sink->scaler->Add(static_cast<int32_t>(y), static_cast<int32_t>(x), sink->buffer.data(),
                          static_cast<int32_t>(count));
    } catch (...) {
        sink->failure = std::current_exception();
    }
}

} // namespace

const JxlCodec& JxlCodec::instance() {
    static const JxlCodec codec;
    return codec;
}

bool JxlCodec::sniff(std::span<const uint8_t> data) const {
    const JxlSignature s = JxlSignatureCheck(data.data(), data.size());
    return s == JXL_SIG_CODESTREAM || s == JXL_SIG_CONTAINER;
}

ImageInfo JxlCodec::decodedSize(const ImageInfo& full, int32_t minWidth, int32_t minHeight) const {
    return BoxScaledSize(full, minWidth, minHeight);
}

ImageInfo JxlCodec::probe(std::span<const uint8_t> data) const {
    auto decoder = Create(data, JXL_DEC_BASIC_INFO);
    Feeder feeder(decoder.get(), data);
    for (;;) {
        const JxlDecoderStatus status = Process(decoder.get());
        if (status == JXL_DEC_NEED_MORE_INPUT) {
            if (!feeder.More()) Fail("Datei ist unvollständig");
        } else if (status == JXL_DEC_BASIC_INFO) {
            JxlBasicInfo info;
            if (JxlDecoderGetBasicInfo(decoder.get(), &info) != JXL_DEC_SUCCESS)
                Fail("Kopfdaten sind beschädigt");
            const Header h = HeaderOf(info, kMaxImagePixels);
            return ImageInfo{h.width, h.height};
        } else {
            Fail("Kopfdaten sind beschädigt");
        }
    }
}

PixelImage JxlCodec::decode(std::span<const uint8_t> data, const DecodeOptions& options) const {
    auto decoder = Create(data, JXL_DEC_BASIC_INFO | JXL_DEC_FULL_IMAGE);
    Feeder feeder(decoder.get(), data);
    Header h;
    ImageInfo size;
    std::optional<BoxScaler> scaler;
    std::optional<ProgressReporter> progress;
    PixelSink sink;
    for (;;) {
        const JxlDecoderStatus status = Process(decoder.get());
        if (sink.failure) std::rethrow_exception(sink.failure);
        switch (status) {
        case JXL_DEC_NEED_MORE_INPUT:
            if (!feeder.More()) Fail("Datei ist unvollständig");
            if (progress)
                progress->update(static_cast<int64_t>(feeder.Given()),
                                 static_cast<int64_t>(data.size()));
            break;
        case JXL_DEC_BASIC_INFO: {
            JxlBasicInfo info;
            if (JxlDecoderGetBasicInfo(decoder.get(), &info) != JXL_DEC_SUCCESS)
                Fail("Kopfdaten sind beschädigt");
            h = HeaderOf(info, options.MaxPixels);
            size = BoxScaledSize({h.width, h.height}, options.MinWidth, options.MinHeight);
            // libjxl turns the picture upright itself; the scaler gets upright pixels.
            scaler.emplace(h.width, h.height, size.Width, size.Height, !h.alpha, options.MaxPixels);
            progress.emplace(options.Progress, size.Width, size.Height);
            break;
        }
        case JXL_DEC_NEED_IMAGE_OUT_BUFFER: {
            if (!scaler) Fail("Bilddaten vor den Kopfdaten");
            sink.scaler = &*scaler;
            sink.channels = h.alpha ? 4 : 3;
            const JxlPixelFormat format{static_cast<uint32_t>(sink.channels), JXL_TYPE_UINT8,
                                        JXL_NATIVE_ENDIAN, 0};
            if (JxlDecoderSetImageOutCallback(decoder.get(), &format, TakePixels, &sink) !=
                JXL_DEC_SUCCESS)
                Fail("Ausgabeformat nicht angenommen");
            break;
        }
        case JXL_DEC_FULL_IMAGE: {
            // The first frame is all that is shown.
            if (!scaler) Fail("Bilddaten vor den Kopfdaten");
            PixelImage image = scaler->Finish();
            progress->finish();
            return image;
        }
        case JXL_DEC_SUCCESS:
            Fail("Datei enthält kein Bild");
        default:
            Fail("Bilddaten sind beschädigt");
        }
    }
}

} // namespace lumadeck
