#include "saverhost/win32/SaverMessages.h"

#include <cmath>
#include <cstdlib>

namespace lumadeck {

namespace {

// The key of a key message as the rules see it.
TSaverKey KeyKind(WPARAM virtualKey) {
    switch (virtualKey) {
    case VK_MENU:
    case VK_LMENU:
    case VK_RMENU:
        return TSaverKey::Alt;
    case VK_CONTROL:
    case VK_LCONTROL:
    case VK_RCONTROL:
        return TSaverKey::Control;
    case VK_F10:
        return TSaverKey::F10;
    default:
        return TSaverKey::Other;
    }
}

} // namespace

TPoint MouseMessageScreenPoint(const MSG& message) {
    POINT p{static_cast<short>(LOWORD(message.lParam)), static_cast<short>(HIWORD(message.lParam))};
    if (message.hwnd) ClientToScreen(message.hwnd, &p);
    return TPoint{p.x, p.y};
}

int32_t LogicalDistance(int32_t devicePixels, double ratio) {
    if (!(ratio > 0.0) || !std::isfinite(ratio)) ratio = 1.0;
    const auto logical = static_cast<int32_t>(std::ceil(std::abs(devicePixels) / ratio));
    return devicePixels < 0 ? -logical : logical;
}

bool MessageEndsSaver(TSaverInputFilter& filter, const MSG& message, TPoint start, double ratio) {
    switch (message.message) {
    case WM_MOUSEMOVE: {
        const TPoint at = MouseMessageScreenPoint(message);
        return filter.PointerMoved(
            TPoint{LogicalDistance(at.X - start.X, ratio), LogicalDistance(at.Y - start.Y, ratio)});
    }
    case WM_KEYDOWN:
    case WM_SYSKEYDOWN: {
        // Bit 29 of the second parameter tells that Alt is down; with Ctrl+Alt (and AltGr,
        // which is Ctrl+Alt) Windows sends a WM_KEYDOWN, where that bit is always 0: an
        // ordinary key press.
        const bool alt = (message.lParam & (1 << 29)) != 0;
        return filter.KeyPressed(KeyKind(message.wParam), TSaverKeyState{.Alt = alt});
    }
    default:
        return false;
    }
}

} // namespace lumadeck
