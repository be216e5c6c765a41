#pragma once
// An edit with a browse button at its right end, as the texture and folder boxes have. The
// button follows the edit in the Tab order (Space presses it); Alt+Down or F4 in the edit
// presses it as well. What the button does is the kind of box's.
#include "ui/win32/ControlBox.h"

#include <string>

namespace lumadeck {

class TBrowseBox : public TControlBox {
public:
    std::string Text() const;
    void SetText(const std::string& text);
    void SetEnabled(bool enabled) override;

    HWND Edit() const { return FEdit; }
    HWND Button() const { return FButton; }

    // The button's action.
    virtual void ButtonClick() = 0;

protected:
    TBrowseBox(HWND parent, int id, const RECT& rect, HFONT font);
    LRESULT WindowProc(UINT message, WPARAM wParam, LPARAM lParam) override;

private:
    static LRESULT CALLBACK EditProc(HWND edit, UINT message, WPARAM wParam, LPARAM lParam,
                                     UINT_PTR subclass, DWORD_PTR self);
    HWND FEdit = nullptr;
    HWND FButton = nullptr;
};

} // namespace lumadeck
