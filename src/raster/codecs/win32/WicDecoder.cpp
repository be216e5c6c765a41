#include "raster/codecs/win32/WicDecoder.h"

#include "raster/codecs/JpegCodec.h"
#include "raster/codecs/JpegMarkers.h"
#include "raster/codecs/Orientation.h"
#include "raster/codecs/ScaledRows.h"
#include "util/Errors.h"

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <propvarutil.h>
#include <string>
#include <vector>

// IWICBitmapSourceTransform, which MinGW's wincodec.h leaves out: a decoder's own scaling
// (and turning) while it decodes. Methods in the order of the system's interface.
struct IWICBitmapSourceTransform : public IUnknown {
    virtual HRESULT STDMETHODCALLTYPE CopyPixels(const WICRect* rect, UINT width, UINT height,
                                                 WICPixelFormatGUID* format,
                                                 WICBitmapTransformOptions transform, UINT stride,
                                                 UINT bufferSize, BYTE* buffer) = 0;
    virtual HRESULT STDMETHODCALLTYPE GetClosestSize(UINT* width, UINT* height) = 0;
    virtual HRESULT STDMETHODCALLTYPE GetClosestPixelFormat(WICPixelFormatGUID* format) = 0;
    virtual HRESULT STDMETHODCALLTYPE DoesSupportTransform(WICBitmapTransformOptions transform,
                                                           BOOL* supported) = 0;
};

namespace lumadeck::wic {

namespace {

const IID IID_IWICBitmapSourceTransform = {
    0x3B16811B, 0x6A43, 0x4EC9, {0xB7, 0x13, 0x3D, 0x5A, 0x0C, 0x13, 0xB9, 0x40}};

// Holds one COM interface pointer.
template <typename T> class Com {
public:
    Com() = default;
    Com(const Com&) = delete;
    Com& operator=(const Com&) = delete;
    ~Com() {
        if (FPtr != nullptr) FPtr->Release();
    }
    T** Out() { return &FPtr; }
    T* operator->() const { return FPtr; }
    T* Get() const { return FPtr; }
    explicit operator bool() const { return FPtr != nullptr; }

private:
    T* FPtr = nullptr;
};

// COM for the length of one call, on whatever thread decodes.
class ComScope {
public:
    ComScope() : FResult(CoInitializeEx(nullptr, COINIT_MULTITHREADED)) {}
    ComScope(const ComScope&) = delete;
    ComScope& operator=(const ComScope&) = delete;
    ~ComScope() {
        // RPC_E_CHANGED_MODE: the thread has COM in another mode already; that serves too.
        if (SUCCEEDED(FResult)) CoUninitialize();
    }

private:
    HRESULT FResult;
};

[[noreturn]] void Fail(const Format& format, const std::string& what, HRESULT hr) {
    char code[16];
    std::snprintf(code, sizeof code, "0x%08lX", static_cast<unsigned long>(hr));
    throw Error(std::string(format.Name) + "-Fehler: " + what + " (" + code + ")");
}

void Check(const Format& format, HRESULT hr, const char* what) {
    if (FAILED(hr)) Fail(format, what, hr);
}

// The system's decoders may hold a picture whole at the size they decode it at (Wine's JPEG,
// PNG and GIF decoders do, at 1 to 8 bytes a pixel), which the loader cannot limit from the
// outside. Such decodes are bounded like those of the other libraries that hold the whole
// picture: at most kWholePictureDecodePixels, checked before the decoder is asked for a pixel.
void CheckWholePictureDecode(const Format& format, UINT width, UINT height) {
    if (uint64_t{width} * height > static_cast<uint64_t>(kWholePictureDecodePixels))
        throw Error(std::string(format.Name) + "-Fehler: Bild ist zu groß (" +
                    std::to_string(width) + " x " + std::to_string(height) + ")");
}

// An open picture: the factory, the decoder over the bytes and its first frame.
struct Session {
    ComScope com;
    Com<IWICImagingFactory> factory;
    Com<IWICStream> stream;
    Com<IWICBitmapDecoder> decoder;
    Com<IWICBitmapFrameDecode> frame;
    UINT width = 0, height = 0; // of the frame as stored
    int orientation = 1;

