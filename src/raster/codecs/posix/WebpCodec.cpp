#include "raster/codecs/WebpCodec.h"

#include "raster/codecs/BoxScaler.h"
#include "raster/codecs/Orientation.h"
#include "raster/codecs/ScaledRows.h"
#include "util/Errors.h"

#include <algorithm>
#include <bit>
#include <cstring>
#include <memory>
#include <string>
#include <webp/decode.h>
#include <webp/demux.h>

namespace lumadeck {
namespace {

[[noreturn]] void Fail(const std::string& text) {
    throw Error("WebP-Fehler: " + text);
}

struct DemuxDeleter {
    void operator()(WebPDemuxer* d) const { WebPDemuxDelete(d); }
};
struct IDecoderDeleter {
    void operator()(WebPIDecoder* d) const { WebPIDelete(d); }
};

// The parsed file: the canvas, the first frame and the orientation.
struct Layout {
    std::unique_ptr<WebPDemuxer, DemuxDeleter> demux;
    WebPIterator frame{};
    int32_t canvasWidth = 0, canvasHeight = 0;
    int orientation = 1;

    Layout() = default;
    Layout(const Layout&) = delete;
    Layout& operator=(const Layout&) = delete;
    ~Layout() { WebPDemuxReleaseIterator(&frame); }

