// The full-screen input filter on real windows of this thread.
#include "saverhost/win32/SaverMessages.h"

#include "saverhost/win32/ScreenCovers.h"

#include <gtest/gtest.h>

using namespace lumadeck;

namespace {

MSG Message(UINT number, WPARAM wParam, LPARAM lParam, HWND window = nullptr) {
    MSG m{};
    m.hwnd = window;
    m.message = number;
    m.wParam = wParam;
    m.lParam = lParam;
    return m;
}

LPARAM MousePoint(int x, int y) {
    return MAKELPARAM(static_cast<WORD>(static_cast<short>(x)),
                      static_cast<WORD>(static_cast<short>(y)));
}

constexpr LPARAM kAltDown = LPARAM{1} << 29;

// The decision of a freshly installed filter, as the form installs it.
bool Ends(const MSG& message, TPoint start, double ratio) {
    TSaverInputFilter filter;
    filter.Install(TPoint{0, 0});
    return MessageEndsSaver(filter, message, start, ratio);
}

} // namespace

TEST(MessageEndsSaver, MouseMovesOfMoreThanFivePixelsAlongEitherAxis) {
    const TPoint start{100, 200};
    const struct {
        int x, y;
        bool ends;
    } cases[] = {
        {100, 200, false}, {105, 200, false}, {95, 205, false}, {103, 197, false},
        {106, 200, true},  {94, 200, true},   {100, 206, true}, {100, 194, true},
    };
    for (const auto& c : cases)
        EXPECT_EQ(Ends(Message(WM_MOUSEMOVE, 0, MousePoint(c.x, c.y)), start, 1.0), c.ends)
            << c.x << "," << c.y;
}

TEST(MessageEndsSaver, NegativeCoordinatesAreSigned) {
    // A monitor left of the primary one: x = -3 is 3 pixels from -6, not 65533.
    EXPECT_FALSE(Ends(Message(WM_MOUSEMOVE, 0, MousePoint(-3, 10)), {-6, 10}, 1.0));
    EXPECT_TRUE(Ends(Message(WM_MOUSEMOVE, 0, MousePoint(-13, 10)), {-6, 10}, 1.0));
}

TEST(MessageEndsSaver, TheMouseRuleCountsLogicalPixels) {
    // Twice the pixels on a monitor at 200 %: 10 device pixels are 5 logical ones, 11 more.
    EXPECT_FALSE(Ends(Message(WM_MOUSEMOVE, 0, MousePoint(10, 0)), {0, 0}, 2.0));
    EXPECT_TRUE(Ends(Message(WM_MOUSEMOVE, 0, MousePoint(11, 0)), {0, 0}, 2.0));
    EXPECT_EQ(LogicalDistance(-11, 2.0), -6);
    EXPECT_EQ(LogicalDistance(7, 1.5), 5);
    EXPECT_EQ(LogicalDistance(8, 0.0), 8); // no ratio known: device pixels
}

TEST(MessageEndsSaver, MouseMessagesOfAnotherWindowCountFromItsOrigin) {
    // A cover on another monitor reports client coordinates of its own.
    const HWND window = CreateWindowExW(0, L"STATIC", L"", WS_POPUP, 300, 40, 50, 50, nullptr,
                                        nullptr, GetModuleHandleW(nullptr), nullptr);
    // Wine makes windows only with a display.
    if (!window) GTEST_SKIP() << "no window can be made here (no display)";
    const MSG inside = Message(WM_MOUSEMOVE, 0, MousePoint(3, 4), window);
    EXPECT_EQ(MouseMessageScreenPoint(inside).X, 303);
    EXPECT_EQ(MouseMessageScreenPoint(inside).Y, 44);
    EXPECT_FALSE(Ends(inside, {300, 40}, 1.0));
    EXPECT_TRUE(Ends(Message(WM_MOUSEMOVE, 0, MousePoint(3, 4), window), {3, 4}, 1.0));
    DestroyWindow(window);
}

TEST(MessageEndsSaver, KeyDownEndsItSystemKeysDoNot) {
    const struct {
        UINT message;
        WPARAM key;
        LPARAM flags;
        bool ends;
    } cases[] = {
        {WM_KEYDOWN, 'X', 0, true},
        {WM_KEYDOWN, VK_SPACE, 0, true},
        {WM_KEYDOWN, VK_CONTROL, 0, true},
        {WM_KEYDOWN, VK_ESCAPE, 0, true},
        // Ctrl+Alt+X and AltGr arrive as WM_KEYDOWN: ordinary key presses.
        {WM_KEYDOWN, 'Q', 0, true},
        // Alt+X, Alt on its own and F10 arrive as WM_SYSKEYDOWN.
        {WM_SYSKEYDOWN, 'X', kAltDown, false},
        {WM_SYSKEYDOWN, VK_MENU, kAltDown, false},
        {WM_SYSKEYDOWN, VK_F10, 0, false},
        {WM_SYSKEYDOWN, VK_F4, kAltDown, false},
        // Releases, characters and mouse buttons do not end it.
        {WM_KEYUP, 'X', 0, false},
        {WM_CHAR, 'x', 0, false},
        {WM_LBUTTONDOWN, 0, MousePoint(0, 0), false},
        {WM_RBUTTONUP, 0, MousePoint(0, 0), false},
    };
    for (const auto& c : cases)
        EXPECT_EQ(Ends(Message(c.message, c.key, c.flags), {0, 0}, 1.0), c.ends)
            << std::hex << c.message << " " << c.key;
}

TEST(MessageEndsSaver, NothingEndsARunWithoutAFilter) {
    TSaverInputFilter filter;
    EXPECT_FALSE(MessageEndsSaver(filter, Message(WM_KEYDOWN, 'X', 0), {0, 0}, 1.0));
    EXPECT_FALSE(
        MessageEndsSaver(filter, Message(WM_MOUSEMOVE, 0, MousePoint(50, 50)), {0, 0}, 1.0));
}

TEST(ScreenCovers, GoOverTheMonitorsThatDoNotOverlapThePrimaryOne) {
    const TScreenRect primary{0, 0, 1920, 1080};
    const std::vector<TScreenRect> monitors{
        primary,
        {1920, 0, 3200, 1024},    // right of it
        {-1280, -200, 0, 824},    // left of and above it
        {0, 0, 1920, 1080},       // a mirror
        {-1280, -200, 3200, 1080} // spanning them all
    };
    const auto others = MonitorsBesides(primary, monitors);
    ASSERT_EQ(others.size(), 2u);
    EXPECT_EQ(others[0].Left, 1920);
    EXPECT_EQ(others[1].Left, -1280);
}
