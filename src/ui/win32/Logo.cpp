/*
 * Decodes the PNG bytes linked into the program into a GDI bitmap. The bytes go through a memory
 * stream, a WIC decoder, its first frame and a converter to 32-bit pixels, which then writes
 * straight into the memory of a DIB section. The first step that fails ends the chain, and the
 * caller gets nullptr.
 */
#include "ui/win32/Logo.h"

#include <cstring>
#include <shlwapi.h>
#include <wincodec.h>

// The PNG file's bytes, written into the build by CMake.
extern const unsigned char LumadeckLogoPng[];
extern const unsigned LumadeckLogoPngSize;

namespace lumadeck {

namespace {

template <class T> struct TComRelease {
    T* Pointer = nullptr;
    ~TComRelease() {
        if (Pointer) Pointer->Release();
    }
    // Hands out the slot for an out parameter without releasing what it holds, so use it while
    // Pointer is still null.
    T** operator&() { return &Pointer; }
    T* operator->() const { return Pointer; }
};

} // namespace

HBITMAP LoadLogoBitmap() {
    // COM for this thread, undone again only if this call started it.
    const HRESULT com = CoInitializeEx(nullptr, COINIT_APARTMENTTHREADED);
    HBITMAP result = nullptr;
    {
        // The inner block makes these release their interfaces before CoUninitialize runs below.
        TComRelease<IWICImagingFactory> factory;
        TComRelease<IStream> stream;
        TComRelease<IWICBitmapDecoder> decoder;
        TComRelease<IWICBitmapFrameDecode> frame;
        TComRelease<IWICFormatConverter> converter;
        UINT width = 0, height = 0;
        stream.Pointer = SHCreateMemStream(LumadeckLogoPng, LumadeckLogoPngSize);
        if (stream.Pointer &&
            SUCCEEDED(CoCreateInstance(CLSID_WICImagingFactory, nullptr, CLSCTX_INPROC_SERVER,
                                       IID_IWICImagingFactory,
                                       reinterpret_cast<void**>(&factory))) &&
            SUCCEEDED(factory->CreateDecoderFromStream(stream.Pointer, nullptr,
                                                       WICDecodeMetadataCacheOnDemand, &decoder)) &&
            SUCCEEDED(decoder->GetFrame(0, &frame)) &&
            SUCCEEDED(factory->CreateFormatConverter(&converter)) &&
            SUCCEEDED(converter->Initialize(frame.Pointer, GUID_WICPixelFormat32bppBGR,
                                            WICBitmapDitherTypeNone, nullptr, 0,
                                            WICBitmapPaletteTypeCustom)) &&
            SUCCEEDED(converter->GetSize(&width, &height)) && width > 0 && height > 0 &&
            width <= 4096 && height <= 4096) {
            BITMAPINFO info{};
            info.bmiHeader.biSize = sizeof info.bmiHeader;
            info.bmiHeader.biWidth = static_cast<LONG>(width);
            info.bmiHeader.biHeight = -static_cast<LONG>(height); // top-down
            info.bmiHeader.biPlanes = 1;
            info.bmiHeader.biBitCount = 32;
            info.bmiHeader.biCompression = BI_RGB;
            void* bits = nullptr;
            result = CreateDIBSection(nullptr, &info, DIB_RGB_COLORS, &bits, nullptr, 0);
            // Four bytes a pixel leave no row padding: 100 x 50 gives a stride of 400 and 20000
            // bytes in all. With both sides limited to 4096 the size is at most 67108864, which
            // fits a UINT.
            if (result && FAILED(converter->CopyPixels(nullptr, width * 4, width * height * 4,
                                                       static_cast<BYTE*>(bits)))) {
                DeleteObject(result);
                result = nullptr;
            }
        }
    }
    // S_FALSE (COM was already initialized on this thread) also counts as success and needs its
    // own CoUninitialize.
    if (SUCCEEDED(com)) CoUninitialize();
    return result;
}

} // namespace lumadeck
