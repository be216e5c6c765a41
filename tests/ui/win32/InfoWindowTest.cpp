// The Win32 Info dialog: its labels and logo at their designed places, the version, and the
// links opening their addresses.
#include "ui/win32/InfoWindow.h"

#include "Win32DialogTestSupport.h"
#include "ui/win32/DialogFonts.h"
#include "ui/win32/Logo.h"
#include "ui/win32/WindowText.h"

#include <utility>
#include <vector>

namespace lumadeck {
namespace {

using namespace test;
using enum TInfoControl;

class InfoWindow : public Win32DialogTest {
protected:
    // The dialog is built afresh for each test, after the base fixture has set up and before the
    // test body runs.
    void SetUp() override {
        Win32DialogTest::SetUp();
        Info = std::make_unique<TInfoWindow>(nullptr);
        // Link clicks are recorded here, so no browser or mail program is started. The handler is
        // in place before the dialog is shown.
        Info->OpenLink = [this](TInfoLink link, const std::string& text) {
            Opened.emplace_back(link, text);
        };
        Info->Show();
        PumpMessages();
    }
    void TearDown() override {
        // The dialog goes first, while whatever the base fixture set up is still there.
        Info.reset();
        Win32DialogTest::TearDown();
    }
    // Sends a button-down and a button-up at (5, 5) inside the control, a full click even for
    // labels and the logo, which are not push buttons.
    void ClickOn(TInfoControl control) {
        HWND window = Info->ControlWindow(control);
        SendMessageW(window, WM_LBUTTONDOWN, MK_LBUTTON, MAKELPARAM(5, 5));
        SendMessageW(window, WM_LBUTTONUP, 0, MAKELPARAM(5, 5));
        PumpMessages();
    }
    std::unique_ptr<TInfoWindow> Info;
    std::vector<std::pair<TInfoLink, std::string>> Opened;
};

TEST_F(InfoWindow, LabelsAndLogoAreAtTheirDesignedPlaces) {
    const UINT dpi = WindowDpi(Info->Handle());
    RECT client{};
    GetClientRect(Info->Handle(), &client);
    // A client rectangle starts at 0, 0, so right and bottom are its width and height.
    EXPECT_EQ(client.right, Scaled(400, dpi));
    EXPECT_EQ(client.bottom, Scaled(248, dpi));
    EXPECT_EQ(WindowTextUtf8(Info->Handle()), "Info");
    for (const TInfoLayout& layout : InfoLayout) {
        SCOPED_TRACE(layout.Name);
        // The rectangles are compared as text so that a failure prints readable coordinates.
        EXPECT_EQ(RectText(RectIn(Info->Handle(), Info->ControlWindow(layout.Id))),
                  RectText(ScaledRect(layout.Left, layout.Top, layout.Width, layout.Height, dpi)));
    }
    // At 96 dpi designed units equal pixels, so this rectangle can be written out. It checks the
    // position without relying on the layout table that supplies both sides of the loop above.
    if (dpi == 96) {
        EXPECT_EQ(RectText(RectIn(Info->Handle(), Info->ControlWindow(lblMail))),
                  "10,213 - 390,238");
    }
}

TEST_F(InfoWindow, ShowsNameVersionAuthorAndLinks) {
    EXPECT_EQ(WindowTextUtf8(Info->ControlWindow(lbl6)), "Lumadeck");
    EXPECT_EQ(WindowTextUtf8(Info->ControlWindow(lblVersion)), "Version 2.1");
    EXPECT_EQ(WindowTextUtf8(Info->ControlWindow(lbl4)), "Lumadeck-Team");
    EXPECT_EQ(WindowTextUtf8(Info->ControlWindow(lblWeb)), "lumadeck.example.org");
    LOGFONTW font{};
    // WM_GETFONT returns the font the label really uses; GetObjectW then reads its description.
    GetObjectW(reinterpret_cast<HFONT>(SendMessageW(Info->ControlWindow(lblWeb), WM_GETFONT, 0, 0)),
               sizeof font, &font);
    EXPECT_STREQ(font.lfFaceName, L"Tahoma");
    EXPECT_TRUE(font.lfUnderline);
    // Bold is a lower limit here, so a heavier face passes as well.
    EXPECT_GE(font.lfWeight, FW_BOLD);
}

TEST_F(InfoWindow, TheLinksAndTheLogoOpenTheirAddresses) {
    ClickOn(lblWeb);
    ClickOn(lblMail);
    ClickOn(Image1);
    ClickOn(lbl4); // not a link
    const std::vector<std::pair<TInfoLink, std::string>> expected{
        {TInfoLink::Web, "lumadeck.example.org"},
        {TInfoLink::Mail, "info@lumadeck.example.org"},
        {TInfoLink::Web, "lumadeck.example.org"}};
    // Four clicks leave three entries in click order; the logo counts as the web link and the
    // author's name adds nothing.
    EXPECT_EQ(Opened, expected);
    // The handler receives the text as shown. The mailto: prefix is added only when that text is
    // turned into an address.
    EXPECT_EQ(InfoLinkAddress(TInfoLink::Mail, Opened[1].second),
              "mailto:info@lumadeck.example.org");
    EXPECT_TRUE(Info->IsOpen()); // the dialog stays open
}

TEST_F(InfoWindow, TheLogoIsTheBuiltIn256By64Picture) {
    HBITMAP logo = LoadLogoBitmap();
    ASSERT_NE(logo, nullptr);
    BITMAP info{};
    GetObjectW(logo, sizeof info, &info);
    EXPECT_EQ(info.bmWidth, 256);
    EXPECT_EQ(info.bmHeight, 64);
    // The caller owns the loaded bitmap and has to delete it.
    DeleteObject(logo);
}

TEST_F(InfoWindow, EscapeAndTheCloseBoxCloseIt) {
    SendMessageW(Info->Handle(), WM_CLOSE, 0, 0);
    EXPECT_FALSE(Info->IsOpen());
    TInfoWindow again(nullptr);
    again.Show();
    PumpMessages();
    // The dialog manager turns Escape into this command, so sending it directly tests the same
    // path without a keyboard.
    SendMessageW(again.Handle(), WM_COMMAND, IDCANCEL, 0);
    EXPECT_FALSE(again.IsOpen());
    // Each showing is a new dialog: the version is appended once.
    TInfoWindow third(nullptr);
    // The caption is read without calling Show, so it has to be complete once the dialog is
    // constructed.
    EXPECT_EQ(WindowTextUtf8(third.ControlWindow(lblVersion)), "Version 2.1");
}

// The owner's enabled state while the modal dialog runs, seen from inside its message loop.
HWND ModalOwner = nullptr;
// The timer callback is a plain function pointer and cannot capture, so it reports through
// globals. Starting at true makes the test fail if the callback never runs.
bool OwnerEnabledWhileModal = true;

TEST_F(InfoWindow, AsAModalDialogItDisablesItsOwnerUntilItCloses) {
    ModalOwner = CreateWindowExW(0, L"STATIC", L"owner", WS_POPUP, 0, 0, 10, 10, nullptr, nullptr,
                                 GetModuleHandleW(nullptr), nullptr);
    TInfoWindow modal(ModalOwner);
    // Closed from inside its own message loop, as the user would.
    SetTimer(modal.Handle(), 1, 10, [](HWND window, UINT, UINT_PTR id, DWORD) {
        KillTimer(window, id);
        OwnerEnabledWhileModal = IsWindowEnabled(ModalOwner) != FALSE;
        // Posted rather than sent, so the callback returns before the window is closed.
        PostMessageW(window, WM_CLOSE, 0, 0);
    });
    modal.ShowModal();
    EXPECT_FALSE(OwnerEnabledWhileModal);
    EXPECT_FALSE(modal.IsOpen());
    // ShowModal has returned, so the owner has to be usable again.
    EXPECT_TRUE(IsWindowEnabled(ModalOwner));
    DestroyWindow(ModalOwner);
}

} // namespace
} // namespace lumadeck
