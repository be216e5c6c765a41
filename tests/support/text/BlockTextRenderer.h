#pragma once
// Text for tests of the engine built without a toolkit: every character is a block in the
// text colour inside a cell of fixed proportions, so measuring and drawing follow the font's
// size and weight the way a real font does (bold is wider, more characters are wider).
#include "platform/TextRenderer.h"

namespace lumadeck {

class BlockTextRenderer final : public TextRenderer {
public:
    TSize Measure(const TFont& font, const std::string& text) override;
    TRect Draw(const TPixelView& pixels, int32_t x, int32_t y, const std::string& text,
               const TFont& font, std::optional<TColor> background) override;
    TColor ButtonFace() override { return 0xF0F0F0; }
};

} // namespace lumadeck