    Session(const Format& format, std::span<const uint8_t> data, int64_t maxPixels) {
        if (data.empty()) throw Error(std::string(format.Name) + "-Fehler: leere Datei");
        if (data.size() > MAXDWORD) throw Error(std::string(format.Name) + "-Fehler: zu groß");
        JpegMarkers markers;
        if (format.Jpeg) {
            // The size from the frame header is checked before the system's decoder sees the
            // file: some decoders allocate and fill whatever size a header claims.
            markers = ReadJpegMarkers(data);
            CheckImageSize(markers.Width, markers.Height, maxPixels);
            if (!markers.HasEnd) throw Error("JPEG-Fehler: Datei ist unvollständig");
        }
        Check(format,
              CoCreateInstance(CLSID_WICImagingFactory, nullptr, CLSCTX_INPROC_SERVER,
                               IID_IWICImagingFactory, reinterpret_cast<void**>(factory.Out())),
              "Windows Imaging Component nicht verfügbar");
        Check(format, factory->CreateStream(stream.Out()), "Datenstrom");
        // WIC only reads the memory; the interface is not const-correct.
        Check(format,
              stream->InitializeFromMemory(const_cast<BYTE*>(data.data()),
                                           static_cast<DWORD>(data.size())),
              "Datenstrom");
        Check(format, factory->CreateDecoder(format.Container, nullptr, decoder.Out()),
              "kein Decoder");
        Check(format, decoder->Initialize(stream.Get(), WICDecodeMetadataCacheOnDemand),
              "Datei ist beschädigt");
        Check(format, decoder->GetFrame(0, frame.Out()), "Datei enthält kein Bild");
        Check(format, frame->GetSize(&width, &height), "Bildgröße");
        if (format.Jpeg) {
            // The metadata reader where the system's decoder offers one for EXIF, else the
            // segment itself.
            orientation = ReadOrientation();
            if (orientation == 0) orientation = markers.Orientation;
        }
    }

    bool Transposed() const { return OrientationTransposes(orientation); }

    // The EXIF orientation through the frame's metadata query reader: 1 when the file has
    // none or an unusable one, 0 when the decoder offers no reader for its EXIF data.
    int ReadOrientation() {
        Com<IWICMetadataQueryReader> reader;
        if (FAILED(frame->GetMetadataQueryReader(reader.Out()))) return 0;
        PROPVARIANT value;
        PropVariantInit(&value);
        const HRESULT hr = reader->GetMetadataByName(L"/app1/ifd/{ushort=274}", &value);
        int result = 1;
        if (hr == WINCODEC_ERR_PROPERTYNOTFOUND) {
            // No such tag, or a reader that does not parse EXIF: the segment decides.
            result = 0;
        } else if (SUCCEEDED(hr) && value.vt == VT_UI2 && value.uiVal >= 1 && value.uiVal <= 8) {
            result = value.uiVal;
        }
        PropVariantClear(&value);
        return result;
    }

