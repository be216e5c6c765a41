/*
 * Builds a slideshow worker that a test steps by hand on a virtual clock, and records surface
 * changes stamped by a given clock, so tests can compare exact instants.
 */
#include "SlideShowFixtures.h"

#include <cstdio>
#include <filesystem>

namespace lumadeck::testing_support {

std::string Numbered(const char* prefix, int n, const char* suffix) {
    char buffer[256];
    // A result longer than 255 characters is cut off.
    std::snprintf(buffer, sizeof buffer, "%s%d%s", prefix, n, suffix);
    return buffer;
}

void MakeFolders(const std::string& path) {
    std::filesystem::create_directories(path);
}

ChangeLog::ChangeLog(Surface& surface, const Clock& clock) : FClock(clock) {
    // The listener captures this and reads the clock by reference, so both must outlive the last
    // change report.
    surface.SetChangeListener([this](const TRect& r) {
        std::lock_guard lock(FMutex);
        FEntries.push_back(Entry{FClock.Now(), r});
    });
}

std::vector<ChangeLog::Entry> ChangeLog::Entries() const {
    std::lock_guard lock(FMutex);
    return FEntries;
}

void ChangeLog::Clear() {
    std::lock_guard lock(FMutex);
    FEntries.clear();
}

std::vector<Clock::Tick> ChangeLog::TimesWithin(const TRect& r) const {
    std::vector<Clock::Tick> times;
    // Loops over a copy taken under the lock, so reports can arrive meanwhile.
    for (const Entry& e : Entries()) {
        const bool inside = e.Rect.Left >= r.Left && e.Rect.Top >= r.Top &&
                            e.Rect.Right <= r.Right && e.Rect.Bottom <= r.Bottom;
        if (!inside) continue;
        // Compares with the last time only: reports at 5, 5, 9 give 5, 9.
        if (times.empty() || times.back() != e.Time) times.push_back(e.Time);
    }
    return times;
}

// Thread is declared last, so its parts exist before it and it is destroyed first.
Rig::Rig(int32_t width, int32_t height, const TSlideShowProperties& props)
    : TheSurface(std::make_shared<Surface>(width, height)),
      TheClock(std::make_shared<VirtualClock>(10000)),
      Bridge(std::make_shared<ImmediateUiBridge>()), Stop(std::make_shared<StopSignal>()),
      Thread(std::make_unique<TSlideShowThread>(
          props, TSlideShowThread::Parts{TheSurface, TheClock, Bridge, Stop})) {}

void Rig::Prepare() {
    Thread->CopySettings();
    Thread->FLastTick = TheClock->Now();
    Thread->PaintBackground();
    if (Thread->FMode == "album") Thread->LayoutAlbumGrid();
}

TSlideShowProperties Props() {
    return TSlideShowProperties{};
}

} // namespace lumadeck::testing_support
