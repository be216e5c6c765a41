#include "slideshow/SlideShowThread.h"

#include "platform/Surface.h"
#include "platform/UiBridge.h"
#include "platform/WorkerThread.h"
#include "raster/DecoderMemory.h"
#include "raster/WebImage.h"
#include "slideshow/PictureCatalog.h"
#include "slideshow/Prefetch.h"
#include "util/Errors.h"

#include <algorithm>
#include <thread>

namespace lumadeck {

TSlideShowThread::TSlideShowThread(const TSlideShowProperties& show, Parts parts)
    : FLoader(std::make_unique<TWebImage>()), FShow(show), FParts(std::move(parts)) {
    FLoader->AutoSize = true;
    GiveUpDecodesAtStop(*FLoader);
}

void TSlideShowThread::GiveUpDecodesAtStop(TWebImage& loader) const {
    // The slideshow's own progress handler: a decode in progress (a file's check, a large
    // JPEG's input pass, the rows of any picture) gives up once a stop is requested, so the
    // worker never finishes a long decode nobody will see.
    std::shared_ptr<StopSignal> stop = FParts.Stop;
    loader.OnProgress = [stop](TWebImage&, TProgressStage, uint8_t, bool, const TRect&,
                               const std::string&) {
        if (stop && stop->Requested()) throw Error("angehalten");
    };
}

TSlideShowThread::~TSlideShowThread() = default;

std::thread TSlideShowThread::Resume(std::unique_ptr<TSlideShowThread> thread,
                                     std::function<void()> onEnded) {
    TSlideShowThread* self = thread.get();
    // Decoding ahead pays only where another core can do it while the worker waits.
    self->EnableDecodeAhead(std::thread::hardware_concurrency() > 1);
    std::thread worker([self, onEnded = std::move(onEnded)] {
        MakeBackgroundThread("lumadeck-show");
        try {
            self->Execute();
        } catch (...) {
            // An error that escapes the run ends it, as an exception ends a thread's Execute;
            // nothing is shown.
        }
        try {
            if (self->OnTerminate) {
                self->FParts.Bridge->Synchronize([self] { self->OnTerminate(*self); });
            }
        } catch (...) {
            // The handler's error has nowhere to go on this thread.
        }
        delete self;
        if (onEnded) onEnded();
    });
    thread.release(); // owned by the running thread now
    return worker;
}

void TSlideShowThread::Terminate() {
    FParts.Stop->Request();
}

bool TSlideShowThread::Terminated() const {
    return FParts.Stop->Requested();
}

void TSlideShowThread::CopySettings() {
    FFolder = FShow.Folder;
    FTexture = FShow.Texture;
    FColor = FShow.Color;
    FFrameColor = FShow.FrameColor;
    FFrameWidth = FShow.FrameWidth;
    FShadow = FShow.Shadow;
    FRandomOrder = FShow.RandomOrder;
    FSeconds = FShow.Seconds;
    FMode = FShow.Mode;
    FFadeIn = FShow.FadeIn;
    FFadeOut = FShow.FadeOut;
    FClear = FShow.Clear;
    FSize = FShow.Size;
    FRows = FShow.Rows;
    FColumns = FShow.Columns;
    FPadding = FShow.Padding;
    FRandomPos = FShow.RandomPos;
    FScreenHeight = static_cast<uint16_t>(FParts.Canvas->Height());
    FScreenWidth = static_cast<uint16_t>(FParts.Canvas->Width());
    FSurface = FParts.Canvas;
    // The decoders get what the memory goal leaves beside a show of this size.
    FDecoderMemory = DecoderMemoryForSurface(FScreenWidth, FScreenHeight);
    FLoader->DecoderMemory = FDecoderMemory;
}

void TSlideShowThread::Execute() {
    CopySettings();
    FLastTick = FParts.TheClock->Now();
    FShownSinceClear = 0;
    FShownThisPass = 0;
    if (IsAlbum()) LayoutAlbumGrid();
    // A list the index holds is there at once: the first picture is then decoded ahead while
    // the background is painted. The banner only while a scan runs.
    const bool indexed = TakePicturesFromIndex();
    if (indexed) {
        OrderPictures();
        if (!FPictures.empty()) {
            StartDecodeAhead();
            PrepareFirst();
        }
    }
    FParts.Canvas->PrepareForPainting();
    PaintBackground();
    if (!indexed) {
        const TRect banner = ShowBanner();
        FindPictures(FShow.Folder);
        OrderPictures();
        EraseBanner(banner);
    }
    if (FPictures.empty()) {
        // Asked for even after a stop during the scan; the bridge cancels it when the program
        // is ending.
        FParts.Bridge->ShowMessageBox(NoPicturesMessage, NoPicturesTitle, TMsgIcon::Error);
        return;
    }
    StartDecodeAhead();
    while (!Terminated())
        ShowNext();
}

void TSlideShowThread::ShowNext() {
    // A copy: a reshuffle at the end of a pass rewrites the list while the picture is shown.
    const std::string path = FPictures[static_cast<size_t>(FPictureIndex)];
    const bool shown = ShowPicture(path);
    ++FPictureIndex;
    if (FPictureIndex == static_cast<int32_t>(FPictures.size())) FPictureIndex = 0;
    // A list of files that all fail (damaged files, pictures too large to decode) would go
    // round without end and keep a core busy: after a whole pass without a picture on the
    // screen, the next pass waits one display interval, counted from now.
    FFailedInARow = shown ? 0 : FFailedInARow + 1;
    if (FFailedInARow >= FPictures.size()) {
        FFailedInARow = 0;
        // A new list from the picture index goes on at once.
        if (TakeRescannedPicturesAfterFailures()) return;
        FLastTick = FParts.TheClock->Now();
        Delay(static_cast<uint32_t>(FSeconds) * 1000u);
    }
}

void TSlideShowThread::Delay(uint32_t ms) {
    const Clock::Tick deadline = FLastTick + static_cast<Clock::Tick>(ms);
    if (FPrepareDuringWait) {
        FPrepareDuringWait = false;
        const Clock::Tick settled = FLastTick + static_cast<Clock::Tick>(FirstPictureSettleMs);
        FParts.TheClock->SleepUntil(std::min(deadline, settled), FParts.Stop.get());
        if (!Terminated()) PrepareNext();
    }
    FParts.TheClock->SleepUntil(deadline, FParts.Stop.get());
    FLastTick = FParts.TheClock->Now();
}

} // namespace lumadeck
