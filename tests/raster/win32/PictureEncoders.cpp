// The encoders of the picture fixtures on Windows: JPEG through WIC's encoder, with the EXIF
// segment put in by hand; GIF through a small writer of the tests' own, whose LZW stream holds
// only literal codes (a clear code keeps the code width fixed), which every decoder reads.
#include "PictureFixtures.h"
#include "win32/WicFixtures.h"

#include <cstring>
#include <stdexcept>
#include <wincodec.h>
#include <windows.h>

namespace lumadeck::fixtures {

namespace {

// Turns a failed HRESULT into an exception; the Com and ComScope destructors then clean up
// whatever was already created.
void Check(HRESULT hr, const char* what) {
    if (FAILED(hr)) throw std::runtime_error(std::string("WIC: ") + what);
}

// Owns one COM reference. Creation calls fill p directly, and operator-> doesn't test it, so use
// it only after a Check has passed.
template <typename T> struct Com {
    T* p = nullptr;
    ~Com() {
        if (p != nullptr) p->Release();
    }
    T* operator->() const { return p; }
};

// CoUninitialize must balance each successful CoInitializeEx, including S_FALSE for a thread
// already initialised. A failure, such as another threading model being in force, must not be
// balanced.
struct ComScope {
    HRESULT hr = CoInitializeEx(nullptr, COINIT_MULTITHREADED);
    ~ComScope() {
        if (SUCCEEDED(hr)) CoUninitialize();
    }
};

} // namespace

Bytes EncodeWithWic(const GUID& container, const PixelImage& image, bool grey, bool alpha,
                    int quality) {
    // Declared first so that it is destroyed last: the interfaces below must be released while COM
    // is still initialised.
    ComScope com;
    Com<IWICImagingFactory> factory;
    Check(CoCreateInstance(CLSID_WICImagingFactory, nullptr, CLSCTX_INPROC_SERVER,
                           IID_IWICImagingFactory, reinterpret_cast<void**>(&factory.p)),
          "factory");
    Com<IStream> stream;
    // TRUE ties the memory block to the stream, which frees it on its final release.
    Check(CreateStreamOnHGlobal(nullptr, TRUE, &stream.p), "stream");
    Com<IWICBitmapEncoder> encoder;
    Check(factory->CreateEncoder(container, nullptr, &encoder.p), "encoder");
    Check(encoder->Initialize(stream.p, WICBitmapEncoderNoCache), "encoder");
    Com<IWICBitmapFrameEncode> frame;
    Com<IPropertyBag2> props;
    Check(encoder->CreateNewFrame(&frame.p, &props.p), "frame");
    // Options count only if written to the bag before the frame's Initialize. WIC takes quality as
    // a float from 0 to 1, so 85 becomes 0.85.
    if (quality > 0) {
        PROPBAG2 option{};
        option.pstrName = const_cast<LPOLESTR>(L"ImageQuality");
        VARIANT value;
        VariantInit(&value);
        value.vt = VT_R4;
        value.fltVal = static_cast<float>(quality) / 100.0f;
        props->Write(1, &option, &value); // an encoder without the option keeps its default
    }
    Check(frame->Initialize(props.p), "frame");
    Check(frame->SetSize(static_cast<UINT>(image.Width), static_cast<UINT>(image.Height)), "size");
    WICPixelFormatGUID format = grey    ? GUID_WICPixelFormat8bppGray
                                : alpha ? GUID_WICPixelFormat32bppBGRA
                                        : GUID_WICPixelFormat24bppBGR;
    const WICPixelFormatGUID wanted = format;
    // SetPixelFormat replaces format with the nearest one the encoder supports. Going on with a
    // substitute would make it misread the rows built below, hence the comparison.
    Check(frame->SetPixelFormat(&format), "pixel format");
    if (!IsEqualGUID(format, wanted)) throw std::runtime_error("WIC: pixel format not taken");
    const UINT bytes = grey ? 1 : alpha ? 4 : 3;
    // Rounds each row up to a multiple of 4 bytes: 5 pixels of 3 bytes take 15, stored as 16.
    const UINT stride = (static_cast<UINT>(image.Width) * bytes + 3) & ~3u;
    std::vector<BYTE> rows(static_cast<size_t>(stride) * image.Height);
    for (int32_t y = 0; y < image.Height; ++y)
        for (int32_t x = 0; x < image.Width; ++x) {
            const uint32_t p = image.Row(y)[x];
            BYTE* out = rows.data() + static_cast<size_t>(y) * stride + x * bytes;
            if (grey) {
                // Grey takes the red channel alone, so the picture is expected to have equal
                // channels.
                out[0] = BYTE(p >> 16);
            } else {
                // Pixels are 0xAARRGGBB and WIC's BGR formats want blue first, so the low byte
                // leads.
                out[0] = BYTE(p), out[1] = BYTE(p >> 8), out[2] = BYTE(p >> 16);
                if (alpha) out[3] = BYTE(p >> 24);
            }
        }
    Check(frame->WritePixels(static_cast<UINT>(image.Height), stride,
                             static_cast<UINT>(rows.size()), rows.data()),
          "pixels");
    // The frame has to be committed before the encoder, which then finishes the file in the
    // stream.
    Check(frame->Commit(), "commit");
    Check(encoder->Commit(), "commit");

    HGLOBAL memory = nullptr;
    Check(GetHGlobalFromStream(stream.p, &memory), "memory");
    // The length comes from the stream because the global block may be larger than what was
    // written.
    STATSTG stat{};
    Check(stream->Stat(&stat, STATFLAG_NONAME), "size");
    const auto* data = static_cast<const uint8_t*>(GlobalLock(memory));
    // The bytes are copied while the block is locked, as it disappears with the stream on return.
    Bytes encoded(data, data + stat.cbSize.QuadPart);
    GlobalUnlock(memory);
    return encoded;
}

// Refuses options WIC can't honour instead of quietly writing a different kind of file, so a test
// can't pass on the wrong input.
Bytes EncodeJpeg(const PixelImage& image, const JpegOptions& options) {
    using Space = JpegOptions::Space;
    if (options.ColorSpace == Space::Cmyk || options.ColorSpace == Space::Ycck ||
        options.Progressive || options.ManyScans > 0)
        throw std::runtime_error("WIC's JPEG encoder writes baseline RGB and grey files only");
    Bytes jpeg = EncodeWithWic(GUID_ContainerFormatJpeg, image, options.ColorSpace == Space::Grey,
                               false, options.Quality);
    if (options.Orientation > 0) {
        // APP1 right after the start-of-image marker.
        const Bytes exif = ExifSegment(options.Orientation, options.ExifBigEndian);
        // A JPEG segment's length counts its own two bytes but not the marker, and is stored high
        // byte first.
        const size_t length = exif.size() + 2;
        Bytes segment = {0xFF, 0xE1, uint8_t(length >> 8), uint8_t(length)};
        segment.insert(segment.end(), exif.begin(), exif.end());
        jpeg.insert(jpeg.begin() + 2, segment.begin(), segment.end());
    }
    return jpeg;
}

namespace {

// Codes of a fixed width, least significant bit first, in sub-blocks of up to 255 bytes.
class CodeWriter {
public:
    explicit CodeWriter(Bytes& out) : FOut(out) {}
    // Joins codes across byte borders. Codes 4, 1 and 5 at width 3 make 4 + (1 << 3) + (5 << 6) =
    // 0x14C: byte 0x4C goes out and one bit, a 1, stays pending.
    void Put(uint32_t code, int width) {
        FBits |= code << FCount;
        FCount += width;
        while (FCount >= 8) {
            Byte(uint8_t(FBits));
            FBits >>= 8;
            FCount -= 8;
        }
    }
    // Call once, after the last code: it pads the pending bits with zeros, writes the partial
    // block and ends the image data.
    void Finish() {
        if (FCount > 0) Byte(uint8_t(FBits));
        if (!FBlock.empty()) Flush();
        FOut.push_back(0); // block terminator
    }

private:
    void Byte(uint8_t b) {
        FBlock.push_back(b);
        if (FBlock.size() == 255) Flush();
    }
    // The length prefix is one byte, so a block may not exceed 255; an empty one would read as the
    // terminator, which is why Finish tests first.
    void Flush() {
        FOut.push_back(uint8_t(FBlock.size()));
        FOut.insert(FOut.end(), FBlock.begin(), FBlock.end());
        FBlock.clear();
    }
    Bytes& FOut;
    Bytes FBlock;
    // Fewer than 8 bits remain between calls, so codes of the widths used here, at most 9 for a
    // 256-colour table, can't overflow it.
    uint32_t FBits = 0;
    int FCount = 0;
};

// The smallest count, at least 1, whose power of two holds the entries: 2 gives 1, 3 gives 2, 256
// gives 8.
int BitsFor(size_t entries) {
    int bits = 1;
    while ((size_t{1} << bits) < entries)
        ++bits;
    return bits;
}

void PutPalette(Bytes& out, const std::vector<uint32_t>& palette) {
    for (uint32_t c : palette) {
        out.push_back(uint8_t(c >> 16));
        out.push_back(uint8_t(c >> 8));
        out.push_back(uint8_t(c));
    }
}

// GIF stores its 16-bit fields low byte first; higher bits of v are dropped.
void Put16(Bytes& out, int v) {
    out.push_back(uint8_t(v));
    out.push_back(uint8_t(v >> 8));
}

} // namespace

Bytes EncodeGif(int screenWidth, int screenHeight, const std::vector<uint32_t>& palette,
                const std::vector<GifFrame>& frames) {
    Bytes out = {'G', 'I', 'F', '8', '9', 'a'};
    Put16(out, screenWidth);
    Put16(out, screenHeight);
    // Without a global table the size bits are written as 0, since they have no meaning then.
    const int globalBits = palette.empty() ? 1 : BitsFor(palette.size());
    // Table flag, colour resolution and table size, the last two stored less one: 4 colours give
    // 0x80 | 0x10 | 0x01 = 0x91.
    out.push_back(
        uint8_t((palette.empty() ? 0 : 0x80) | ((globalBits - 1) << 4) | (globalBits - 1)));
    out.push_back(0); // background colour
    out.push_back(0); // aspect ratio
    PutPalette(out, palette);
    for (const GifFrame& f : frames) {
        // Written ahead of the image descriptor because a graphic control block governs the next
        // image only.
        if (f.Transparent >= 0)
            out.insert(out.end(), {0x21, 0xF9, 4, 0x01, 10, 0, uint8_t(f.Transparent), 0});
        out.push_back(0x2C);
        Put16(out, f.Left);
        Put16(out, f.Top);
        Put16(out, f.Width);
        Put16(out, f.Height);
        const int localBits = f.LocalPalette.empty() ? 0 : BitsFor(f.LocalPalette.size());
        out.push_back(uint8_t((f.LocalPalette.empty() ? 0 : 0x80) | (f.Interlace ? 0x40 : 0) |
                              (localBits > 0 ? localBits - 1 : 0)));
        PutPalette(out, f.LocalPalette);

        const std::vector<int> order = GifRowOrder(f.Height, f.Interlace);
        // GIF allows no code size below 2, even for two colours. That gives clear code 4, end code
        // 5 and 3-bit codes. Pixel indices must stay below clear, or they would be read as control
        // codes.
        const int minCodeSize = std::max(2, localBits > 0 ? localBits : globalBits);
        const uint32_t clear = 1u << minCodeSize;
        const int width = minCodeSize + 1;
        out.push_back(uint8_t(minCodeSize));
        CodeWriter codes(out);
        codes.Put(clear, width);
        uint32_t sinceClear = 0;
        for (int y : order)
            for (int x = 0; x < f.Width; ++x) {
                // The decoder adds a table entry per code after the first; a clear before the
                // table reaches the next width keeps every code at this width.
                if (sinceClear == clear - 2) {
                    // With clear at 4, the second pixel adds entry 6; a third would add 7, fill
                    // the 3-bit range and make the decoder switch to 4 bits.
                    codes.Put(clear, width);
                    sinceClear = 0;
                }
                codes.Put(f.Indices[size_t(y) * f.Width + x], width);
                ++sinceClear;
            }
        codes.Put(clear + 1, width); // end of information
        // Must run before anything else is appended to out, since the writer still holds the
        // frame's last bytes.
        codes.Finish();
    }
    out.push_back(0x3B);
    return out;
}

} // namespace lumadeck::fixtures
