// One picture: load, place, compose, fade in, count, wait, and clear or dim.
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
#include <optional>

namespace lumadeck {

namespace {

uint16_t Size16(int32_t v) {
    return static_cast<uint16_t>(std::clamp(v, 0, 65535));
}

} // namespace

std::optional<TRect> TSlideShowThread::PictureBox(int32_t pw, int32_t ph) const {
    // Box sizes are 16-bit; a picture too large for them is out of range.
    const int32_t extra = FShadow + FFrameWidth;
    if (pw + extra > 65535 || ph + extra > 65535) return std::nullopt;
    const auto w = static_cast<uint16_t>(pw + extra);
    const auto h = static_cast<uint16_t>(ph + extra);
    // All album cells are one size, so the box fits into any of them alike.
    if (IsAlbum()) return CenterInBox(w, h, Bounds(0, 0, FCellWidth, FCellHeight));
    const int32_t W = FScreenWidth;
    const int32_t H = FScreenHeight;
    if (FSize != 0) return ScaleToFit(w, h, FSize, FSize);
    // The test allows up to Padding pixels more than the screen; the fit leaves Padding less.
    if (W + FPadding < w || H + FPadding < h) {
        return ScaleToFit(w, h, Size16(W - FPadding), Size16(H - FPadding));
    }
    return Rect(0, 0, w, h);
}

void TSlideShowThread::ComposeInto(TBitmap& out, int32_t bw, int32_t bh,
                                   const TGraphic& picture) const {
    // The composition is the key colour, the shadow over (S, S, bw, bh), the frame over
    // (0, 0, bw - S, bh - S) and the picture inside the frame, painted in turn. Each pixel is
    // painted once where that can be seen beforehand: the frame's rectangle is made in its
    // colour with the block (the picture's transparent pixels show the frame), and only the
    // strips beyond it are painted apart.
    const int32_t S = FShadow;
    const int32_t F = FFrameWidth;
    Canvas& c = out.Canvas();
    c.Pen.Width = 1;
    c.Brush.Style = TBrushStyle::bsSolid;
    auto fill = [&c](TColor color, const TRect& r) {
        c.Pen.Color = color;
        c.Brush.Color = color;
        c.Rectangle(r);
    };
    if (F != 0) {
        out.Reset(bw, bh, FFrameColor);
        if (S != 0) {
            // Beyond the frame: the strip on the right and the one below it, key colour where
            // the shadow does not reach.
            fill(CompositionKeyColor, Rect(bw - S, 0, bw, bh));
            fill(CompositionKeyColor, Rect(0, bh - S, bw - S, bh));
            fill(clBlack, Rect(std::max(bw - S, S), S, bw, bh));
            fill(clBlack, Rect(S, std::max(bh - S, S), bw - S, bh));
        }
    } else {
        out.Reset(bw, bh, CompositionKeyColor);
        if (S != 0) fill(clBlack, Rect(S, S, bw, bh));
    }
    c.StretchDraw(Rect(F, F, bw - S - F, bh - S - F), picture);
}

void TSlideShowThread::Compose(int32_t bw, int32_t bh, PreparedPicture* prepared,
                               const std::string& path) {
    FWeightsReady = false;
    if (prepared != nullptr) {
        if (prepared->Failure) std::rethrow_exception(prepared->Failure);
        if (prepared->Composed && prepared->Composition.Width() == bw &&
            prepared->Composition.Height() == bh) {
            // The prepared picture is dropped right after: its pixels are taken, not copied.
            FComposition.TakeOver(prepared->Composition);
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
    std::unique_ptr<PreparedPicture> prepared;
    int32_t pw = 0;
    int32_t ph = 0;
    switch (LoadPicture(path, prepared, pw, ph)) {
    case TLoadOutcome::Stopped:
        return true;
    case TLoadOutcome::Failed:
        return false; // skipped at once: nothing drawn, nothing counted, no wait
    case TLoadOutcome::Loaded:
        break;
    }
    if (Terminated()) return true;
    Trace(TShowEvent::Loaded);

    try {
        if (!PlacePicture(pw, ph)) return false;
        ComposePicture(path, std::move(prepared));
        BringOnScreen(path);
        // A stop ends a fade between two blends; the window is going away, so nothing is
        // counted, prepared or drawn any more (the resume point is already stored).
        if (Terminated()) return true;
        CountShown();
        Delay(DisplayInterval());
        if (Terminated()) return true;
        ClearOrDim();
        return true;
    } catch (const std::exception&) {
        return false;
    }
}

TSlideShowThread::TLoadOutcome
TSlideShowThread::LoadPicture(const std::string& path, std::unique_ptr<PreparedPicture>& prepared,
                              int32_t& pw, int32_t& ph) {
    // From what was decoded ahead, or by the worker's own loader.
    if (FPrefetch) {
        bool stopped = false;
        prepared = FPrefetch->Take(path, *FParts.Stop, stopped);
        if (stopped) return TLoadOutcome::Stopped;
    }
    if (prepared) {
        if (!prepared->Loaded) return TLoadOutcome::Failed;
        pw = prepared->Width;
        ph = prepared->Height;
        return TLoadOutcome::Loaded;
    }
    try {
        FLoader->Picture.LoadFromFile(path);
    } catch (const std::exception&) {
        return TLoadOutcome::Failed;
    }
    pw = FLoader->Width();
    ph = FLoader->Height();
    return TLoadOutcome::Loaded;
}

bool TSlideShowThread::PlacePicture(int32_t pw, int32_t ph) {
    const std::optional<TRect> box = PictureBox(pw, ph);
    if (!box) return false;
    const uint16_t bw = Size16(box->Width());
    const uint16_t bh = Size16(box->Height());
    if (IsAlbum()) {
        const auto n = static_cast<int32_t>(FCells.size());
        if (n == 0) return false;
        const TRect cell = FCells[static_cast<size_t>(NextCell())];
        FPictureRect = cell;
        if (FClear == 1 && FShownThisPass >= n) EmptyCell(cell);
        FPictureRect = MoveRect(*box, cell.Left, cell.Top);
        return true;
    }
    // y first, then x: the order of the two draws decides which number goes where.
    const int32_t P = FPadding;
    const double r1 = RandomReal();
    const auto y =
        P + static_cast<int32_t>((1.0 - r1) * (static_cast<int32_t>(FScreenHeight) - P - bh));
    const double r2 = RandomReal();
    const auto x =
        P + static_cast<int32_t>((1.0 - r2) * (static_cast<int32_t>(FScreenWidth) - P - bw));
    FPictureRect = MoveRect(*box, x, y);
    return true;
}

int32_t TSlideShowThread::NextCell() {
    const auto n = static_cast<int32_t>(FCells.size());
    if (!FRandomPos) return FShownSinceClear % n;
    if (std::all_of(FCellUsed.begin(), FCellUsed.end(), [](uint8_t u) { return u; }))
        std::fill(FCellUsed.begin(), FCellUsed.end(), 0);
    int32_t cell = Random(n);
    while (FCellUsed[static_cast<size_t>(cell)])
        cell = (cell + 1) % n;
    FCellUsed[static_cast<size_t>(cell)] = 1;
    return cell;
}

void TSlideShowThread::EmptyCell(const TRect& cell) {
    // From the second round of a pass on, the cell is emptied before its new picture.
    if (FFadeOut) {
        FadeOutRect(cell, 8);
    } else {
        BitBlt(*FSurface, cell.Left, cell.Top, cell.Width(), cell.Height(), Background().Canvas(),
               cell.Left, cell.Top);
        Delay(DisplayInterval());
    }
}

void TSlideShowThread::ComposePicture(const std::string& path,
                                      std::unique_ptr<PreparedPicture> prepared) {
    Compose(Size16(FPictureRect.Width()), Size16(FPictureRect.Height()), prepared.get(), path);
    if (!prepared && FPrefetch) {
        // The decoded picture would otherwise stay in the loader for as long as the next
        // pictures come decoded ahead.
        FLoader = std::make_unique<TWebImage>();
        FLoader->DecoderMemory = FDecoderMemory;
        GiveUpDecodesAtStop(*FLoader);
    }
    prepared.reset();
    Trace(TShowEvent::Composed);
    // The next picture is decoded ahead once this one is on the surface: until then the
    // decoding would only compete for the processor with bringing this one to the screen.
    FPrepareAfterFirstStep = true;
}

void TSlideShowThread::BringOnScreen(const std::string& path) {
    // The resume point is stored before the picture reaches the screen. A store that cannot
    // be written (read-only folder, full disk) costs only the resume point: the picture is
    // shown all the same, and the next picture tries the write again.
    try {
        RegWriteString(SettingsKey, LastPictureName, path);
    } catch (const ERegistryException&) {
    }
    FadeInPicture(FFadeIn ? 16 : 1);
    if (Terminated()) return;
    PrepareNextAfterFirstStep();
}

void TSlideShowThread::CountShown() {
    ++FShownSinceClear;
    ++FShownThisPass;
    const bool wasEndOfPass = FShownThisPass == static_cast<int32_t>(FPictures.size());
    PassBookkeeping();
    if (wasEndOfPass && FRandomOrder) PrepareNext(); // the list has a new order
    if (IsAlbum() && std::all_of(FCellUsed.begin(), FCellUsed.end(), [](uint8_t u) { return u; }))
        std::fill(FCellUsed.begin(), FCellUsed.end(), 0);
}

void TSlideShowThread::ClearOrDim() {
    if (FClear != 0 && FShownSinceClear == FClear) {
        // Album mode with Clear 1 replaces single cells instead and keeps counting.
        if (IsAlbum() && FClear == 1) return;
        if (FFadeOut) {
            FadeOutRect(Rect(0, 0, FScreenWidth, FScreenHeight), 8);
        } else {
            BitBlt(*FSurface, 0, 0, FScreenWidth, FScreenHeight, Background().Canvas(), 0, 0);
            Delay(DisplayInterval());
        }
        FShownSinceClear = 0;
    } else if (!IsAlbum() && FClear == 0 && FFadeOut) {
        DimScreen();
    }
}

uint32_t TSlideShowThread::DisplayInterval() const {
    return static_cast<uint32_t>(FSeconds) * 1000u;
}

void TSlideShowThread::PrepareNext() {
    if (!FPrefetch || FPictures.empty()) return;
    size_t next = static_cast<size_t>(FPictureIndex) + 1;
    if (next >= FPictures.size()) next = 0;
    FPrefetch->Prepare(FPictures[next]);
    Trace(TShowEvent::NextRequested);
}

void TSlideShowThread::PrepareNextAfterFirstStep() {
    if (!FPrepareAfterFirstStep) return;
    FPrepareAfterFirstStep = false;
    if (!FFirstPictureOnSurface) {
        // The window still has to draw the run's first picture: the next wait starts the
        // decoding after a moment.
        FFirstPictureOnSurface = true;
        FPrepareDuringWait = true;
        return;
    }
    PrepareNext();
}

void TSlideShowThread::PrepareFirst() {
    if (!FPrefetch || FPictures.empty()) return;
    FPrefetch->Prepare(FPictures[static_cast<size_t>(FPictureIndex)]);
}

void TSlideShowThread::EnableDecodeAhead(bool on) {
    FDecodeAhead = on;
}

void TSlideShowThread::StartDecodeAhead() {
    if (!FDecodeAhead || FPrefetch) return;
    // The prefetch thread reads only settings that stay fixed while the pictures are shown.
    auto compose = [this](const TGraphic& picture, int32_t pw, int32_t ph, PreparedPicture& out) {
        // The box the show will draw this picture in, by the show's own rule.
        const std::optional<TRect> box = pw > 0 && ph > 0 ? PictureBox(pw, ph) : std::nullopt;
        if (!box || box->IsEmpty()) return;
        const int32_t bw = box->Width();
        const int32_t bh = box->Height();
        ComposeInto(out.Composition, bw, bh, picture);
        BuildKeyWeights(out.Composition, CompositionKeyColor, CompositionTolerance, out.Weights);
        out.Composed = true;
    };
    FPrefetch = std::make_unique<PicturePrefetcher>(std::move(compose), FDecoderMemory);
}

} // namespace lumadeck
