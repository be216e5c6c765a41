#pragma once
// TSlideShow: the control on which the saver shows its pictures. It holds the slideshow's
// settings as plain properties and starts one worker thread (TSlideShowThread) that does all
// the work: background, album grid, the searching banner, the picture scan, and then one
// picture after another until it is stopped. The control itself never draws.
//
// Use (on the UI thread):
//     auto show = std::make_unique<TSlideShow>(surface, clock, bridge);
//     show->Folder = ...; show->Seconds = ...;       // every property before Start
//     show->Start();
//     ...
//     show->Stop();                                   // returns at once
//     show.reset();                                   // does not wait for the worker
//     bridge->Shutdown();                             // when the program ends
//     TSlideShow::WaitForWorkers(std::chrono::seconds(1));
//
// The worker shares ownership of the surface, the clock, the bridge and its own copy of the
// settings, so destroying the control right after Stop is safe: the worker finishes its step
// (sleeps end early once stopped) and then ends and frees itself. OnTerminate is run on the UI
// thread through the bridge, and the worker waits for it (unless the bridge has shut down).
#include "platform/Color.h"

#include <chrono>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>

namespace lumadeck {

class Clock;
class StopSignal;
class Surface;
class TSlideShowThread;
class UiBridge;

// The system's picture folder, the default of Folder (the Windows folder on Windows); always
// ends with the path delimiter.
std::string GetWindowsFolder();

// The published properties of TSlideShow with their defaults. Plain fields: setting one has
// no side effect, and a running worker never sees later changes.
struct TSlideShowProperties {
    std::string Folder = GetWindowsFolder(); // root folder of the picture search
    std::string Texture;                     // picture tiled as background; empty: Color
    TColor Color = 0x444444;                 // background colour (0x00BBGGRR)
    TColor FrameColor = 0xFFFFFF;            // colour of every picture's frame
    uint16_t FrameWidth = 1;                 // frame width in pixels; 0: no frame
    uint16_t Shadow = 5;                     // drop shadow offset in pixels; 0: no shadow
    bool RandomOrder = true;                 // shuffled; false: sorted, resuming at LastPicture
    uint16_t Seconds = 1;                    // display interval; fades derive from it
    std::string Mode = "stack";              // "stack" or "album" (exact, case-sensitive)
    bool FadeIn = true;                      // fade each picture in
    bool FadeOut = true;                     // fade out when clearing; stack without Clear: dim
    uint16_t Clear = 0;                      // clear after this many pictures; 0: never
    uint16_t Size = 500;                     // stack: fit every box into Size x Size; 0: natural
    uint8_t Rows = 3;                        // album rows (at least 1)
    uint8_t Columns = 4;                     // album columns (at least 1)
    uint16_t Padding = 5;                    // gap between album cells; stack placement margin
    bool RandomPos = true;                   // album: random free cell; false: cells in order
    // Device pixels per logical pixel of the window shown on. The pixel lengths above are
    // handed over already multiplied by it; the banner's text and margins grow by it here.
    double PixelRatio = 1.0;
};

// Called on the UI thread after the worker's run, with the worker as sender.
using TSlideShowTerminateEvent = std::function<void(TSlideShowThread& Sender)>;

class TSlideShow : public TSlideShowProperties {
public:
    // surface: the control's drawing surface; its size is the control's Width x Height when
    // the worker starts. clock: null means a SteadyClock. bridge: the way to the UI thread;
    // null means an ImmediateUiBridge (calls then run on the worker thread itself).
    TSlideShow(std::shared_ptr<Surface> surface, std::shared_ptr<Clock> clock,
               std::shared_ptr<UiBridge> bridge);
    TSlideShow(const TSlideShow&) = delete;
    TSlideShow& operator=(const TSlideShow&) = delete;
    // Neither stops nor waits for the worker (call Stop first).
    ~TSlideShow();

    TSlideShowTerminateEvent OnTerminate;

    // Creates the worker with a copy of the properties and starts it, one step below normal
    // priority. Call once, after setting the properties; later calls do nothing.
    void Start();
    // Requests the worker's end and returns at once. Does nothing before Start or once the
    // worker has ended.
    void Stop();
    // True from Start until the worker's run (OnTerminate included) has ended.
    bool Running() const;

    int32_t Width() const;
    int32_t Height() const;
    const std::shared_ptr<Surface>& Canvas() const { return FSurface; }

    // Waits until every slideshow worker of the process has ended, at most timeout. Returns
    // true when none is left. Call it on the UI thread only after the bridge has been shut
    // down (a worker may be waiting for the UI thread otherwise).
    static bool WaitForWorkers(std::chrono::milliseconds timeout);

private:
    struct WorkerLink;
    std::shared_ptr<Surface> FSurface;
    std::shared_ptr<Clock> FClock;
    std::shared_ptr<UiBridge> FBridge;
    // Shared with the worker: its stop request and whether it has ended.
    std::shared_ptr<WorkerLink> FThread;
};

} // namespace lumadeck
