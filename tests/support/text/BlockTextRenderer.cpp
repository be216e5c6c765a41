/*
 * Turns text into plain rectangles by arithmetic alone. Measure and Draw take the character count,
 * advance and line height from the same helpers, so the cell Draw returns is the size Measure
 * reports for that text. Draw fills the whole cell first when a background is given, then walks
 * the text once and paints a block per character; Fill clips each rectangle to the pixel view.
 */
#include "text/BlockTextRenderer.h"

#include "platform/Canvas.h"
#include "util/Utf8.h"

#include <algorithm>
#include <cmath>

namespace lumadeck {

namespace {

// Pixels of the font's size (points at 96 dots per inch), not rounded, so sizes scale evenly.
double PixelSize(const TFont& font) {
    // A size of zero or below still gives one pixel, so the widths and heights derived from it
    // stay positive.
    return std::max(1.0, font.Size * 96.0 / 72.0);
}

// About the advance of a real font's average letter.
int32_t Advance(const TFont& font) {
    // A size of 12 gives 16 pixels and so an advance of 8, or 9 in bold.
    return std::max(2,
                    static_cast<int32_t>(std::lround(PixelSize(font) / 2)) + (font.Bold ? 1 : 0));
}

int32_t LineHeight(const TFont& font) {
    return static_cast<int32_t>(std::lround(PixelSize(font) * 1.25));
}

// The characters of text (a byte that starts no valid sequence counts as one).
int32_t Characters(const std::string& text) {
    int32_t n = 0;
    // A length of 0 from the decoder still moves on by one byte; without that the loop would never
    // end.
    for (size_t at = 0; at < text.size(); ++n)
        at += std::max<size_t>(1, DecodeUtf8At(text, at).Length);
    return n;
}

void Fill(const TPixelView& p, const TRect& r, uint32_t pixel) {
    // Clipping here lets callers pass rectangles partly or wholly outside the view; the latter
    // leave both loops without a step.
    const int32_t left = std::max(r.Left, 0), right = std::min(r.Right, p.Width);
    for (int32_t y = std::max(r.Top, 0); y < std::min(r.Bottom, p.Height); ++y)
        for (int32_t x = left; x < right; ++x)
            p.Bits[y * p.Stride + x] = pixel;
}

} // namespace

TSize BlockTextRenderer::Measure(const TFont& font, const std::string& text) {
    return TSize{Characters(text) * Advance(font), LineHeight(font)};
}

TRect BlockTextRenderer::Draw(const TPixelView& pixels, int32_t x, int32_t y,
                              const std::string& text, const TFont& font,
                              std::optional<TColor> background) {
    const TSize size = Measure(font, text);
    const TRect cell = Bounds(x, y, size.Width, size.Height);
    if (background) Fill(pixels, cell, ColorToPixel(*background));
    const int32_t advance = Advance(font);
    const int32_t px = static_cast<int32_t>(std::lround(PixelSize(font)));
    // With 16 pixels the line is 20 high, so the block runs from y + 4 to y + 16.
    const int32_t top = y + LineHeight(font) - px;
    int32_t column = x;
    for (size_t at = 0; at < text.size(); column += advance) {
        const Utf8Sequence s = DecodeUtf8At(text, at);
        at += std::max<size_t>(1, s.Length);
        // A space paints nothing, but the loop header still moves the column on.
        if (s.Length == 1 && s.CodePoint == ' ') continue;
        Fill(pixels, Rect(column + 1, top, column + advance - 1, y + px), ColorToPixel(font.Color));
    }
    return cell;
}

} // namespace lumadeck
