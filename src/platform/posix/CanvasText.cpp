// Canvas text through the renderer the program installed (the Windows build draws with GDI
// itself, win32/CanvasText.cpp).
#include "platform/Canvas.h"
#include "platform/CanvasOps.h"
#include "platform/TextRenderer.h"
#include "util/Errors.h"

#include <mutex>

namespace lumadeck {

namespace {

// Guards the pointer only, not the drawing. Callers take their own shared_ptr copy under the lock
// and use it after release, so a renderer replaced meanwhile lives until they are done.
std::mutex GRendererMutex;
std::shared_ptr<TextRenderer> GRenderer;

std::shared_ptr<TextRenderer> RequireRenderer() {
    auto renderer = CurrentTextRenderer();
    if (!renderer) throw Error("Text kann ohne Anwendungsobjekt nicht gezeichnet werden");
    return renderer;
}

} // namespace

void SetTextRenderer(std::shared_ptr<TextRenderer> renderer) {
    std::lock_guard lock(GRendererMutex);
    // If this drops the last reference, the old renderer is destroyed with the mutex held, so its
    // destructor must not call CurrentTextRenderer.
    GRenderer = std::move(renderer);
}

std::shared_ptr<TextRenderer> CurrentTextRenderer() {
    std::lock_guard lock(GRendererMutex);
    return GRenderer;
}

TColor SystemButtonFace() {
    auto renderer = CurrentTextRenderer();
    // Unlike measuring and drawing, this works before a renderer is installed.
    return renderer ? renderer->ButtonFace() : 0xF0F0F0;
}

int32_t Canvas::TextWidth(const std::string& text) const {
    return RequireRenderer()->Measure(Font, text).Width;
}

int32_t Canvas::TextHeight(const std::string& text) const {
    return RequireRenderer()->Measure(Font, text).Height;
}

void Canvas::TextOut(int32_t x, int32_t y, const std::string& text) {
    // Fetched first, so a missing renderer throws even for an empty canvas.
    auto renderer = RequireRenderer();
    CanvasOps::Operation op(*this, false);
    CanvasOps::Access acc(*this);
    const auto& a = *acc;
    if (a.Width <= 0 || a.Height <= 0) return;
    // Stays empty unless the brush is solid; the renderer then gets no background colour.
    std::optional<TColor> background;
    if (Brush.Style == TBrushStyle::bsSolid) background = Brush.Color;
    const TRect touched = renderer->Draw(TPixelView{a.Bits, a.Width, a.Height, a.Stride}, x, y,
                                         text, Font, background);
    op.Touch(ClipRect(touched, a.Width, a.Height));
}

} // namespace lumadeck
