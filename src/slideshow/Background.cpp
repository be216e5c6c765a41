// The parts of the worker's run before the picture loop: background, album grid and the
// searching banner.
#include "platform/Surface.h"
#include "raster/WebImage.h"
#include "slideshow/SlideShowThread.h"
#include "util/Errors.h"
#include "util/StrUtilsEx.h"

#include <algorithm>
#include <cmath>
#include <exception>

namespace lumadeck {

void ForEachTextureTile(int32_t W, int32_t H, int32_t iw, int32_t ih,
                        const std::function<void(int32_t x, int32_t y)>& tile) {
    if (iw <= 0 || ih <= 0 || W < 0 || H < 0) return;
    for (int32_t c = 0; c <= W / iw; ++c) {
        for (int32_t r = 0; r <= H / ih; ++r)
            tile(c * iw, r * ih);
    }
}

void TSlideShowThread::PaintBackground() {
    const int32_t W = FScreenWidth;
    const int32_t H = FScreenHeight;
    Surface& surface = *FSurface;

    FBackgroundPending = false;
    if (!FTexture.empty()) {
        FBackground.SetSize(W, H);
        // The tiles are drawn on FBackground, which starts as a copy of the surface, and the
        // result goes to the surface in one copy: the same pixels as tiling the surface
        // itself, but the screen gets one change instead of one per tile.
        BitBlt(FBackground.Canvas(), 0, 0, W, H, surface, 0, 0);
        try {
            FLoader->Picture.LoadFromFile(FTexture);
            const int32_t iw = FLoader->Width();
            const int32_t ih = FLoader->Height();
            const TGraphic* texture = FLoader->Picture.Graphic();
            if (texture == nullptr || iw <= 0 || ih <= 0) throw Error("empty texture");
            ForEachTextureTile(W, H, iw, ih, [&](int32_t x, int32_t y) {
                FBackground.Canvas().Draw(x, y, *texture);
            });
            BitBlt(surface, 0, 0, W, H, FBackground.Canvas(), 0, 0);
        } catch (const std::exception&) {
            // A texture that cannot be used gives the plain colour, silently.
            FTexture.clear();
        }
    }
    if (FTexture.empty()) {
        FillWithColor(surface, W, H);
        // The copy of a plain colour is made when it is first needed (a banner to erase, a
        // clear, a fade out): the first picture does not wait for a second full-screen buffer.
        FBackground.SetSize(0, 0);
        FBackgroundPending = true;
    }
}

void TSlideShowThread::FillWithColor(Canvas& canvas, int32_t W, int32_t H) const {
    canvas.Pen.Color = FColor;
    canvas.Pen.Width = 1;
    canvas.Brush.Color = FColor;
    canvas.Brush.Style = TBrushStyle::bsSolid;
    canvas.Rectangle(0, 0, W, H);
}

TBitmap& TSlideShowThread::Background() {
    if (FBackgroundPending) {
        FBackgroundPending = false;
        FBackground.SetSize(FScreenWidth, FScreenHeight);
        FillWithColor(FBackground.Canvas(), FScreenWidth, FScreenHeight);
    }
    return FBackground;
}

void TSlideShowThread::LayoutAlbumGrid() {
    const int32_t W = FScreenWidth;
    const int32_t H = FScreenHeight;
    const int32_t P = FPadding;
    const int32_t R = FRows;
    const int32_t C = FColumns;
    if (R <= 0 || C <= 0) {
        // The options keep both at 1 or more; a grid without cells has nothing to lay out.
        FCells.clear();
        FCellUsed.clear();
        return;
    }
    // On a surface too small for the gaps the division goes negative; such a cell is empty
    // rather than a 16-bit wrap-around to 65535 pixels.
    const int32_t cw = (W - P * (C + 1)) / C;
    const int32_t ch = (H - P * (R + 1)) / R;
    FCellWidth = static_cast<uint16_t>(cw < 0 ? 0 : cw);
    FCellHeight = static_cast<uint16_t>(ch < 0 ? 0 : ch);

    FCells.assign(static_cast<size_t>(R * C), TRect{});
    FCellUsed.assign(static_cast<size_t>(R * C), 0);
    for (int32_t i = 0; i < R; ++i) {
        for (int32_t j = 0; j < C; ++j) {
            const int32_t left = P * (j + 1) + FCellWidth * j;
            const int32_t top = P * (i + 1) + FCellHeight * i;
            FCells[static_cast<size_t>(i * C + j)] =
                Rect(left, top, left + FCellWidth, top + FCellHeight);
        }
    }
    if (FClear != 0 && FClear != 1) FClear = static_cast<uint16_t>(R * C);
}

TRect TSlideShowThread::ShowBanner() {
    const std::string text = StrReplace("%s", FFolder, SearchingBannerText, 1);
    // On a screen with a device pixel ratio the banner keeps its look: text, margin and outline
    // grow with the ratio.
    const double ratio = FShow.PixelRatio >= 1.0 ? std::min(FShow.PixelRatio, 16.0) : 1.0;
    const auto scaled = [ratio](int32_t n) {
        return std::max<int32_t>(1, static_cast<int32_t>(std::lround(n * ratio)));
    };
    const int32_t margin = scaled(10);
    TBitmap banner;
    Canvas& c = banner.Canvas();
    c.Font.Name.clear(); // the platform's default UI font
    c.Font.Size = scaled(8);
    c.Font.Bold = true;
    c.Font.Color = clBlack;
    const int32_t bw = c.TextWidth(text) + 2 * margin;
    const int32_t bh = c.TextHeight(text) + 2 * margin;
    banner.SetSize(bw, bh);
    c.Pen.Color = clBlack;
    c.Pen.Width = scaled(1);
    c.Brush.Color = SystemButtonFace();
    c.Brush.Style = TBrushStyle::bsSolid;
    c.Rectangle(0, 0, bw, bh);
    c.TextOut(margin, margin, text);

    const int32_t x = (static_cast<int32_t>(FScreenWidth) - bw) / 2;
    const int32_t y = (static_cast<int32_t>(FScreenHeight) - bh) / 2;
    FSurface->Draw(x, y, banner);
    return Bounds(x, y, bw, bh);
}

void TSlideShowThread::EraseBanner(const TRect& where) {
    BitBlt(*FSurface, where.Left, where.Top, where.Width(), where.Height(), Background().Canvas(),
           where.Left, where.Top);
}

} // namespace lumadeck
