/*
 * Finds the monitors that the saver window does not fill and puts a black popup window over each.
 * CoverOtherMonitors registers the window class, lists the monitor rectangles, drops those that
 * overlap the primary one and creates a hidden window for each one left; Show then shows or hides
 * them together. FWindows keeps the handles until the destructor destroys the windows, which must
 * happen on the thread that created them, as Windows lets no other thread destroy a window.
 */
#include "saverhost/win32/ScreenCovers.h"

#include <windows.h>

namespace lumadeck {

namespace {

constexpr wchar_t kCoverClass[] = L"LumadeckScreenCover";

TScreenRect FromRect(const RECT& r) {
    return TScreenRect{r.left, r.top, r.right, r.bottom};
}

// Monitors that only touch do not overlap: with a from 0 to 1920 and b from 1920 to 3840, b.Left <
// a.Right is 1920 < 1920, which is false.
bool Overlap(const TScreenRect& a, const TScreenRect& b) {
    return a.Left < b.Right && b.Left < a.Right && a.Top < b.Bottom && b.Top < a.Bottom;
}

// The list parameter is the address of the local vector in MonitorRects; that is valid because
// EnumDisplayMonitors makes its callbacks before it returns.
BOOL CALLBACK CollectMonitor(HMONITOR, HDC, LPRECT area, LPARAM list) {
    reinterpret_cast<std::vector<TScreenRect>*>(list)->push_back(FromRect(*area));
    return TRUE;
}

LRESULT CALLBACK CoverWindowProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
    switch (message) {
    case WM_ERASEBKGND: {
        RECT area;
        GetClientRect(window, &area);
        FillRect(reinterpret_cast<HDC>(wParam), &area,
                 static_cast<HBRUSH>(GetStockObject(BLACK_BRUSH)));
        return 1;
    }
    case WM_SETCURSOR:
        // The pointer stays hidden over the covers as over the saver.
        SetCursor(nullptr);
        return TRUE;
    default:
        return DefWindowProcW(window, message, wParam, lParam);
    }
}

void RegisterCoverClass() {
    WNDCLASSW windowClass{};
    windowClass.lpfnWndProc = CoverWindowProc;
    windowClass.hInstance = GetModuleHandleW(nullptr);
    windowClass.lpszClassName = kCoverClass;
    windowClass.hbrBackground = static_cast<HBRUSH>(GetStockObject(BLACK_BRUSH));
    RegisterClassW(&windowClass); // a second registration fails harmlessly
}

} // namespace

TScreenRect PrimaryMonitorRect() {
    MONITORINFO info{};
    info.cbSize = sizeof info;
    const HMONITOR primary = MonitorFromPoint(POINT{0, 0}, MONITOR_DEFAULTTOPRIMARY);
    if (primary && GetMonitorInfoW(primary, &info)) return FromRect(info.rcMonitor);
    // The primary monitor's top left corner is the origin of the screen coordinates, so its size
    // alone gives the rectangle.
    return TScreenRect{0, 0, GetSystemMetrics(SM_CXSCREEN), GetSystemMetrics(SM_CYSCREEN)};
}

std::vector<TScreenRect> MonitorRects() {
    std::vector<TScreenRect> monitors;
    EnumDisplayMonitors(nullptr, nullptr, CollectMonitor, reinterpret_cast<LPARAM>(&monitors));
    return monitors;
}

std::vector<TScreenRect> MonitorsBesides(const TScreenRect& primary,
                                         const std::vector<TScreenRect>& monitors) {
    std::vector<TScreenRect> others;
    // The list holds the primary monitor too; it drops out here because it overlaps itself.
    for (const TScreenRect& m : monitors)
        if (!Overlap(m, primary)) others.push_back(m);
    return others;
}

TScreenCovers::~TScreenCovers() {
    for (std::uintptr_t window : FWindows)
        DestroyWindow(reinterpret_cast<HWND>(window));
}

void TScreenCovers::CoverOtherMonitors() {
    RegisterCoverClass();
    for (const TScreenRect& m : MonitorsBesides(PrimaryMonitorRect(), MonitorRects())) {
        // Without WS_VISIBLE the cover starts hidden. One that cannot be created is left out, and
        // its monitor stays uncovered.
        const HWND cover =
            CreateWindowExW(WS_EX_TOPMOST | WS_EX_TOOLWINDOW, kCoverClass, L"", WS_POPUP, m.Left,
                            m.Top, m.Right - m.Left, m.Bottom - m.Top, nullptr, nullptr,
                            GetModuleHandleW(nullptr), nullptr);
        if (cover) FWindows.push_back(reinterpret_cast<std::uintptr_t>(cover));
    }
}

void TScreenCovers::Show(bool show) {
    // SW_SHOWNOACTIVATE keeps a cover from taking the activation away from the saver window.
    for (std::uintptr_t window : FWindows)
        ShowWindow(reinterpret_cast<HWND>(window), show ? SW_SHOWNOACTIVATE : SW_HIDE);
}

} // namespace lumadeck
