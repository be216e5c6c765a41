#pragma once
// The full-screen saver's input rules, apart from any toolkit: which key presses and mouse
// movements end the saver. The forms translate their toolkit's events into these terms.
#include "platform/Geometry.h"

#include <optional>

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

// The input filter of a full-screen saver run: it holds where the pointer was when the run
// started and tells, for each input the program takes from its queue, whether it ends the run.
// The forms feed it their toolkit's events and close themselves when it says so.
class TSaverInputFilter {
public:
    // Starts filtering. Start is the pointer's position (logical pixels) when the saver
    // started; nullopt where the system tells it only once the pointer is over one of the
    // program's windows (Wayland): the first pointer event then gives it.
    void Install(std::optional<TPoint> Start);
    bool Installed() const { return FInstalled; }

    // The pointer moved to At (logical pixels), or entered a saver window there.
    bool PointerMoved(TPoint At);
    bool KeyPressed(TSaverKey Key, TSaverKeyState Held) const;
    // The program lost the activation to another program's window.
    bool ActivationLost() const { return FInstalled; }

    TPoint FStartPos;
    // False until the pointer's start position is known.
    bool FStartPosKnown = true;

private:
    bool FInstalled = false;
};

} // namespace lumadeck
