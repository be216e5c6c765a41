#include "saverhost/SaverInput.h"

#include <cstdlib>

namespace lumadeck {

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

} // namespace lumadeck
