#pragma once
// The colour button: a button showing its colour as a swatch. A click drops down the palette
// window below the button (above it when the work area has no room below): 20 colours in 4
// columns of 5, a swatch of the "other" colour and the "Other" button, which opens the
// system's colour dialog with the other colour preselected and the run's 16 custom colours.
#include "platform/Color.h"
#include "ui/win32/ControlBox.h"

#include <functional>
#include <string>

struct tagCHOOSECOLORW;

namespace lumadeck {

class TColorPaletteWindow;

class TColorButton : public TControlBox {
public:
    TColorButton(HWND parent, int id, const RECT& rect, HFONT font);
    ~TColorButton() override;

    // The colour as stored (0x00BBGGRR), kept exactly as set.
    TColor Color() const { return FColor; }
    void SetColor(TColor color);
    // The colour of the "other" swatch: the button-face colour at first, then the latest colour
    // chosen in the colour dialog.
    TColor OtherColor() const { return FOtherColor; }

    // The button's caption (the palette window's accessible name).
    void SetCaption(std::string caption) { FCaption = std::move(caption); }
    const std::string& Caption() const { return FCaption; }
    // The palette's "Other" button caption, from the next drop-down on.
    void SetOtherBtnCaption(std::string caption) { FOtherBtnCaption = std::move(caption); }
    const std::string& OtherBtnCaption() const { return FOtherBtnCaption; }

    HWND Button() const { return FButton; }

    // Drops the palette down, as a click does.
    void DropDown();
    // The open palette window, or nullptr.
    HWND Palette() const;
    // Closes the palette, if it is open, and sets the colour.
    void Choose(TColor color);
    // The "Other" button's action.
    void ChooseOtherColor();

    // Runs the prepared colour dialog; the default is ChooseColorW. Tests put their own in.
    std::function<bool(tagCHOOSECOLORW&)> RunColorDialog;

protected:
    LRESULT WindowProc(UINT message, WPARAM wParam, LPARAM lParam) override;

private:
    friend class TColorPaletteWindow;
    void Draw(const DRAWITEMSTRUCT& item) const;
    void PaletteClosed() { FPalette = nullptr; }

    HWND FButton = nullptr;
    HFONT FFont;
    TColor FColor = 0x000000;
    TColor FOtherColor;
    std::string FCaption;
    std::string FOtherBtnCaption = "&Other";
    TColorPaletteWindow* FPalette = nullptr;
};

} // namespace lumadeck
