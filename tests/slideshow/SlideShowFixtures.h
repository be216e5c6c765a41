#pragma once
// What the slideshow tests share: picture files written by the tests themselves, a temporary
// folder, a worker set up on a surface with a virtual clock, and a recorder of what reaches
// the surface when.
#include "PictureWriters.h"
#include "TempDir.h"
#include "platform/Clock.h"
#include "platform/Surface.h"
#include "platform/UiBridge.h"
#include "slideshow/SlideShowThread.h"

#include <cstdint>
#include <filesystem>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

namespace lumadeck::testing_support {

using test_support::TempDir;

// Picture files (pixel(x, y) and rows give 0x00RRGGBB): 24-bit bottom-up bitmaps and baseline
// JPEGs.
using test_support::PixelFn;
using test_support::WriteBmp;
using test_support::WriteFile;
using test_support::WriteJpeg;
// prefix, the number, suffix: "p" 7 ".bmp" gives "p7.bmp".
std::string Numbered(const char* prefix, int n, const char* suffix = "");
void MakeFolders(const std::string& path);

// Channels of a pixel.
inline int Red(uint32_t p) {
    return static_cast<int>((p >> 16) & 0xFF);
}
inline int Green(uint32_t p) {
    return static_cast<int>((p >> 8) & 0xFF);
}
inline int Blue(uint32_t p) {
    return static_cast<int>(p & 0xFF);
}

// Every change report of a surface with the virtual time at which it came.
class ChangeLog {
public:
    struct Entry {
        Clock::Tick Time;
        TRect Rect;
    };
    ChangeLog(Surface& surface, const Clock& clock);
    std::vector<Entry> Entries() const;
    void Clear();
    // Times at which rectangles inside r changed, one per distinct instant (a blend reaches
    // the surface in bands, all at the same instant).
    std::vector<Clock::Tick> TimesWithin(const TRect& r) const;

private:
    const Clock& FClock;
    mutable std::mutex FMutex;
    std::vector<Entry> FEntries;
};

// A worker on a W x H surface with a virtual clock and an immediate bridge, not resumed: the
// test calls its steps itself.
struct Rig {
    Rig(int32_t width, int32_t height, const TSlideShowProperties& props);
    std::shared_ptr<Surface> TheSurface;
    std::shared_ptr<VirtualClock> TheClock;
    std::shared_ptr<ImmediateUiBridge> Bridge;
    std::shared_ptr<StopSignal> Stop;
    std::unique_ptr<TSlideShowThread> Thread;
    // CopySettings, FLastTick, background and (album) grid, as Execute does first.
    void Prepare();
};

// Properties with the frame, shadow and fades as given, everything else default.
TSlideShowProperties Props();

} // namespace lumadeck::testing_support
