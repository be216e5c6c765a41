// The three blends of the worker: a picture fading in, a rectangle fading back to the
// background, and the whole screen dimmed a quarter of the way toward the background.
#include "platform/Surface.h"
#include "slideshow/Blend.h"
#include "slideshow/SlideShowThread.h"

namespace lumadeck {

template <typename BlendStep> void TSlideShowThread::RunSteps(uint16_t n, BlendStep&& blendStep) {
    const uint32_t S = static_cast<uint32_t>(FSeconds) * 1000u;
    const uint32_t t = n >= 2 ? S / (static_cast<uint32_t>(n) - 1u) : S;
    // A stop ends the fade between two blends: the program is ending, and at large screens the
    // remaining blends would hold its end back for no one to see.
    for (uint32_t d = 1; d < n; ++d) {
        if (Terminated()) return;
        blendStep(static_cast<int32_t>(d * 255u / n));
        Delay(t);
    }
    if (Terminated()) return;
    blendStep(255);
    Delay(t);
}

void TSlideShowThread::FadeInPicture(uint16_t steps) {
    // The mask is built once and serves every step (it comes ready with a composition made
    // ahead).
    if (!FWeightsReady) {
        BuildKeyWeights(FComposition, CompositionKeyColor, CompositionTolerance, FWeights);
    }
    FWeightsReady = false;
    const int32_t w = FComposition.Width();
    const int32_t h = FComposition.Height();
    RunSteps(steps, [&](int32_t level) {
        BlendOnto(*FSurface, FPictureRect.Left, FPictureRect.Top, FComposition, 0, 0, w, h,
                  FWeights.data(), level);
        Trace(TShowEvent::FadeInStep);
        PrepareNextAfterFirstStep();
    });
    FLastTick = FParts.TheClock->Now();
}

void TSlideShowThread::FadeOutRect(const TRect& r, uint16_t steps) {
    // The background under r is blended straight from the background copy; no copy of it is needed.
    RunSteps(steps, [&](int32_t level) {
        BlendOnto(*FSurface, r.Left, r.Top, Background(), r.Left, r.Top, r.Width(), r.Height(),
                  nullptr, level);
        Trace(TShowEvent::FadeOutStep);
    });
    FLastTick = FParts.TheClock->Now();
}

void TSlideShowThread::DimScreen() {
    BlendOnto(*FSurface, 0, 0, Background(), 0, 0, FScreenWidth, FScreenHeight, nullptr, 64);
    Trace(TShowEvent::Dimmed);
    FLastTick = FParts.TheClock->Now();
}

} // namespace lumadeck
