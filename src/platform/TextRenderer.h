#pragma once
// Text on canvases comes from the platform's toolkit: the program installs its renderer once at
// start (the Qt program Qt's, see qt/QtTextRenderer.h), and every canvas measures and draws
// through it, on any thread. Without one, text cannot be drawn (Canvas::TextOut throws) and the
// button-face colour is a light grey. The engine itself knows no toolkit.
#include "platform/Color.h"
#include "platform/Geometry.h"

#include <cstddef>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>

namespace lumadeck {

struct TFont;

// Pixels 0x00RRGGBB, rows top-down Stride pixels apart.
struct TPixelView {
    uint32_t* Bits = nullptr;
    int32_t Width = 0;
    int32_t Height = 0;
    ptrdiff_t Stride = 0;
};

class TextRenderer {
public:
    virtual ~TextRenderer() = default;

    // The size of text's cell in font: its advance and the font's line height. Text is UTF-8.
    virtual TSize Measure(const TFont& font, const std::string& text) = 0;
    // Draws text in font with its cell's top-left corner at (x, y), the cell filled with
    // background first when one is given. Returns what it may have changed (the cell and the
    // ink beyond it), unclipped.
    virtual TRect Draw(const TPixelView& pixels, int32_t x, int32_t y, const std::string& text,
                       const TFont& font, std::optional<TColor> background) = 0;
    // The toolkit's button-face colour.
    virtual TColor ButtonFace() = 0;
};

// Installs the renderer every canvas uses from now on (null: none).
void SetTextRenderer(std::shared_ptr<TextRenderer> renderer);
std::shared_ptr<TextRenderer> CurrentTextRenderer();

} // namespace lumadeck
