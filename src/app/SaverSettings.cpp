/*
 * Fills the slideshow's properties from the stored settings, then turns their lengths into device
 * pixels. HandOverSettings must run first, because ScaleToDevicePixels works in place on what it
 * left. Scaling the same properties twice would multiply twice.
 */
#include "app/SaverSettings.h"

#include <algorithm>
#include <cmath>

namespace lumadeck {

void HandOverSettings(const TSettingsValues& V, TSlideShowProperties& S) {
    S.Folder = V.Folder;
    if (V.UseTexture) S.Texture = V.Texture;
    if (V.UseColor) S.Color = V.Color;
    if (V.UseFrame) {
        S.FrameWidth = static_cast<uint16_t>(V.FrameWidth);
        S.FrameColor = V.FrameColor;
    } else {
        S.FrameWidth = 0;
    }
    S.Shadow = V.UseShadow ? static_cast<uint16_t>(V.Shadow) : 0;
    S.Seconds = static_cast<uint16_t>(V.Seconds);
    S.RandomOrder = V.RandomOrder;
    S.FadeIn = V.FadeIn;
    S.FadeOut = V.FadeOut;
    S.Mode = V.Stack ? "stack" : "album";
    if (V.UseSize) S.Size = static_cast<uint16_t>(V.Size);
    if (V.UseClear) S.Clear = static_cast<uint16_t>(V.Clear);
    S.Rows = static_cast<uint8_t>(V.Rows);
    S.Columns = static_cast<uint8_t>(V.Columns);
    S.RandomPos = V.RandomPos;
}

void ScaleToDevicePixels(TSlideShowProperties& S, double Ratio) {
    // The negated test also catches NaN, which fails every comparison.
    if (!(Ratio > 0.0) || !std::isfinite(Ratio)) Ratio = 1.0;
    const auto scaled = [Ratio](uint16_t n) -> uint16_t {
        if (n == 0) return 0;
        const double v = std::round(n * Ratio);
        // At ratio 0.4 a length of 1 rounds to 0 and is raised to 1; at 2, 40000 becomes 80000 and
        // is cut to 65535.
        return static_cast<uint16_t>(std::clamp(v, 1.0, 65535.0));
    };
    S.Size = scaled(S.Size);
    S.FrameWidth = scaled(S.FrameWidth);
    S.Shadow = scaled(S.Shadow);
    S.Padding = scaled(S.Padding);
    S.PixelRatio = Ratio;
}

} // namespace lumadeck
