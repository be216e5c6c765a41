#pragma once
// TSlideShowThread: the slideshow's worker. It copies the settings once, paints the
// background, lays out the album grid, scans the picture folder under a banner, orders the
// list and then shows one picture after another until it is told to stop.
//
// The thread object is created suspended; Resume starts it on its own thread, and when its run
// has ended it calls OnTerminate on the UI thread (through the bridge), waits for it and frees
// itself. Tests and benchmarks may also create one and call its steps directly on their own
// thread (Execute, ShowPicture, FindPictures, ...) without ever resuming it.
//
// The fields keep the names under which the design describes them. Only the worker thread
// touches them while it runs.
#include "platform/Bitmap.h"
#include "platform/Clock.h"
#include "platform/Geometry.h"
#include "slideshow/PictureIndex.h"
#include "slideshow/SlideShow.h"

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <thread>
#include <vector>

namespace lumadeck {

class Surface;
class TWebImage;
class UiBridge;
class PicturePrefetcher;
class PictureCatalog;
struct PreparedPicture;

// The message shown when the scan finds nothing, and its title.
inline constexpr const char* const NoPicturesMessage = "Es konnten keine Bilder gefunden werden.";
inline constexpr const char* const NoPicturesTitle = "Fehler";
// The searching banner; %s becomes the folder.
inline constexpr const char* const SearchingBannerText = "Suche Bilder in %s...";
// The key colour of compositions (reads the same as a TColor and as a pixel).
inline constexpr uint32_t CompositionKeyColor = 0xFF00FF;
// How far from the key colour a composition pixel may lie and still be transparent.
inline constexpr int32_t CompositionTolerance = 64;
// How long the first picture of a run has the processor to itself on the way to the screen
// before the next picture is decoded ahead (milliseconds; the display interval is at least a
// second).
inline constexpr uint32_t FirstPictureSettleMs = 100;

// Where the tiles of a texture of iw x ih go on a W x H background: column by column (each
// from the top), columns 0 to W div iw and rows 0 to H div ih, both bounds included, so the
// tiles always reach the right and bottom edges.
void ForEachTextureTile(int32_t W, int32_t H, int32_t iw, int32_t ih,
                        const std::function<void(int32_t x, int32_t y)>& tile);

// Points in the showing of one picture, reported to TSlideShowThread::OnShowEvent (for
// benchmarks and diagnostics).
enum class TShowEvent {
    PictureStart,  // ShowPicture begins (not terminated)
    Loaded,        // the picture's size is known (decoded ahead, or loaded by the worker)
    Composed,      // FComposition is ready
    FadeInStep,    // one blend of FadeInPicture has been drawn
    FadeOutStep,   // one blend of FadeOutRect has been drawn
    Dimmed,        // DimScreen has been drawn
    NextRequested, // the next picture has been handed to the decode-ahead thread
    PictureEnd,    // ShowPicture returns
};

class TSlideShowThread {
public:
    // What the worker shares with the control and the program: the surface it draws on, the
    // clock of its timing, the way to the UI thread and the stop request.
    struct Parts {
        std::shared_ptr<Surface> Canvas;
        std::shared_ptr<Clock> TheClock;
        std::shared_ptr<UiBridge> Bridge;
        std::shared_ptr<StopSignal> Stop;
        // Where the picture index is kept; empty: the show scans without one.
        std::string PictureIndexFolder = DefaultPictureIndexFolder();
    };

    // Created suspended: show is the control's settings, copied now (the control may be gone
    // by the time the worker runs). Every part must be set.
    TSlideShowThread(const TSlideShowProperties& show, Parts parts);
    TSlideShowThread(const TSlideShowThread&) = delete;
    TSlideShowThread& operator=(const TSlideShowThread&) = delete;
    ~TSlideShowThread();

    // Starts the run on a new thread one step below normal priority. The thread owns the
    // object from then on: Execute, then OnTerminate on the UI thread, then it frees the object
    // and calls onEnded (on the worker thread; may be empty). Returns the thread, which the
    // caller joins once onEnded has run. Throws if no thread can be made.
    static std::thread Resume(std::unique_ptr<TSlideShowThread> thread,
                              std::function<void()> onEnded);

    TSlideShowTerminateEvent OnTerminate;
    // Called on the worker thread at the points above when set; must not throw.
    std::function<void(TShowEvent)> OnShowEvent;

    void Terminate();
    bool Terminated() const;

