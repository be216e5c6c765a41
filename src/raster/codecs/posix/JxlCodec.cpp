#include "raster/codecs/JxlCodec.h"

#include "raster/codecs/BoxScaler.h"
#include "raster/codecs/InterleavedRows.h"
#include "raster/codecs/ScaledRows.h"
#include "raster/codecs/SilencedStderr.h"
#include "util/Errors.h"

#include <algorithm>
#include <functional>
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

// Gives the decoder the file a step at a time, and tells when it has had all of it. What the
// decoder has taken in (decoded, or copied where it needs more of a section) goes to consumed.
class Feeder {
public:
    Feeder(JxlDecoder* decoder, std::span<const uint8_t> data,
           const std::function<void(size_t)>& consumed = {})
        : FDecoder(decoder), FData(data), FConsumed(consumed) {
        Give(std::min(FData.size(), kStep), 0);
    }
    // After JXL_DEC_NEED_MORE_INPUT: false when the file has nothing more. The input is never
    // closed: the first frame is complete without it, and a decoder that needs more after a
    // close reports that as a misuse (on stderr).
    bool More() {
        if (FGiven == FData.size()) return false;
        const size_t unread = JxlDecoderReleaseInput(FDecoder);
        const size_t from = FGiven - std::min(unread, FGiven);
        if (FConsumed) FConsumed(from);
        Give(std::min(FData.size(), FGiven + kStep), from);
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
    const std::function<void(size_t)>& FConsumed;
    size_t FGiven = 0;
};

struct Header {
    int32_t width = 0, height = 0; // upright
    bool alpha = false;
};

Header HeaderOf(const JxlBasicInfo& info, int64_t maxPixels) {
    CheckImageSize(info.xsize, info.ysize, std::min(maxPixels, kWholePictureDecodePixels));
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

// The rows of libjxl's output (RGB or RGBA, 8 bits) as 0xAARRGGBB, into the scaler.
void AddRows(BoxScaledPicture& scaler, const std::vector<uint8_t>& pixels, int32_t width,
             int32_t height, int channels, ProgressReporter& progress) {
    std::vector<uint32_t> row(static_cast<size_t>(width));
    for (int32_t y = 0; y < height; ++y) {
        InterleavedToArgb(pixels.data() + static_cast<size_t>(y) * width * channels, channels,
                          width, row.data());
        scaler.AddRow(y, row.data());
        progress.update(y + 1, height); // a stop reaches every row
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

ImageInfo JxlCodec::probe(std::span<const uint8_t> data, const DecodeOptions& options) const {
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
            const Header h = HeaderOf(info, options.MaxPixels);
            return ImageInfo{h.width, h.height};
        } else {
            Fail("Kopfdaten sind beschädigt");
        }
    }
}

PixelImage JxlCodec::decode(std::span<const uint8_t> data, const DecodeOptions& options) const {
    auto decoder =
        Create(data, JXL_DEC_BASIC_INFO | JXL_DEC_FULL_IMAGE | JXL_DEC_FRAME_PROGRESSION);
    Feeder feeder(decoder.get(), data, options.Consumed);
    Header h;
    ImageInfo size;
    std::optional<ProgressReporter> progress;
    // libjxl 0.7 writes into a buffer of the whole picture with less memory and time of its
    // own than through its pixel callback (which keeps a full frame of floats): the picture is
    // taken whole, 3 or 4 bytes a pixel, and averaged down afterwards.
    std::vector<uint8_t> pixels;
    for (;;) {
        const JxlDecoderStatus status = Process(decoder.get());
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
            progress.emplace(options, size.Width, size.Height);
            break;
        }
        case JXL_DEC_NEED_IMAGE_OUT_BUFFER: {
            if (!progress) Fail("Bilddaten vor den Kopfdaten");
            const uint32_t count = h.alpha ? 4 : 3;
            const JxlPixelFormat format{count, JXL_TYPE_UINT8, JXL_NATIVE_ENDIAN, 0};
            pixels.assign(static_cast<size_t>(h.width) * h.height * count, 0);
            if (JxlDecoderSetImageOutBuffer(decoder.get(), &format, pixels.data(), pixels.size()) !=
                JXL_DEC_SUCCESS)
                Fail("Ausgabeformat nicht angenommen");
            break;
        }
        case JXL_DEC_FRAME_PROGRESSION:
            // The picture at an eighth of its size (the DC of a lossy picture) is in. When that
            // still covers the size drawn, it is enough, as JPEG's DCT scaling is: libjxl
            // renders it at full size without decoding the fine detail.
            if (pixels.empty() || int64_t{size.Width} * 8 > h.width ||
                int64_t{size.Height} * 8 > h.height)
                break;
            if (const size_t ratio = JxlDecoderGetIntendedDownsamplingRatio(decoder.get());
                ratio < 2 || ratio > 8)
                break;
            if (JxlDecoderFlushImage(decoder.get()) != JXL_DEC_SUCCESS) break;
            [[fallthrough]];
        case JXL_DEC_FULL_IMAGE: {
            // The first frame is all that is shown; libjxl has turned it upright.
            if (pixels.empty()) Fail("Bilddaten vor den Kopfdaten");
            // The file is done with: its pages may go while the rows are averaged down.
            if (options.Consumed) options.Consumed(data.size());
            BoxScaledPicture scaler(h.width, h.height, size, 1, !h.alpha, options);
            AddRows(scaler, pixels, h.width, h.height, h.alpha ? 4 : 3, *progress);
            pixels = {};
            PixelImage image = scaler.Take();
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
