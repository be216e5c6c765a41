#pragma once
// The form the screen-saver host sits on, as the host sees it: its panels, its window state and
// place, the shapes the run modes give it, and a hook that reports when its window is shown.
// Each toolkit's form implements it (Qt widgets, a Win32 window); tests use a recording one.
#include "platform/Geometry.h"
#include "platform/WindowHandle.h"

#include <functional>
#include <string>
#include <vector>

namespace lumadeck {

enum TWindowState { wsNormal, wsMinimized, wsMaximized };

// A panel of the form: an opaque handle the form gives out (a child window on Win32, a
// widget in Qt); 0 is none.
using TPanelHandle = std::uintptr_t;

class THostForm {
public:
    virtual ~THostForm() = default;

    // Every panel of the form, panels inside panels included.
    virtual std::vector<TPanelHandle> Panels() const = 0;
    virtual std::string PanelName(TPanelHandle panel) const = 0;
    virtual void SetPanelVisible(TPanelHandle panel, bool visible) = 0;
    // Shows the panel at the form's top-left corner, in front of everything else on the form.
    virtual void BringPanelToFront(TPanelHandle panel) = 0;
    virtual TSize PanelSize(TPanelHandle panel) const = 0;

    virtual TWindowState WindowState() const = 0;
    virtual void SetWindowState(TWindowState state) = 0;
    // The form as a dialog: a dialog border, a client area of `clientSize`, centred on the
    // screen.
    virtual void BecomeDialog(TSize clientSize) = 0;
    virtual int32_t Left() const = 0;
    virtual int32_t Width() const = 0;
    virtual void SetLeft(int32_t left) = 0;
    // A disabled form takes no input.
    virtual void SetEnabled(bool enabled) = 0;

    // The full-screen saver's form: maximised (covering the screen, other monitors in black),
    // without a border, above every other window, as far as each switch says.
    virtual void MakeFullScreen(bool maximize, bool borderLess, bool onTop) = 0;

    // Calls onShowWindow each time the form's window is shown (true) or hidden (false), from
    // the form's own handling of it, before the window appears. False when there is no window
    // to hook.
    virtual bool HookWindowProc(std::function<void(bool shown)> onShowWindow) = 0;
    virtual void UnhookWindowProc() = 0;
};

} // namespace lumadeck
