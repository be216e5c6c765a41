// Text on a canvas through GDI. The text is drawn into a DIB section over a copy of the
// canvas pixels it covers and copied back: a 32-bit top-down DIB keeps its pixels as
// 0x00RRGGBB words, the canvas's own layout, so no conversion is needed. GDI works on any
// thread, so the worker draws its banner itself.
#include "platform/Canvas.h"
#include "platform/CanvasOps.h"
#include "util/Errors.h"
#include "util/win32/WideText.h"

#include <algorithm>
#include <cmath>
#include <windows.h>
// The canvas method has the plain name; windows.h makes TextOut a macro for TextOutA/W.
#undef TextOut

namespace lumadeck {

namespace {

// The font of the dialogs as designed when no name is given.
constexpr wchar_t kDefaultFace[] = L"Tahoma";

// Owns one GDI object.
template <typename Handle> struct GdiObject {
    Handle handle;
    explicit GdiObject(Handle h) : handle(h) {}
    GdiObject(const GdiObject&) = delete;
    GdiObject& operator=(const GdiObject&) = delete;
    ~GdiObject() {
        if (handle != nullptr) DeleteObject(handle);
    }
};

// A memory device context with the canvas's font selected.
class TextContext {
public:
    explicit TextContext(const TFont& font) : FDc(CreateCompatibleDC(nullptr)) {
        if (FDc == nullptr) throw Error("Text kann nicht gezeichnet werden");
        LOGFONTW lf{};
        // Points at 96 dots per inch, as the component library measures them on screen.
        lf.lfHeight = -std::max(1, static_cast<int>(std::lround(font.Size * 96.0 / 72.0)));
        lf.lfWeight = font.Bold ? FW_BOLD : FW_NORMAL;
        lf.lfCharSet = DEFAULT_CHARSET;
        lf.lfQuality = DEFAULT_QUALITY;
        const std::wstring face = font.Name.empty() ? kDefaultFace : WideFromUtf8(font.Name);
        lstrcpynW(lf.lfFaceName, face.c_str(), LF_FACESIZE);
        FFont = CreateFontIndirectW(&lf);
        if (FFont == nullptr) {
            DeleteDC(FDc);
            throw Error("Schrift kann nicht erzeugt werden");
        }
        FOldFont = SelectObject(FDc, FFont);
    }
    TextContext(const TextContext&) = delete;
    TextContext& operator=(const TextContext&) = delete;
    ~TextContext() {
        SelectObject(FDc, FOldFont);
        DeleteObject(FFont);
        DeleteDC(FDc);
    }
    HDC Dc() const { return FDc; }

    SIZE Extent(const std::wstring& text) const {
        SIZE size{0, 0};
        GetTextExtentPoint32W(FDc, text.c_str(), static_cast<int>(text.size()), &size);
        if (text.empty()) {
            TEXTMETRICW tm{};
            GetTextMetricsW(FDc, &tm);
            size.cy = tm.tmHeight;
        }
        return size;
    }

private:
    HDC FDc;
    HFONT FFont = nullptr;
    HGDIOBJ FOldFont = nullptr;
};

COLORREF ToColorRef(TColor c) {
    // TColor is 0x00BBGGRR already, as COLORREF is.
    return static_cast<COLORREF>(c & 0xFFFFFF);
}

} // namespace

TColor SystemButtonFace() {
    return static_cast<TColor>(GetSysColor(COLOR_BTNFACE));
}

int32_t Canvas::TextWidth(const std::string& text) const {
    return TextContext(Font).Extent(WideFromUtf8(text)).cx;
}

int32_t Canvas::TextHeight(const std::string& text) const {
    return TextContext(Font).Extent(WideFromUtf8(text)).cy;
}

void Canvas::TextOut(int32_t x, int32_t y, const std::string& text) {
    TextContext context(Font);
    const std::wstring wide = WideFromUtf8(text);
    const SIZE extent = context.Extent(wide);
    const TRect cell = Bounds(x, y, extent.cx, extent.cy);

    CanvasOps::Operation op(*this, false);
    CanvasOps::Access acc(*this);
    const auto& a = *acc;
    if (a.Width <= 0 || a.Height <= 0) return;
    // Glyphs may reach a little beyond their cell (overhangs of slanted or bold letters).
    const int32_t margin = extent.cy / 2 + 1;
    const TRect area = ClipRect(
        TRect{cell.Left - margin, cell.Top - margin, cell.Right + margin, cell.Bottom + margin},
        a.Width, a.Height);
    if (area.IsEmpty()) return;
    const int32_t w = area.Width(), h = area.Height();

    BITMAPINFO info{};
    info.bmiHeader.biSize = sizeof(info.bmiHeader);
    info.bmiHeader.biWidth = w;
    info.bmiHeader.biHeight = -h; // top-down
    info.bmiHeader.biPlanes = 1;
    info.bmiHeader.biBitCount = 32;
    info.bmiHeader.biCompression = BI_RGB;
    void* bits = nullptr;
    GdiObject<HBITMAP> dib(
        CreateDIBSection(context.Dc(), &info, DIB_RGB_COLORS, &bits, nullptr, 0));
    if (dib.handle == nullptr || bits == nullptr) throw Error("Text kann nicht gezeichnet werden");
    auto* pixels = static_cast<uint32_t*>(bits);
    for (int32_t row = 0; row < h; ++row)
        std::copy_n(a.Bits + static_cast<size_t>(area.Top + row) * a.Stride + area.Left, w,
                    pixels + static_cast<size_t>(row) * w);

    const HGDIOBJ oldBitmap = SelectObject(context.Dc(), dib.handle);
    const int left = x - area.Left, top = y - area.Top;
    if (Brush.Style == TBrushStyle::bsSolid) {
        const RECT fill{left, top, left + extent.cx, top + extent.cy};
        GdiObject<HBRUSH> brush(CreateSolidBrush(ToColorRef(Brush.Color)));
        ::FillRect(context.Dc(), &fill, brush.handle);
    }
    SetBkMode(context.Dc(), TRANSPARENT);
    SetTextColor(context.Dc(), ToColorRef(Font.Color));
    SetTextAlign(context.Dc(), TA_LEFT | TA_TOP | TA_NOUPDATECP);
    ExtTextOutW(context.Dc(), left, top, 0, nullptr, wide.c_str(), static_cast<UINT>(wide.size()),
                nullptr);
    GdiFlush();
    SelectObject(context.Dc(), oldBitmap);

    // GDI leaves the fourth byte undefined; the canvas keeps it 0. The change covers the cell
    // and every pixel the glyphs reached beyond it.
    TRect touched = ClipRect(cell, a.Width, a.Height);
    for (int32_t row = 0; row < h; ++row) {
        uint32_t* dst = a.Bits + static_cast<size_t>(area.Top + row) * a.Stride + area.Left;
        const uint32_t* src = pixels + static_cast<size_t>(row) * w;
        for (int32_t col = 0; col < w; ++col) {
            const uint32_t p = src[col] & 0xFFFFFF;
            if (p == (dst[col] & 0xFFFFFF)) continue;
            dst[col] = p;
            const int32_t px = area.Left + col, py = area.Top + row;
            if (touched.IsEmpty()) {
                touched = Bounds(px, py, 1, 1);
                continue;
            }
            touched = TRect{std::min(touched.Left, px), std::min(touched.Top, py),
                            std::max(touched.Right, px + 1), std::max(touched.Bottom, py + 1)};
        }
    }
    op.Touch(touched);
}

} // namespace lumadeck