    int32_t UprightWidth() const {
        return OrientationTransposes(orientation) ? canvasHeight : canvasWidth;
    }
    int32_t UprightHeight() const {
        return OrientationTransposes(orientation) ? canvasWidth : canvasHeight;
    }
};

void Parse(Layout& l, std::span<const uint8_t> data, int64_t maxPixels) {
    if (!WebpCodec::instance().sniff(data)) Fail("keine WebP-Datei");
    WebPData whole{data.data(), data.size()};
    // Only complete files are taken: a file cut short fails here.
    l.demux.reset(WebPDemux(&whole));
    if (!l.demux) Fail("Datei ist beschädigt oder unvollständig");
    const uint32_t width = WebPDemuxGetI(l.demux.get(), WEBP_FF_CANVAS_WIDTH);
    const uint32_t height = WebPDemuxGetI(l.demux.get(), WEBP_FF_CANVAS_HEIGHT);
    CheckImageSize(width, height, maxPixels);
    l.canvasWidth = static_cast<int32_t>(width);
    l.canvasHeight = static_cast<int32_t>(height);
    if (!WebPDemuxGetFrame(l.demux.get(), 1, &l.frame)) Fail("Datei enthält kein Bild");
    if (l.frame.width <= 0 || l.frame.height <= 0 || l.frame.x_offset < 0 || l.frame.y_offset < 0 ||
        l.frame.width > l.canvasWidth - l.frame.x_offset ||
        l.frame.height > l.canvasHeight - l.frame.y_offset)
        Fail("Bild liegt außerhalb der Zeichenfläche");
    WebPChunkIterator exif{};
    if (WebPDemuxGetChunk(l.demux.get(), "EXIF", 1, &exif)) {
        l.orientation = ExifOrientation({exif.chunk.bytes, exif.chunk.size});
        WebPDemuxReleaseChunkIterator(&exif);
    }
}

// Feeding the decoder this much at a time lets progress be reported (and a decode be given
// up) between the steps.
constexpr size_t kStep = size_t{256} << 10;

} // namespace

const WebpCodec& WebpCodec::instance() {
    static const WebpCodec codec;
    return codec;
}

bool WebpCodec::sniff(std::span<const uint8_t> data) const {
    return data.size() >= 12 && std::memcmp(data.data(), "RIFF", 4) == 0 &&
           std::memcmp(data.data() + 8, "WEBP", 4) == 0;
}

ImageInfo WebpCodec::decodedSize(const ImageInfo& full, int32_t minWidth, int32_t minHeight) const {
    return BoxScaledSize(full, minWidth, minHeight);
}

ImageInfo WebpCodec::probe(std::span<const uint8_t> data, const DecodeOptions& options) const {
    Layout l;
    Parse(l, data, options.MaxPixels);
    WebPBitstreamFeatures features{};
    if (WebPGetFeatures(l.frame.fragment.bytes, l.frame.fragment.size, &features) != VP8_STATUS_OK)
        Fail("Bilddaten sind beschädigt");
    return ImageInfo{l.UprightWidth(), l.UprightHeight()};
}

PixelImage WebpCodec::decode(std::span<const uint8_t> data, const DecodeOptions& options) const {
    Layout l;
    Parse(l, data, options.MaxPixels);
    const ImageInfo size =
        BoxScaledSize({l.UprightWidth(), l.UprightHeight()}, options.MinWidth, options.MinHeight);
    const bool swap = OrientationTransposes(l.orientation);
    // The canvas as stored, at the decoded scale, and the first frame's place on it.
    const int64_t outWidth = swap ? size.Height : size.Width;
    const int64_t outHeight = swap ? size.Width : size.Height;
    PixelImage image = AllocateImage(outWidth, outHeight, options.MaxPixels);
    const WebPIterator& f = l.frame;
    const int64_t left = int64_t{f.x_offset} * outWidth / l.canvasWidth;
    const int64_t top = int64_t{f.y_offset} * outHeight / l.canvasHeight;
    const int64_t right = int64_t{f.x_offset + f.width} * outWidth / l.canvasWidth;
    const int64_t bottom = int64_t{f.y_offset + f.height} * outHeight / l.canvasHeight;
    const int frameWidth = static_cast<int>(std::max<int64_t>(1, right - left));
    const int frameHeight = static_cast<int>(std::max<int64_t>(1, bottom - top));
    if (left + frameWidth > outWidth || top + frameHeight > outHeight)
        Fail("Bild liegt außerhalb der Zeichenfläche");
    ProgressReporter progress(options, size.Width, size.Height);

    WebPDecoderConfig config;
    if (!WebPInitDecoderConfig(&config)) Fail("falsche Bibliotheksversion");
    if (frameWidth != f.width || frameHeight != f.height) {
        config.options.use_scaling = 1;
        config.options.scaled_width = frameWidth;
        config.options.scaled_height = frameHeight;
    }
    // Straight into the picture's rows, as bytes that read as 0xAARRGGBB on this machine.
    config.output.colorspace = std::endian::native == std::endian::little ? MODE_BGRA : MODE_ARGB;
    config.output.is_external_memory = 1;
    config.output.u.RGBA.rgba =
        reinterpret_cast<uint8_t*>(image.Row(static_cast<int32_t>(top)) + left);
    config.output.u.RGBA.stride = static_cast<int>(outWidth * 4);
    config.output.u.RGBA.size =
        static_cast<size_t>((int64_t{frameHeight} - 1) * outWidth * 4 + int64_t{frameWidth} * 4);

    // What comes before the frame (the file's headers, EXIF and colour profile chunks) has been
    // read. The frame's own bytes are needed until its decode ends: a lossy frame's token
    // partitions are read side by side, and the incremental decoder reads them in place.
    if (options.Consumed) options.Consumed(static_cast<size_t>(f.fragment.bytes - data.data()));
    std::unique_ptr<WebPIDecoder, IDecoderDeleter> decoder(WebPIDecode(nullptr, 0, &config));
    if (!decoder) Fail("Decoder kann nicht angelegt werden");
    const uint8_t* bytes = f.fragment.bytes;
    const size_t total = f.fragment.size;
    VP8StatusCode status = VP8_STATUS_SUSPENDED;
    for (size_t given = std::min(total, kStep);; given = std::min(total, given + kStep)) {
        status = WebPIUpdate(decoder.get(), bytes, given);
        if (status != VP8_STATUS_SUSPENDED) break;
        if (given == total) Fail("Datei ist unvollständig");
        progress.update(static_cast<int64_t>(given), static_cast<int64_t>(total));
    }
    if (status != VP8_STATUS_OK) Fail("Bilddaten sind beschädigt (" + std::to_string(status) + ")");
    decoder.reset();
    WebPFreeDecBuffer(&config.output); // external memory: frees nothing of ours
    if (options.Consumed) options.Consumed(data.size());

    if (f.has_alpha || frameWidth != outWidth || frameHeight != outHeight)
        MakeTransparencyBinary(image);
    else
        for (uint32_t& p : image.Pixels)
            p |= 0xFF000000u;
    // Upright and stretched to the part drawn by the same rule as every other codec's rows.
    ScaledRows out(image.Width, image.Height, l.orientation, options);
    for (int32_t y = 0; y < image.Height; ++y) {
        if (out.Wanted(y)) out.Put(y, image.Row(y));
        progress.update(y + 1, image.Height);
    }
    image = {};
    PixelImage result = out.Take();
    progress.finish();
    return result;
}

} // namespace lumadeck
