/*
 * Decides from keys and pointer positions whether a running saver ends; until Install is called,
 * TSaverInputFilter lets nothing end it.
 */
#include "saverhost/SaverInput.h"

#include <cstdlib>

namespace lumadeck {

// Ctrl and AltGr are tested before the system keys, so Ctrl+F10 ends the saver while Alt+F10 does
// not.
bool KeyPressEndsSaver(TSaverKey key, TSaverKeyState held) {
    if (key == TSaverKey::Control || key == TSaverKey::AltGr) return true;
    if (held.Control || held.AltGr) return true;
    const bool systemKey = held.Alt || key == TSaverKey::Alt || key == TSaverKey::F10;
    return !systemKey;
}

bool MouseMoveEndsSaver(TPoint start, TPoint now) {
    return std::abs(now.X - start.X) > SaverMouseTolerance ||
           std::abs(now.Y - start.Y) > SaverMouseTolerance;
}

void TSaverInputFilter::Install(std::optional<TPoint> Start) {
    FStartPosKnown = Start.has_value();
    FStartPos = Start.value_or(TPoint{});
    FInstalled = true;
}

bool TSaverInputFilter::PointerMoved(TPoint At) {
    if (!FInstalled) return false;
    if (!FStartPosKnown) {
        FStartPos = At;
        FStartPosKnown = true;
        return false;
    }
    // Measured from the start, not the last event, so slow drift adds up: from X 100, 105 stays,
    // 106 ends.
    return MouseMoveEndsSaver(FStartPos, At);
}

bool TSaverInputFilter::KeyPressed(TSaverKey Key, TSaverKeyState Held) const {
    return FInstalled && KeyPressEndsSaver(Key, Held);
}

} // namespace lumadeck
