// One picture: load, place, compose, fade in, wait, and clear or dim.
#include "platform/RegistryHive.h"
#include "platform/Surface.h"
#include "raster/GfxUtils.h"
#include "raster/WebImage.h"
#include "settings/Registry.h"
#include "settings/Settings.h"
#include "slideshow/Blend.h"
#include "slideshow/Prefetch.h"
#include "slideshow/SlideShowThread.h"
#include "util/Errors.h"
#include "util/Random.h"

#include <algorithm>
#include <exception>

namespace lumadeck {

namespace {

uint16_t Size16(int32_t v) {
    return static_cast<uint16_t>(std::clamp(v, 0, 65535));
}

} // namespace

TRect TSlideShowThread::BoxFor(uint16_t w, uint16_t h, const TRect& cell) const {
    if (IsAlbum()) return PlaceInRect(w, h, cell);
    const int32_t W = FScreenWidth;
    const int32_t H = FScreenHeight;
    if (FSize != 0) return ScaleToFit(w, h, FSize, FSize);
    // The test allows up to Padding pixels more than the screen; the fit leaves Padding less.
    if (W + FPadding < w || H + FPadding < h) {
        return ScaleToFit(w, h, Size16(W - FPadding), Size16(H - FPadding));
    }
    return Rect(0, 0, w, h);
}

bool TSlideShowThread::BoxSizeFor(int32_t pw, int32_t ph, int32_t& bw, int32_t& bh) const {
    const int32_t extra = FShadow + FFrameWidth;
    if (pw <= 0 || ph <= 0 || pw + extra > 65535 || ph + extra > 65535) return false;
    const TRect cell = FCells.empty() ? TRect{} : FCells.front(); // all cells are one size
    const TRect box =
        BoxFor(static_cast<uint16_t>(pw + extra), static_cast<uint16_t>(ph + extra), cell);
    bw = box.Width();
    bh = box.Height();
    return bw > 0 && bh > 0;
}

void TSlideShowThread::ComposeInto(TBitmap& out, int32_t bw, int32_t bh,
                                   const TGraphic& picture) const {
    out.SetSize(bw, bh);
    Canvas& c = out.Canvas();
    c.Pen.Width = 1;
    c.Brush.Style = TBrushStyle::bsSolid;
    auto fill = [&c](TColor color, const TRect& r) {
        c.Pen.Color = color;
        c.Brush.Color = color;
        c.Rectangle(r);
    };
    fill(CompositionKeyColor, Rect(0, 0, bw, bh));
    if (FShadow != 0) fill(clBlack, Rect(FShadow, FShadow, bw, bh));
    if (FFrameWidth != 0) fill(FFrameColor, Rect(0, 0, bw - FShadow, bh - FShadow));
    c.StretchDraw(
        Rect(FFrameWidth, FFrameWidth, bw - FShadow - FFrameWidth, bh - FShadow - FFrameWidth),
        picture);
}

void TSlideShowThread::Compose(int32_t bw, int32_t bh, PreparedPicture* prepared,
                               const std::string& path) {
    FWeightsReady = false;
    if (prepared != nullptr) {
        if (prepared->Failure) std::rethrow_exception(prepared->Failure);
        if (prepared->Composed && prepared->Composition.Width() == bw &&
            prepared->Composition.Height() == bh) {
            FComposition.Assign(prepared->Composition);
            FWeights.swap(prepared->Weights);
            FWeightsReady = true;
            return;
        }
        // Not composed ahead at this size: the worker's own loader has to get the picture now.
        FLoader->Picture.LoadFromFile(path);
    }
    const TGraphic* graphic = FLoader->Picture.Graphic();
    if (graphic == nullptr) throw Error("no picture loaded");
    ComposeInto(FComposition, bw, bh, *graphic);
}

bool TSlideShowThread::ShowPicture(const std::string& path) {
    if (Terminated()) return true;
    Trace(TShowEvent::PictureStart);
    const bool result = ShowPictureSteps(path);
    Trace(TShowEvent::PictureEnd);
    return result;
}

bool TSlideShowThread::ShowPictureSteps(const std::string& path) {
    // Load: from what was decoded ahead, or by the worker's own loader.
    std::unique_ptr<PreparedPicture> prepared;
    if (FPrefetch) {
        bool stopped = false;
        prepared = FPrefetch->Take(path, *FParts.Stop, stopped);
        if (stopped) return true;
    }
    int32_t pw = 0;
    int32_t ph = 0;
    if (prepared) {
        if (!prepared->Loaded) return false;
        pw = prepared->Width;
        ph = prepared->Height;
    } else {
        try {
            FLoader->Picture.LoadFromFile(path);
        } catch (const std::exception&) {
            return false; // skipped at once: nothing drawn, nothing counted, no wait
        }
        pw = FLoader->Width();
        ph = FLoader->Height();
    }
    if (Terminated()) return true;
    Trace(TShowEvent::Loaded);

    try {
        // The box sizes are 16-bit; a picture too large for them is out of range.
        const int32_t extra = FShadow + FFrameWidth;
        if (pw + extra > 65535 || ph + extra > 65535) return false;
        const auto w = static_cast<uint16_t>(pw + extra);
        const auto h = static_cast<uint16_t>(ph + extra);
        const uint32_t S = static_cast<uint32_t>(FSeconds) * 1000u;

        if (IsAlbum()) {
            const auto n = static_cast<int32_t>(FCells.size());
            if (n == 0) return false;
            int32_t cell;
            if (FRandomPos) {
                if (std::all_of(FCellUsed.begin(), FCellUsed.end(), [](uint8_t u) { return u; })) {
                    std::fill(FCellUsed.begin(), FCellUsed.end(), 0);
                }
                cell = Random(n);
                while (FCellUsed[static_cast<size_t>(cell)])
                    cell = (cell + 1) % n;
                FCellUsed[static_cast<size_t>(cell)] = 1;
            } else {
                cell = FShownSinceClear % n;
            }
            FPictureRect = FCells[static_cast<size_t>(cell)];
            if (FClear == 1 && FShownThisPass >= n) {
                // From the second round of a pass on, the cell is emptied before its new picture.
                if (FFadeOut) {
                    FadeOutRect(FPictureRect, 8);
                } else {
                    const TRect& r = FPictureRect;
                    BitBlt(*FSurface, r.Left, r.Top, r.Width(), r.Height(), FBackground.Canvas(),
                           r.Left, r.Top);
                    Delay(S);
                }
            }
            FPictureRect = BoxFor(w, h, FPictureRect);
        } else {
            FPictureRect = BoxFor(w, h, TRect{});
        }

        const uint16_t bw = Size16(FPictureRect.Right - FPictureRect.Left);
        const uint16_t bh = Size16(FPictureRect.Bottom - FPictureRect.Top);

        if (!IsAlbum()) {
            // y first, then x: the order of the two draws decides which number goes where.
            const int32_t P = FPadding;
            const double r1 = RandomReal();
            const auto y = P + static_cast<int32_t>((1.0 - r1) *
                                                    (static_cast<int32_t>(FScreenHeight) - P - bh));
            const double r2 = RandomReal();
            const auto x = P + static_cast<int32_t>((1.0 - r2) *
                                                    (static_cast<int32_t>(FScreenWidth) - P - bw));
            FPictureRect = MoveRect(FPictureRect, x, y);
        }

        Compose(bw, bh, prepared.get(), path);
        if (!prepared && FPrefetch) {
            // The decoded picture would otherwise stay in the loader for as long as the next
            // pictures come decoded ahead.
            FLoader = std::make_unique<TWebImage>();
            GiveUpDecodesAtStop(*FLoader);
        }
        prepared.reset();
        Trace(TShowEvent::Composed);
        // The next picture is decoded ahead once this one is on the surface: until then the
        // decoding would only compete for the processor with bringing this one to the screen.
        FPrepareAfterFirstStep = true;

        // The resume point is stored before the picture reaches the screen. A store that cannot
        // be written (read-only folder, full disk) costs only the resume point: the picture is
        // shown all the same, and the next picture tries the write again.
        try {
            RegWriteString(SettingsKey, LastPictureName, path);
        } catch (const ERegistryException&) {
        }
        FadeInPicture(FFadeIn ? 16 : 1);
        // A stop ended the fade: nothing is counted, prepared or drawn any more.
        if (Terminated()) return true;
        if (FPrepareAfterFirstStep) {
            FPrepareAfterFirstStep = false;
            PrepareNext();
        }

        ++FShownSinceClear;
        ++FShownThisPass;
        const bool wasEndOfPass = FShownThisPass == static_cast<int32_t>(FPictures.size());
        PassBookkeeping();
        if (wasEndOfPass && FRandomOrder) PrepareNext(); // the list has a new order
        if (IsAlbum() &&
            std::all_of(FCellUsed.begin(), FCellUsed.end(), [](uint8_t u) { return u; })) {
            std::fill(FCellUsed.begin(), FCellUsed.end(), 0);
        }

        Delay(S);
        // Nothing more is drawn once the show is stopping: no clearing and no dimming.
        if (Terminated()) return true;

        if (FClear != 0 && FShownSinceClear == FClear) {
            // Album mode with Clear 1 replaces single cells instead and keeps counting.
            if (!(IsAlbum() && FClear == 1)) {
                if (FFadeOut) {
                    FadeOutRect(Rect(0, 0, FScreenWidth, FScreenHeight), 8);
                } else {
                    BitBlt(*FSurface, 0, 0, FScreenWidth, FScreenHeight, FBackground.Canvas(), 0,
                           0);
                    Delay(S);
                }
                FShownSinceClear = 0;
            }
        } else if (!IsAlbum() && FClear == 0 && FFadeOut) {
            DimScreen();
        }
        return true;
    } catch (const std::exception&) {
        return false;
    }
}

void TSlideShowThread::PrepareNext() {
    if (!FPrefetch || FPictures.empty()) return;
    size_t next = static_cast<size_t>(FPictureIndex) + 1;
    if (next >= FPictures.size()) next = 0;
    FPrefetch->Prepare(FPictures[next]);
}

void TSlideShowThread::EnableDecodeAhead(bool on) {
    FDecodeAhead = on;
}

void TSlideShowThread::StartDecodeAhead() {
    if (!FDecodeAhead || FPrefetch) return;
    // The prefetch thread reads only settings that stay fixed while the pictures are shown.
    FPrefetch = std::make_unique<PicturePrefetcher>([this](const TGraphic& picture, int32_t pw,
                                                           int32_t ph, PreparedPicture& out) {
        int32_t bw = 0;
        int32_t bh = 0;
        if (!BoxSizeFor(pw, ph, bw, bh)) return;
        ComposeInto(out.Composition, bw, bh, picture);
        BuildKeyWeights(out.Composition, CompositionKeyColor, CompositionTolerance, out.Weights);
        out.Composed = true;
    });
}

} // namespace lumadeck
