#pragma once
// The spin box: an edit for whole numbers with an up-down control at its right end. Only
// digits, "+" and "-" can be typed (any other printable character is refused with a beep);
// the arrows and the Up and Down keys step within the range; a number left outside the range
// when the edit loses the focus becomes the nearest bound; text that is not a number reads as
// the minimum.
#include "ui/SpinRules.h"
#include "ui/win32/ControlBox.h"

#include <string>

namespace lumadeck {

class TSpinBox : public TControlBox {
public:
    TSpinBox(HWND parent, int id, const RECT& rect, HFONT font, const TSpinRange& range);

    const TSpinRange& Range() const { return FRange; }
    // The text as a number within the range; the minimum when it is not a number.
    int Value() const;
    // Shows the value brought into the range.
    void SetValue(int value);
    std::string Text() const;
    void SetText(const std::string& text);

    void SetEnabled(bool enabled) override;
    HWND Edit() const { return FEdit; }
    HWND UpDown() const { return FUpDown; }

    // Steps by one increment up (+1) or down (-1), as the arrows do.
    void Step(int direction);

protected:
    LRESULT WindowProc(UINT message, WPARAM wParam, LPARAM lParam) override;

private:
    static LRESULT CALLBACK EditProc(HWND edit, UINT message, WPARAM wParam, LPARAM lParam,
                                     UINT_PTR subclass, DWORD_PTR self);
    void ClampText();

    HWND FEdit = nullptr;
    HWND FUpDown = nullptr;
    TSpinRange FRange;
};

} // namespace lumadeck