    // --- The run ----------------------------------------------------------------------------
    void Execute();
    // Copies the settings into the F fields and takes the surface and its size (step 1).
    void CopySettings();
    // Paints the texture or the colour and keeps a copy in FBackground (a plain colour's copy
    // is made on first use, see Background).
    void PaintBackground();
    // The background as painted, for drawing it again: FBackground, filled with the colour
    // first when it has not been needed before.
    TBitmap& Background();
    // Album cells and the album form of FClear.
    void LayoutAlbumGrid();
    // Draws the centred searching banner; returns where it was drawn.
    TRect ShowBanner();
    // Copies the banner's rectangle back from the background.
    void EraseBanner(const TRect& where);
    // Shows the picture at FPictureIndex and moves the index on, wrapping at the end. After a
    // whole pass of pictures that all failed it waits one display interval.
    void ShowNext();

    // Waits until ms milliseconds after FLastTick (at once when that has passed), sleeping,
    // and ending early once a stop is requested; then FLastTick := now.
    void Delay(uint32_t ms);

    // --- Discovery ---------------------------------------------------------------------------
    // Appends every picture below folder to FPictures (depth first, links to folders followed,
    // no folder twice). Looks at Terminated before each entry.
    void FindPictures(const std::string& folder);
    // Shuffles, or sorts and resumes at LastPicture; sets FPictureIndex.
    void OrderPictures();
    // After each picture drawn: at the end of a pass reshuffle (random order) and restart the
    // count.
    void PassBookkeeping();

    // --- Picture index -----------------------------------------------------------------------
    // Fills FPictures from the picture index when it knows the folder (then no scan is needed,
    // and the index is refreshed in the background); false when it does not. Makes FCatalog,
    // through which FindPictures then scans and fills the index.
    bool TakePicturesFromIndex();
    // At the end of a pass: the list of a rescan that found changes replaces FPictures, and in
    // sorted order the show goes on after the picture just shown. True when it did.
    bool TakeRescannedPictures();
    // After a whole list's length of pictures that could not be shown (ShowNext has moved on
    // past the last one): the rescanned list, if there is one, starts a new pass, since the
    // old one may name only files that are gone. True when it did.
    bool TakeRescannedPicturesAfterFailures();

    // --- Placement and drawing ------------------------------------------------------------------
    // Loads, places, composes and fades in one picture, waits, and clears or dims. Returns
    // false when a failure cut it short.
    bool ShowPicture(const std::string& path);
    // The box a pw x ph picture is shown in (the picture with its shadow and frame), relative
    // to where it lands: fitted and centred into an album cell, or scaled to Size or for the
    // screen in stack mode. Nothing when the box is beyond the 16-bit sizes. The show and
    // decoding ahead both ask this, so a picture composed ahead always fits its box.
    std::optional<TRect> PictureBox(int32_t pw, int32_t ph) const;
    // Frame, shadow and the picture stretched inside them on the key colour, bw x bh.
    void ComposeInto(TBitmap& out, int32_t bw, int32_t bh, const TGraphic& picture) const;
    // FComposition for a bw x bh box: taken from prepared when it was composed ahead at that
    // size, else composed from FLoader (loading path first when prepared holds nothing usable).
    void Compose(int32_t bw, int32_t bh, PreparedPicture* prepared = nullptr,
                 const std::string& path = {});

    // --- Fades -------------------------------------------------------------------------------
    void FadeInPicture(uint16_t steps);
    void FadeOutRect(const TRect& r, uint16_t steps);
    void DimScreen();

    // --- Fields ------------------------------------------------------------------------------
    Clock::Tick FLastTick = 0;
    TRect FPictureRect{};
    std::vector<std::string> FPictures;
    std::unique_ptr<TWebImage> FLoader;
    // What a decoder may take for one picture on this surface (TWebImage::DecoderMemory).
    int64_t FDecoderMemory = 0;
    TBitmap FBackground;
    TBitmap FComposition;
    int32_t FPictureIndex = 0;
    TSlideShowProperties FShow; // the control's settings as they were at Start
    int32_t FShownSinceClear = 0;
    int32_t FShownThisPass = 0;
    std::vector<TRect> FCells;
    std::vector<uint8_t> FCellUsed;
    uint16_t FCellWidth = 0;
    uint16_t FCellHeight = 0;