    // A number from the metadata of the container (query on the decoder) or the frame.
    bool ReadNumber(IWICMetadataQueryReader* reader, const wchar_t* query, uint32_t& out) {
        PROPVARIANT value;
        PropVariantInit(&value);
        bool ok = false;
        if (SUCCEEDED(reader->GetMetadataByName(query, &value)) && value.vt == VT_UI2) {
            out = value.uiVal;
            ok = true;
        }
        PropVariantClear(&value);
        return ok;
    }
};

// Copies rows of 32-bit BGRA pixels from source in bands into out, skipping bands that land
// nowhere in it.
void CopyRows(const Format& format, IWICBitmapSource* source, UINT width, UINT height,
              ScaledRows& out, ProgressReporter& progress) {
    constexpr UINT kBand = 32;
    const UINT stride = width * 4;
    std::vector<uint32_t> band(static_cast<size_t>(width) * kBand);
    for (UINT y0 = 0; y0 < height; y0 += kBand) {
        const UINT rows = std::min(kBand, height - y0);
        bool wanted = false;
        for (UINT i = 0; i < rows && !wanted; ++i)
            wanted = out.Wanted(static_cast<int32_t>(y0 + i));
        if (wanted) {
            const WICRect rect{0, static_cast<INT>(y0), static_cast<INT>(width),
                               static_cast<INT>(rows)};
            Check(format,
                  source->CopyPixels(&rect, stride, stride * rows,
                                     reinterpret_cast<BYTE*>(band.data())),
                  "Datei ist beschädigt");
            for (UINT i = 0; i < rows; ++i) {
                uint32_t* row = band.data() + static_cast<size_t>(i) * width;
                if (format.Opaque)
                    for (UINT x = 0; x < width; ++x)
                        row[x] |= 0xFF000000u;
                out.Put(static_cast<int32_t>(y0 + i), row);
            }
        }
        for (UINT i = 0; i < rows; ++i)
            progress.update(y0 + i + 1, height);
    }
}

// Reduces a w x h source to width x height by averaging the source pixels each target pixel
// covers, as decoding at a smaller scale does; reads only the source rows of one target row at
// a time. (WIC's own scaler is not used: some of its implementations pick single pixels.)
void DownscaleRows(const Format& format, IWICBitmapSource* source, UINT w, UINT h, UINT width,
                   UINT height, ScaledRows& out, ProgressReporter& progress) {
    std::vector<UINT> columnStart(width + 1);
    for (UINT x = 0; x <= width; ++x)
        columnStart[x] = static_cast<UINT>(uint64_t{x} * w / width);
    std::vector<uint32_t> rows;
    std::vector<uint32_t> target(width);
    for (UINT y = 0; y < height; ++y) {
        progress.update(y + 1, height);
        if (!out.Wanted(static_cast<int32_t>(y))) continue;
        const UINT y0 = static_cast<UINT>(uint64_t{y} * h / height);
        const UINT y1 = std::max(y0 + 1, static_cast<UINT>(uint64_t{y + 1} * h / height));
        rows.resize(static_cast<size_t>(w) * (y1 - y0));
        const WICRect rect{0, static_cast<INT>(y0), static_cast<INT>(w), static_cast<INT>(y1 - y0)};
        Check(format,
              source->CopyPixels(&rect, w * 4, static_cast<UINT>(rows.size() * 4),
                                 reinterpret_cast<BYTE*>(rows.data())),
              "Datei ist beschädigt");
        for (UINT x = 0; x < width; ++x) {
            const UINT x0 = columnStart[x], x1 = std::max(x0 + 1, columnStart[x + 1]);
            uint64_t sum[4] = {0, 0, 0, 0};
            for (UINT r = 0; r < y1 - y0; ++r)
                for (UINT c = x0; c < x1; ++c) {
                    const uint32_t p = rows[static_cast<size_t>(r) * w + c];
                    sum[0] += p & 0xFF, sum[1] += (p >> 8) & 0xFF, sum[2] += (p >> 16) & 0xFF;
                    sum[3] += p >> 24;
                }
            const uint64_t count = uint64_t{x1 - x0} * (y1 - y0);
            uint32_t pixel = 0;
            for (int k = 0; k < 4; ++k)
                pixel |= static_cast<uint32_t>((sum[k] + count / 2) / count) << (8 * k);
            if (format.Opaque) pixel |= 0xFF000000u;
            target[x] = pixel;
        }
        out.Put(static_cast<int32_t>(y), target.data());
    }
}

// The first frame as a 32-bit BGRA source.
void ConvertToBgra(const Format& format, Session& s, IWICBitmapSource* source,
                   Com<IWICFormatConverter>& converter) {
    Check(format, s.factory->CreateFormatConverter(converter.Out()), "Farbumwandlung");
    Check(format,
          converter->Initialize(source, GUID_WICPixelFormat32bppBGRA, WICBitmapDitherTypeNone,
                                nullptr, 0.0, WICBitmapPaletteTypeCustom),
          "Farbumwandlung");
}

// Where the first frame lies on the logical screen, and the screen's size.
struct Screen {
    uint32_t Width = 0, Height = 0, Left = 0, Top = 0;
};

Screen ScreenOf(Session& s) {
    Screen screen{s.width, s.height, 0, 0};
    {
        Com<IWICMetadataQueryReader> reader;
        if (SUCCEEDED(s.decoder->GetMetadataQueryReader(reader.Out()))) {
            s.ReadNumber(reader.Get(), L"/logscrdesc/Width", screen.Width);
            s.ReadNumber(reader.Get(), L"/logscrdesc/Height", screen.Height);
        }
    }
    {
        Com<IWICMetadataQueryReader> reader;
        if (SUCCEEDED(s.frame->GetMetadataQueryReader(reader.Out()))) {
            s.ReadNumber(reader.Get(), L"/imgdesc/Left", screen.Left);
            s.ReadNumber(reader.Get(), L"/imgdesc/Top", screen.Top);
        }
    }
    if (screen.Width == 0 || screen.Height == 0) {
        // A file without a screen size: the screen is what the frame covers.
        screen.Width = screen.Left + s.width;
        screen.Height = screen.Top + s.height;
    }
    return screen;
}

// GIF: the first frame on a canvas of the logical screen size, the rest transparent.
PixelImage ComposeOnScreen(const Format& format, Session& s, const DecodeOptions& options) {
    const Screen screen = ScreenOf(s);
    const uint32_t screenWidth = screen.Width, screenHeight = screen.Height;
    const uint32_t left = screen.Left, top = screen.Top;
    CheckImageSize(screenWidth, screenHeight, options.MaxPixels);
    CheckImageSize(s.width, s.height, options.MaxPixels);
    // The frame is decoded whole; the screen around it only as drawn.
    CheckWholePictureDecode(format, s.width, s.height);
    // The screen's rows go through ScaledRows, which keeps only what is drawn; rows outside
    // the frame stay transparent there.
    ScaledRows out(static_cast<int32_t>(screenWidth), static_cast<int32_t>(screenHeight), 1,
                   options);
    ProgressReporter progress(options, out.Width(), out.Height());
    Com<IWICFormatConverter> converter;
    ConvertToBgra(format, s, s.frame.Get(), converter);
    std::vector<uint32_t> row(s.width);
    std::vector<uint32_t> screenRow(screenWidth, 0u);
    for (UINT y = 0; y < s.height; ++y) {
        progress.update(y + 1, s.height);
        const uint64_t outY = uint64_t{top} + y;
        if (outY >= screenHeight) break;
        if (!out.Wanted(static_cast<int32_t>(outY))) continue;
        const WICRect rect{0, static_cast<INT>(y), static_cast<INT>(s.width), 1};
        Check(format,
              converter->CopyPixels(&rect, s.width * 4, s.width * 4,
                                    reinterpret_cast<BYTE*>(row.data())),
              "Datei ist beschädigt");
        for (UINT x = 0; x < s.width && uint64_t{left} + x < screenWidth; ++x)
            screenRow[left + x] = row[x];
        out.Put(static_cast<int32_t>(outY), screenRow.data());
    }
    progress.finish();
    return out.Take();
}

// JPEG at n/8 of its size straight from the decoder, where it offers that
// (IWICBitmapSourceTransform). False when it does not.
bool DecodeScaledByCodec(const Format& format, Session& s, UINT width, UINT height, ScaledRows& out,
                         ProgressReporter& progress) {
    Com<IWICBitmapSourceTransform> transform;
    if (FAILED(s.frame->QueryInterface(IID_IWICBitmapSourceTransform,
                                       reinterpret_cast<void**>(transform.Out()))))
        return false;
    UINT w = width, h = height;
    BOOL plain = FALSE;
    if (FAILED(transform->GetClosestSize(&w, &h)) || w != width || h != height ||
        FAILED(transform->DoesSupportTransform(WICBitmapTransformRotate0, &plain)) || !plain)
        return false;
    WICPixelFormatGUID pixelFormat = GUID_WICPixelFormat32bppBGR;
    if (FAILED(transform->GetClosestPixelFormat(&pixelFormat))) return false;
    const bool fourBytes = IsEqualGUID(pixelFormat, GUID_WICPixelFormat32bppBGR) ||
                           IsEqualGUID(pixelFormat, GUID_WICPixelFormat32bppBGRA);
    if (!fourBytes && !IsEqualGUID(pixelFormat, GUID_WICPixelFormat24bppBGR)) return false;
    const UINT bytes = fourBytes ? 4 : 3;
    const UINT stride = (width * bytes + 3) & ~3u;
    // In bands of the scaled picture, so only a band is held besides the output.
    constexpr UINT kBand = 32;
    std::vector<BYTE> band(static_cast<size_t>(stride) * kBand);
    std::vector<uint32_t> row(width);
    for (UINT y0 = 0; y0 < height; y0 += kBand) {
        const UINT rows = std::min(kBand, height - y0);
        const WICRect rect{0, static_cast<INT>(y0), static_cast<INT>(width),
                           static_cast<INT>(rows)};
        Check(format,
              transform->CopyPixels(&rect, width, rows, &pixelFormat, WICBitmapTransformRotate0,
                                    stride, stride * rows, band.data()),
              "Datei ist beschädigt");
        for (UINT i = 0; i < rows; ++i) {
            const BYTE* src = band.data() + static_cast<size_t>(i) * stride;
            for (UINT x = 0; x < width; ++x, src += bytes)
                row[x] = 0xFF000000u | uint32_t{src[2]} << 16 | uint32_t{src[1]} << 8 | src[0];
            out.Put(static_cast<int32_t>(y0 + i), row.data());
            progress.update(y0 + i + 1, height);
        }
    }
    return true;
}

} // namespace

ImageInfo Probe(const Format& format, std::span<const uint8_t> data, const DecodeOptions& options) {
    Session s(format, data, options.MaxPixels);
    CheckImageSize(s.width, s.height, options.MaxPixels);
    if (format.ComposesOnScreen) {
        // The picture is the logical screen the frame is placed on.
        const Screen screen = ScreenOf(s);
        CheckImageSize(screen.Width, screen.Height, options.MaxPixels);
        return ImageInfo{static_cast<int32_t>(screen.Width), static_cast<int32_t>(screen.Height)};
    }
    if (s.Transposed())
        return ImageInfo{static_cast<int32_t>(s.height), static_cast<int32_t>(s.width)};
    return ImageInfo{static_cast<int32_t>(s.width), static_cast<int32_t>(s.height)};
}

PixelImage Decode(const Format& format, std::span<const uint8_t> data,
                  const DecodeOptions& options) {
    Session s(format, data, options.MaxPixels);
    if (format.ComposesOnScreen) return ComposeOnScreen(format, s, options);
    CheckImageSize(s.width, s.height, options.MaxPixels);

    // The stored size to decode at: smaller where the caller draws the picture smaller.
    UINT width = s.width, height = s.height;
    if (format.Jpeg) {
        const ImageInfo upright =
            s.Transposed()
                ? ImageInfo{static_cast<int32_t>(s.height), static_cast<int32_t>(s.width)}
                : ImageInfo{static_cast<int32_t>(s.width), static_cast<int32_t>(s.height)};
        const ImageInfo scaled =
            JpegCodec::instance().decodedSize(upright, options.MinWidth, options.MinHeight);
        width = static_cast<UINT>(s.Transposed() ? scaled.Height : scaled.Width);
        height = static_cast<UINT>(s.Transposed() ? scaled.Width : scaled.Height);
    }
    // The rows go through ScaledRows, which turns them upright and keeps only what is drawn.
    ScaledRows out(static_cast<int32_t>(width), static_cast<int32_t>(height), s.orientation,
                   options);
    ProgressReporter progress(options, out.Width(), out.Height());

    const bool scaled = width != s.width || height != s.height;
    if (!scaled || !DecodeScaledByCodec(format, s, width, height, out, progress)) {
        // At the stored size: the decoder may hold all of it.
        CheckWholePictureDecode(format, s.width, s.height);
        Com<IWICFormatConverter> converter;
        ConvertToBgra(format, s, s.frame.Get(), converter);
        if (scaled) {
            DownscaleRows(format, converter.Get(), s.width, s.height, width, height, out, progress);
        } else {
            CopyRows(format, converter.Get(), width, height, out, progress);
        }
    }
    progress.finish();
    return out.Take();
}

} // namespace lumadeck::wic
