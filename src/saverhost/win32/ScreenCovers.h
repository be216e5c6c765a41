#pragma once
// The full-screen saver shows on the primary monitor; every other monitor of the virtual
// screen is covered by a black, top-most window without a taskbar button.
#include <cstdint>
#include <vector>

namespace lumadeck {

struct TScreenRect {
    int32_t Left = 0, Top = 0, Right = 0, Bottom = 0;
};

// The primary monitor's rectangle in screen coordinates (device pixels).
TScreenRect PrimaryMonitorRect();
// Every monitor's rectangle.
std::vector<TScreenRect> MonitorRects();
// The monitors a cover goes over: those that do not overlap the primary one (a mirror, or a
// monitor spanning them all, is shown by the saver window where they overlap).
std::vector<TScreenRect> MonitorsBesides(const TScreenRect& primary,
                                         const std::vector<TScreenRect>& monitors);

class TScreenCovers {
public:
    TScreenCovers() = default;
    TScreenCovers(const TScreenCovers&) = delete;
    TScreenCovers& operator=(const TScreenCovers&) = delete;
    ~TScreenCovers();

    // Creates one hidden cover over each monitor besides the primary one.
    void CoverOtherMonitors();
    void Show(bool show);
    std::size_t Count() const { return FWindows.size(); }

private:
    std::vector<std::uintptr_t> FWindows; // HWNDs
};

} // namespace lumadeck