    std::string FFolder;
    std::string FTexture;
    TColor FColor = 0;
    TColor FFrameColor = 0;
    uint16_t FFrameWidth = 0;
    uint16_t FShadow = 0;
    bool FRandomOrder = false;
    uint16_t FSeconds = 0;
    std::string FMode;
    bool FFadeIn = false;
    bool FFadeOut = false;
    uint16_t FClear = 0;
    uint16_t FSize = 0;
    uint8_t FRows = 0;
    uint8_t FColumns = 0;
    uint16_t FPadding = 0;
    bool FRandomPos = false;

    uint16_t FScreenHeight = 0;
    uint16_t FScreenWidth = 0;
    std::shared_ptr<Surface> FSurface;
    // The picture index for FShow.Folder, once TakePicturesFromIndex has found one usable.
    std::unique_ptr<PictureCatalog> FCatalog;
    // FPictures came from the index already in name order.
    bool FPicturesSorted = false;

    // Decoding ahead: while a picture is on the screen, the next one may be decoded on another
    // thread. Off by default; Resume switches it on where a second core exists. Takes effect
    // when the picture loop starts (or at StartDecodeAhead).
    void EnableDecodeAhead(bool on);
    void StartDecodeAhead();
    // FComposition was composed ahead, until the fade-in takes it (for tests and diagnostics).
    bool CompositionCameAhead() const { return FWeightsReady; }

private:
    // Mode is compared exactly; every mode other than "album" shows the stack.
    bool IsAlbum() const { return FMode == "album"; }
    // Runs n blend steps of the picture given by blendStep (level per step), each followed by
    // Delay(t).
    template <typename BlendStep> void RunSteps(uint16_t n, BlendStep&& blendStep);

    void Trace(TShowEvent e) {
        if (OnShowEvent) OnShowEvent(e);
    }
    // The steps of ShowPicture, in order.
    bool ShowPictureSteps(const std::string& path);
    enum class TLoadOutcome { Loaded, Failed, Stopped };
    // Load: the picture's size, from what was decoded ahead (then in prepared) or through the
    // worker's own loader.
    TLoadOutcome LoadPicture(const std::string& path, std::unique_ptr<PreparedPicture>& prepared,
                             int32_t& pw, int32_t& ph);
    // Place: FPictureRect, the box at a random place (stack) or in the next cell (album, which
    // is emptied first from the second round of a pass on with Clear 1). False when the picture
    // has no box or the album no cells.
    bool PlacePicture(int32_t pw, int32_t ph);
    int32_t NextCell();
    void EmptyCell(const TRect& cell);
    // Compose: FComposition for FPictureRect's size, from prepared when it was composed ahead.
    void ComposePicture(const std::string& path, std::unique_ptr<PreparedPicture> prepared);
    // Fade in: the resume point stored, the composition blended onto the screen, the next
    // picture decoded ahead after the first step.
    void BringOnScreen(const std::string& path);
    // Bookkeeping: the counts, the end of a pass, the album's used cells.
    void CountShown();
    // After the display interval: clear the screen (or the album's page) after Clear pictures,
    // else dim the pile.
    void ClearOrDim();
    // Seconds in milliseconds.
    uint32_t DisplayInterval() const;
    // Makes the decodes of loader end with an error once a stop is requested.
    void GiveUpDecodesAtStop(TWebImage& loader) const;
    // Starts decoding the picture after FPictureIndex ahead.
    void PrepareNext();
    // The request of FPrepareAfterFirstStep, once the picture's first step is on the surface.
    void PrepareNextAfterFirstStep();
    // Starts decoding the picture at FPictureIndex ahead (the first one, while the background
    // is painted).
    void PrepareFirst();
    // Fills W x H of canvas with FColor, as the plain background is painted.
    void FillWithColor(Canvas& canvas, int32_t W, int32_t H) const;

    Parts FParts;
    size_t FFailedInARow = 0; // pictures in a row that ShowPicture could not put up
    bool FDecodeAhead = false;
    std::vector<uint8_t> FWeights;
    bool FWeightsReady = false; // FWeights already belong to FComposition (composed ahead)
    std::unique_ptr<PicturePrefetcher> FPrefetch;
    // The picture being shown asks for the next one to be decoded ahead after the first step
    // of its fade-in.
    bool FPrepareAfterFirstStep = false;
    // The first picture of a run is on the surface while the window that shows it is still
    // new: the next one is decoded ahead only once the following wait has lasted a moment
    // (FirstPictureSettleMs), so that the decoding does not compete with the window's first
    // drawing of it.
    bool FPrepareDuringWait = false;
    bool FFirstPictureOnSurface = false;
    // The background is the plain colour and FBackground is still to be filled with it.
    bool FBackgroundPending = false;
};

} // namespace lumadeck
