#pragma once
// The full-screen saver's input rules, apart from any toolkit: which key presses and mouse
// movements end the saver. The forms translate their toolkit's events into these terms.
#include "platform/Geometry.h"

namespace lumadeck {

// The kind of key that was pressed, as far as the rules care.
enum class TSaverKey {
    Other,   // any ordinary key
    Alt,     // the (left) Alt key itself
    AltGr,   // AltGr (ISO level 3 shift): a character key, not Alt
    Control, // a Ctrl key itself
    F10,
};

// What was held when the key went down.
struct TSaverKeyState {
    bool Alt = false;
    bool Control = false;
    bool AltGr = false;
};

// The system keys keep the saver running: Alt on its own or with another key, and F10. With
// Ctrl held (Ctrl+Alt+key is what AltGr sends on the design's platform) or with AltGr, a key is
// an ordinary key press and ends the saver, as does every other key.
bool KeyPressEndsSaver(TSaverKey key, TSaverKeyState held);

// The mouse ends the saver once it is more than 5 pixels away from where it was when the saver
// started, along either axis. Both points are in logical pixels (on a screen with a device
// pixel ratio the pointer travels further in device pixels).
inline constexpr int SaverMouseTolerance = 5;
bool MouseMoveEndsSaver(TPoint start, TPoint now);

} // namespace lumadeck
