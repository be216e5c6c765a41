/*
 * Encodes a picture with the system's encoder into a stream in memory and returns a copy of the
 * bytes. EncodeWithWic sets up factory, stream, encoder and frame in that order, asks the caller's
 * row function for one row at a time, repacks each row into the frame's pixel format, then commits
 * and reads the stream back. Each failing step it checks becomes an exception, and the scope
 * objects release what was made until then.
 */
#include "win32/WicEncoder.h"

#include <cstdio>
#include <stdexcept>
#include <string>
#include <vector>
#include <wincodec.h>

namespace lumadeck::test_support {

namespace {

void Check(HRESULT hr, const char* what) {
    if (FAILED(hr)) {
        char code[16];
        std::snprintf(code, sizeof code, "0x%08lX", static_cast<unsigned long>(hr));
        throw std::runtime_error(std::string("WIC encoder: ") + what + " (" + code + ")");
    }
}

// Owns one interface pointer and releases it at the end of the scope. Copying is forbidden because
// two owners would release the same reference twice; p is open so that creating calls can write to
// its address.
template <typename T> struct Com {
    T* p = nullptr;
    Com() = default;
    Com(const Com&) = delete;
    Com& operator=(const Com&) = delete;
    ~Com() {
        if (p != nullptr) p->Release();
    }
    T* operator->() const { return p; }
};

// A successful start, which includes a thread already initialised in the same mode, must be
// balanced by one CoUninitialize. A thread already set up in another mode makes the start fail,
// and then nothing may be undone.
struct ComScope {
    HRESULT hr = CoInitializeEx(nullptr, COINIT_MULTITHREADED);
    ComScope() = default;
    ComScope(const ComScope&) = delete;
    ComScope& operator=(const ComScope&) = delete;
    ~ComScope() {
        if (SUCCEEDED(hr)) CoUninitialize();
    }
};

// Sets one option of the frame's property bag; an encoder without the option keeps its
// default.
void SetOption(IPropertyBag2* bag, const wchar_t* name, VARIANT value) {
    PROPBAG2 option{};
    option.pstrName = const_cast<LPOLESTR>(name);
    (void)bag->Write(1, &option, &value);
}

} // namespace

Bytes EncodeWithWic(const GUID& container, int32_t width, int32_t height, const RowFn& rows,
                    const WicEncodeOptions& options) {
    // Declared before the interface pointers so that it is destroyed after them: they must be
    // released while COM is still running.
    ComScope com;
    Com<IWICImagingFactory> factory;
    Check(CoCreateInstance(CLSID_WICImagingFactory, nullptr, CLSCTX_INPROC_SERVER,
                           IID_IWICImagingFactory, reinterpret_cast<void**>(&factory.p)),
          "factory");
    Com<IStream> stream;
    // TRUE ties the memory to the stream, which frees it on its last release, so the result has to
    // be copied before this function returns.
    Check(CreateStreamOnHGlobal(nullptr, TRUE, &stream.p), "stream");
    Com<IWICBitmapEncoder> encoder;
    Check(factory->CreateEncoder(container, nullptr, &encoder.p), "no encoder");
    Check(encoder->Initialize(stream.p, WICBitmapEncoderNoCache), "initialize");
    Com<IWICBitmapFrameEncode> frame;
    Com<IPropertyBag2> bag;
    Check(encoder->CreateNewFrame(&frame.p, &bag.p), "frame");
    // Options count only if they are in the bag before the frame is initialised with it.
    if (options.Quality > 0) {
        VARIANT quality;
        VariantInit(&quality);
        quality.vt = VT_R4;
        // The encoder takes a fraction: 75 becomes 0.75.
        quality.fltVal = static_cast<float>(options.Quality) / 100.0f;
        SetOption(bag.p, L"ImageQuality", quality);
    }
    if (options.Subsample420) {
        VARIANT subsampling;
        VariantInit(&subsampling);
        subsampling.vt = VT_UI1;
        subsampling.bVal = 1; // WICJpegYCrCbSubsampling420
        SetOption(bag.p, L"JpegYCrCbSubsampling", subsampling);
    }
    Check(frame->Initialize(bag.p), "frame options");
    Check(frame->SetSize(static_cast<UINT>(width), static_cast<UINT>(height)), "size");
    const WICPixelFormatGUID wanted = options.Grey    ? GUID_WICPixelFormat8bppGray
                                      : options.Alpha ? GUID_WICPixelFormat32bppBGRA
                                                      : GUID_WICPixelFormat24bppBGR;
    // SetPixelFormat writes back the format the encoder will really use, so it gets a copy that
    // can be compared with the wanted one.
    WICPixelFormatGUID format = wanted;
    Check(frame->SetPixelFormat(&format), "pixel format");
    if (!IsEqualGUID(format, wanted))
        throw std::runtime_error("WIC encoder: the pixel format was not taken");

    // Grey comes before alpha here as in the choice of the format; the two must agree, or the rows
    // would be packed wrongly.
    const UINT bytes = options.Grey ? 1 : options.Alpha ? 4 : 3;
    // Rounded up to a multiple of four: 5 pixels of 3 bytes take 15 bytes and get a stride of 16.
    const UINT stride = (static_cast<UINT>(width) * bytes + 3) & ~3u;
    std::vector<uint32_t> pixels(static_cast<size_t>(width));
    std::vector<BYTE> row(stride);
    for (int32_t y = 0; y < height; ++y) {
        rows(y, pixels.data());
        for (int32_t x = 0; x < width; ++x) {
            const uint32_t p = pixels[x];
            BYTE* out = row.data() + static_cast<size_t>(x) * bytes;
            if (options.Grey) {
                out[0] = BYTE(p >> 16);
            } else {
                // Blue is the lowest byte of a pixel, so writing from the low byte up gives the
                // BGR order of the format.
                out[0] = BYTE(p), out[1] = BYTE(p >> 8), out[2] = BYTE(p >> 16);
                if (options.Alpha) out[3] = BYTE(p >> 24);
            }
        }
        Check(frame->WritePixels(1, stride, stride, row.data()), "pixels");
    }
    // The frame has to be committed before its encoder; only then is the file in the stream
    // complete.
    Check(frame->Commit(), "commit");
    Check(encoder->Commit(), "commit");

    HGLOBAL memory = nullptr;
    Check(GetHGlobalFromStream(stream.p, &memory), "memory");
    // The length comes from the stream, since the memory block behind it can be larger than what
    // was written.
    STATSTG stat{};
    Check(stream->Stat(&stat, STATFLAG_NONAME), "size");
    const auto* data = static_cast<const uint8_t*>(GlobalLock(memory));
    if (data == nullptr) throw std::runtime_error("WIC encoder: GlobalLock failed");
    Bytes encoded(data, data + stat.cbSize.QuadPart);
    GlobalUnlock(memory);
    return encoded;
}

} // namespace lumadeck::test_support
