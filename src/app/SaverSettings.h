#pragma once
// The saver run's hand-over of the stored settings to the slideshow, apart from any toolkit:
// the forms of every platform start their show through it.
#include "settings/Settings.h"
#include "slideshow/SlideShow.h"

namespace lumadeck {

// The slideshow properties from the values the dialog's controls hold. Switches that are off
// leave the property at the control's default, except the frame (width 0) and the shadow (0);
// Mode is "stack" only when Stack is checked.
void HandOverSettings(const TSettingsValues& Values, TSlideShowProperties& Show);

// The slideshow's lengths in pixels (Size, FrameWidth, Shadow, Padding) are logical pixels:
// multiplies them by the device pixel ratio of the window shown on (rounded; a length that is
// not 0 stays at least 1) and hands the ratio on for the banner.
void ScaleToDevicePixels(TSlideShowProperties& Show, double Ratio);

} // namespace lumadeck
