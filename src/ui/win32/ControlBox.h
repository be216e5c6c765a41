#pragma once
// A control made of several windows (an edit with its up-down control, an edit with its browse
// button, an owner-drawn colour button): one child window of the designed rectangle holds the
// parts. It passes the dialog manager's Tab and arrow navigation into its parts
// (WS_EX_CONTROLPARENT) and hands their notifications to its C++ object first, then to the
// dialog, so the dialog sees the box's notifications under the box's own control id.
#include <windows.h>

namespace lumadeck {

class TControlBox {
public:
    TControlBox(const TControlBox&) = delete;
    TControlBox& operator=(const TControlBox&) = delete;
    virtual ~TControlBox();

    HWND Handle() const { return FHandle; }
    int Id() const { return FId; }
    // Enables or disables the box and every part of it.
    virtual void SetEnabled(bool enabled);
    bool Enabled() const;

protected:
    // Creates the box window at `rect` (parent client pixels) with control id `id`.
    TControlBox(HWND parent, int id, const RECT& rect);

    // A message to the box; the default forwards notifications (WM_COMMAND, WM_NOTIFY,
    // WM_CTLCOLOR*, WM_DRAWITEM) to the parent as they are and leaves the rest to
    // DefWindowProcW.
    virtual LRESULT WindowProc(UINT message, WPARAM wParam, LPARAM lParam);
    // Tells the dialog that the box's value changed (WM_COMMAND with EN_CHANGE and the box's id).
    void NotifyChange() const;
    int Width() const;
    int Height() const;

private:
    template <class T> friend LRESULT CALLBACK ObjectWindowProc(HWND, UINT, WPARAM, LPARAM);
    HWND FHandle = nullptr;
    int FId;
};

} // namespace lumadeck
