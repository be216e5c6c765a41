// The Win32 colour button: the palette dropping below or above, a swatch choosing the colour,
// Escape closing it, and "Andere" with the colour dialog and the run's custom colours.
#include "ui/win32/ColorButton.h"

#include "Win32DialogTestSupport.h"
#include "ui/ColorPalette.h"
#include "ui/win32/ColorPaletteWindow.h"

#include <commdlg.h>

namespace lumadeck {
namespace {

using namespace test;
using enum TOptionsControl;

class ColorButton : public ShownOptionsDialogTest {
protected:
    // The control must hold a colour button, as the cast result is used unchecked.
    TColorButton& Button(TOptionsControl control) const {
        return *dynamic_cast<TColorButton*>(Dialog->Box(control));
    }
    // The palette object behind the open palette window.
    static TColorPaletteWindow* PaletteOf(const TColorButton& button) {
        // The window's user data holds the palette object. With no palette open the handle is null
        // and so is the result; after the palette closes, an earlier pointer must not be used.
        return reinterpret_cast<TColorPaletteWindow*>(
            GetWindowLongPtrW(button.Palette(), GWLP_USERDATA));
    }
    // Clicks the middle of a swatch, in the palette's client coordinates. The handle is read again
    // for the button-up, so the palette has to survive the button-down; after the pump it may be
    // closed and the pointer is not touched again.
    void ClickSwatch(TColorButton& button, int index) {
        TColorPaletteWindow* palette = PaletteOf(button);
        const RECT r = palette->SwatchRect(index);
        const LPARAM at = MAKELPARAM((r.left + r.right) / 2, (r.top + r.bottom) / 2);
        SendMessageW(palette->Handle(), WM_LBUTTONDOWN, MK_LBUTTON, at);
        SendMessageW(palette->Handle(), WM_LBUTTONUP, 0, at);
        PumpMessages(Dialog.get());
    }
};

TEST_F(ColorButton, AClickDropsThePaletteBelowAndASwatchChoosesItsColour) {
    TColorButton& colour = Button(Color);
    SendMessageW(colour.Button(), BM_CLICK, 0, 0);
    PumpMessages(Dialog.get());
    ASSERT_NE(colour.Palette(), nullptr);
    RECT button{}, palette{};
    GetWindowRect(colour.Handle(), &button);
    GetWindowRect(colour.Palette(), &palette);
    // The palette's top touches the button's bottom and their left edges line up, all in screen
    // coordinates.
    EXPECT_EQ(palette.top, button.bottom);
    EXPECT_EQ(palette.left, button.left);

    // Column 1, row 2 is red; column 4, row 5 the light grey.
    ClickSwatch(colour, 1);
    // A TColor has red in its lowest byte, so 0x0000FF is pure red, not blue.
    EXPECT_EQ(colour.Color(), 0x0000FFu);
    EXPECT_EQ(colour.Palette(), nullptr);
    // Choosing a swatch closed the palette, so it has to be opened again for the second choice.
    SendMessageW(colour.Button(), BM_CLICK, 0, 0);
    PumpMessages(Dialog.get());
    // Swatches are numbered down the columns from 0. Three full columns plus 4 is the fifth swatch
    // of the fourth column, just as index 1 is the second swatch of the first.
    ClickSwatch(colour, 3 * PaletteRows + 4);
    EXPECT_EQ(colour.Color(), 0x9F9F9Fu);
    EXPECT_EQ(Dialog->Rules().ControlValues().Color, 0x9F9F9Fu);
}

TEST_F(ColorButton, ThePaletteGoesAboveTheButtonWithoutRoomBelow) {
    // The dialog moved down so far that the frame colour button is near the work area's end.
    MONITORINFO monitor{};
    // GetMonitorInfoW needs the structure's size filled in before the call.
    monitor.cbSize = sizeof monitor;
    GetMonitorInfoW(MonitorFromWindow(Dialog->Handle(), MONITOR_DEFAULTTOPRIMARY), &monitor);
    TColorButton& colour = Button(FrameColor);
    RECT button{}, dialog{};
    GetWindowRect(colour.Handle(), &button);
    GetWindowRect(Dialog->Handle(), &dialog);
    // This distance puts the button's bottom 20 pixels above the end of the work area. With a work
    // area ending at 1040 and a button ending at 500, the dialog moves down by 520 and the button
    // then ends at 1020.
    const int down = monitor.rcWork.bottom - 20 - button.bottom;
    SetWindowPos(Dialog->Handle(), nullptr, dialog.left, dialog.top + down, 0, 0,
                 SWP_NOSIZE | SWP_NOZORDER);
    PumpMessages(Dialog.get());
    // The button moved with the dialog, so its earlier rectangle no longer holds.
    GetWindowRect(colour.Handle(), &button);

    colour.DropDown();
    PumpMessages(Dialog.get());
    ASSERT_NE(colour.Palette(), nullptr);
    RECT palette{};
    GetWindowRect(colour.Palette(), &palette);
    EXPECT_EQ(palette.bottom, button.top);
    // Opening upwards must not push the palette past the right edge of the work area either.
    EXPECT_LE(palette.right, monitor.rcWork.right);
}

TEST_F(ColorButton, EscapeClosesThePaletteAndKeepsTheColour) {
    TColorButton& colour = Button(FrameColor);
    const TColor before = colour.Color();
    colour.DropDown();
    PumpMessages(Dialog.get());
    ASSERT_NE(colour.Palette(), nullptr);
    // The key goes to the palette's window, not to the dialog, where Escape would cancel the whole
    // form.
    SendMessageW(colour.Palette(), WM_KEYDOWN, VK_ESCAPE, 1);
    PumpMessages(Dialog.get());
    EXPECT_EQ(colour.Palette(), nullptr);
    EXPECT_EQ(colour.Color(), before);
}

TEST_F(ColorButton, OtherOpensTheColourDialogWithTheOtherColourAndTheRunsCustomColours) {
    TColorButton& colour = Button(Color);
    EXPECT_EQ(colour.OtherBtnCaption(), "&Andere");
    // Until another colour is picked, the "other" colour is the system's button face.
    EXPECT_EQ(colour.OtherColor(), static_cast<TColor>(GetSysColor(COLOR_BTNFACE)));
    std::vector<CHOOSECOLORW> asked;
    // Answers as a user would who picks a colour and also defines the fourth custom colour.
    // RGB(0x12, 0x34, 0x56) puts red lowest, which gives the 0x563412 expected below.
    colour.RunColorDialog = [&](CHOOSECOLORW& dialog) {
        asked.push_back(dialog);
        dialog.rgbResult = RGB(0x12, 0x34, 0x56);
        dialog.lpCustColors[3] = RGB(1, 2, 3);
        return true;
    };
    colour.DropDown();
    PumpMessages(Dialog.get());
    TColorPaletteWindow* palette = PaletteOf(colour);
    // The palette must be open here, because its "Andere" button is used next.
    ASSERT_NE(palette, nullptr);
    wchar_t caption[32]{};
    GetWindowTextW(palette->OtherButton(), caption, 32);
    EXPECT_STREQ(caption, L"&Andere");
    SendMessageW(palette->OtherButton(), BM_CLICK, 0, 0);
    PumpMessages(Dialog.get());

    ASSERT_EQ(asked.size(), 1u);
    EXPECT_EQ(asked[0].rgbResult, GetSysColor(COLOR_BTNFACE)); // the other colour preselected
    EXPECT_TRUE(asked[0].Flags & CC_RGBINIT);
    EXPECT_EQ(colour.Palette(), nullptr);
    EXPECT_EQ(colour.Color(), 0x563412u);
    EXPECT_EQ(colour.OtherColor(), 0x563412u);
    // The change made through the dialog's array must show in the shared custom colours, not just
    // in a copy belonging to this button.
    EXPECT_EQ(CustomColors()[3], static_cast<TColor>(RGB(1, 2, 3)));

    // The other colour is preselected the next time, and the custom colours are kept; the
    // other colour button shares them.
    TColorButton& frame = Button(FrameColor);
    frame.RunColorDialog = [&](CHOOSECOLORW& dialog) {
        asked.push_back(dialog);
        EXPECT_EQ(dialog.lpCustColors[3], RGB(1, 2, 3));
        EXPECT_EQ(dialog.lpCustColors[0], RGB(255, 255, 255));
        return false;
    };
    const TColor frameBefore = frame.Color();
    // Goes straight to the colour dialog without opening the palette first.
    frame.ChooseOtherColor();
    EXPECT_EQ(frame.Color(), frameBefore); // cancelled
    ASSERT_EQ(asked.size(), 2u);
    colour.RunColorDialog = [&](CHOOSECOLORW& dialog) {
        EXPECT_EQ(dialog.rgbResult, RGB(0x12, 0x34, 0x56));
        return false;
    };
    colour.ChooseOtherColor();
    // The custom colours outlive this dialog, so the changed entry is set back to white for tests
    // that run later in the same process.
    CustomColors()[3] = clWhite;
}

} // namespace
} // namespace lumadeck
