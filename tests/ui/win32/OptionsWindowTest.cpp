// The Win32 options dialog with real windows: the designed rectangles and font, the tab order,
// the enable rule on clicks, the spin boxes' typing, the dialog keys, loading and OK writing
// the registry.

// The registry helpers come before windows.h, whose macros have the names of their value types.
#include "settings/Registry.h"
// The dialog and the test support.
#include "Win32DialogTestSupport.h"
#include "ui/HelpRouting.h"
#include "ui/win32/BrowseBox.h"
#include "ui/win32/ColorButton.h"
#include "ui/win32/DialogFonts.h"
#include "ui/win32/SpinBox.h"
#include "util/CoreUtils.h"

#include <memory>
#include <vector>

namespace lumadeck {
namespace {

using namespace test;
using enum TOptionsControl;

// The designed rectangle of a control in the form: its own place plus its panels'.
RECT DesignedRect(TOptionsControl control, UINT dpi) {
    // Layout positions are relative to the parent, so the offsets of all enclosing panels are
    // added up to the form. A control at left 10 in a panel at left 100 lies at 110.
    const TControlLayout& layout = LayoutOf(control);
    int left = layout.Left, top = layout.Top;
    for (TOptionsControl parent = layout.Parent; parent != Options;
         parent = LayoutOf(parent).Parent) {
        left += LayoutOf(parent).Left;
        top += LayoutOf(parent).Top;
    }
    // The sum is scaled once at the end; scaling each panel's offset separately could add up
    // rounding differences at other resolutions.
    return ScaledRect(left, top, layout.Width, layout.Height, dpi);
}

class OptionsWindow : public Win32DialogTest {
protected:
    // Stored settings a test relies on must be written before this call, because the dialog loads
    // them on opening. A test may call it again: the new dialog is built before the old one is
    // destroyed.
    void Open(std::shared_ptr<THelpEngine> engine = nullptr) {
        Dialog = std::make_unique<TOptionsWindow>(nullptr, std::move(engine));
        // Errors are collected as "title: text", since a real message box would halt the run until
        // someone closed it.
        Dialog->RunErrorBox = [this](const std::string& title, const std::string& text) {
            ErrorBoxes.push_back(title + ": " + text);
        };
        Dialog->Show();
        PumpMessages(Dialog.get());
        // The resolution is read from the real window, so the expected sizes fit whatever screen
        // the tests run on.
        Dpi = WindowDpi(Dialog->Handle());
    }
    void TearDown() override {
        Dialog.reset();
        Win32DialogTest::TearDown();
    }
    HWND Window(TOptionsControl control) const { return Dialog->ControlWindow(control); }
    // The pump after the click handles messages the click left in the queue, so its effects can be
    // checked as soon as this returns.
    void Click(TOptionsControl control) {
        SendMessageW(Window(control), BM_CLICK, 0, 0);
        PumpMessages(Dialog.get());
    }
    // Meant for controls that hold a spin box; the cast result is dereferenced unchecked.
    TSpinBox& Spin(TOptionsControl control) const {
        return *dynamic_cast<TSpinBox*>(Dialog->Box(control));
    }
    bool Enabled(TOptionsControl control) const { return IsWindowEnabled(Window(control)) != 0; }

    std::unique_ptr<TOptionsWindow> Dialog;
    std::vector<std::string> ErrorBoxes;
    UINT Dpi = 96;
};

TEST_F(OptionsWindow, HasTheDesignedClientAreaAndTitle) {
    Open();
    RECT client{};
    GetClientRect(Dialog->Handle(), &client);
    // The design gives the client area; the title bar and borders around it depend on the system
    // and are not measured.
    EXPECT_EQ(client.right, Scaled(400, Dpi));
    EXPECT_EQ(client.bottom, Scaled(460, Dpi));
    EXPECT_EQ(Dialog->FormCaption(), "Lumadeck 2.1 Optionen");
    EXPECT_TRUE(IsWindowVisible(Dialog->Handle()));
}

TEST_F(OptionsWindow, EveryControlIsAtItsDesignedRectangle) {
    Open();
    for (const TControlLayout& layout : OptionsLayout) {
        // Panels are not checked as windows, but their offsets still count through DesignedRect
        // for the controls inside them.
        if (layout.Kind == TControlKind::Panel) continue;
        SCOPED_TRACE(layout.Name);
        ASSERT_NE(Window(layout.Id), nullptr);
        EXPECT_TRUE(IsWindowVisible(Window(layout.Id)));
        EXPECT_EQ(RectText(RectIn(Dialog->Handle(), Window(layout.Id))),
                  RectText(DesignedRect(layout.Id, Dpi)));
    }
    // Three of them written out: the frame colour button, the folder box and Cancel.
    if (Dpi == 96) {
        // Literal coordinates do not depend on the layout table or on DesignedRect, so an error in
        // either shows here. The frame colour button, for example, is 50 wide and 22 high.
        EXPECT_EQ(RectText(Dialog->ControlRect(FrameColor)), "340,134 - 390,156");
        EXPECT_EQ(RectText(Dialog->ControlRect(Folder)), "110,45 - 390,66");
        EXPECT_EQ(RectText(Dialog->ControlRect(Cancel)), "315,425 - 390,450");
    }
}

TEST_F(OptionsWindow, ControlsUseTahomaElevenPixelsBoldWhereDesigned) {
    Open();
    for (TOptionsControl control : {FolderLabel, ModeText2, WidthText, UseFrame, OK}) {
        SCOPED_TRACE(LayoutOf(control).Name);
        LOGFONTW font{};
        const auto handle =
            reinterpret_cast<HFONT>(SendMessageW(Window(control), WM_GETFONT, 0, 0));
        ASSERT_NE(handle, nullptr);
        GetObjectW(handle, sizeof font, &font);
        EXPECT_STREQ(font.lfFaceName, L"Tahoma");
        // A negative height asks for the size of the characters without internal leading. It is
        // -11 at 96 dpi and -22 at 192.
        EXPECT_EQ(font.lfHeight, -Scaled(11, Dpi));
        // Compared in both directions: a control without the bold flag must not be bold either.
        EXPECT_EQ(font.lfWeight >= FW_BOLD, (LayoutOf(control).Flags & cfBold) != 0);
    }
}

TEST_F(OptionsWindow, ShowsTheGermanCaptions) {
    Open();
    // The captions include their &, which marks the access key: Alt+A for "&Abbrechen".
    const std::pair<TOptionsControl, const char*> captions[] = {
        {FolderLabel, "Ordner"}, {UseTexture, "Textur"},
        {UseColor, "Farbe"},     {SizeText, "Größe"},
        {Stack, "Stapel"},       {Info, "&Info"},
        {Help, "&Hilfe"},        {OK, "OK"},
        {Cancel, "&Abbrechen"},  {SecondsText, "Sekunden zeigen"}};
    for (const auto& [control, text] : captions)
        EXPECT_EQ(Dialog->ControlText(control), text) << LayoutOf(control).Name;
}

// The control a window belongs to: the window itself, or the composite box around it.
std::optional<TOptionsControl> ControlOf(const TOptionsWindow& dialog, HWND window) {
    // A box's edit and its button are child windows, so both lead back to the box's control.
    // Controls without a window are passed over, and a window that belongs to none gives nullopt.
    for (const TControlLayout& layout : OptionsLayout) {
        HWND own = dialog.ControlWindow(layout.Id);
        if (own && (own == window || IsChild(own, window))) return layout.Id;
    }
    return std::nullopt;
}

TEST_F(OptionsWindow, TabVisitsTheControlsInTheDesignedOrder) {
    Open();
    // The enabled controls of the table's order; of a radio pair the checked button only.
    std::vector<TOptionsControl> expected;
    // The expectation is built from the current state of the dialog, so it follows whichever
    // controls the enable rule leaves available.
    for (TOptionsControl control : OptionsTabOrder()) {
        const bool uncheckedRadio =
            LayoutOf(control).Kind == TControlKind::RadioButton && !Dialog->Checked(control);
        if (Enabled(control) && !uncheckedRadio) expected.push_back(control);
    }

    std::vector<TOptionsControl> visited;
    // A null start asks for the first control with a tab stop.
    HWND first = GetNextDlgTabItem(Dialog->Handle(), nullptr, FALSE);
    HWND at = first;
    // The limit of 100 steps ends the walk if the tab order runs into a loop that never comes back
    // to the first control.
    for (int step = 0; step < 100 && at; ++step) {
        const auto control = ControlOf(*Dialog, at);
        ASSERT_TRUE(control.has_value());
        // A box with a browse button has two stops in a row.
        if (visited.empty() || visited.back() != *control) visited.push_back(*control);
        at = GetNextDlgTabItem(Dialog->Handle(), at, FALSE);
        // The order is a ring; reaching the first control again means that each stop has been seen
        // once.
        if (at == first) break;
    }
    // The visited names are joined so that a wrong count shows which control is missing or extra.
    std::string seen;
    for (TOptionsControl control : visited)
        seen += std::string(LayoutOf(control).Name) + " ";
    // A difference in length ends the test here, since the loop below indexes both lists with the
    // same number.
    ASSERT_EQ(visited.size(), expected.size()) << seen;
    for (std::size_t i = 0; i < expected.size(); ++i)
        EXPECT_EQ(LayoutOf(visited[i]).Name, std::string(LayoutOf(expected[i]).Name)) << i;
}

TEST_F(OptionsWindow, ClicksOnTheSwitchesRunTheEnableRule) {
    Open();
    // With nothing stored, the dialog opens with the plain colour chosen and the texture box
    // disabled.
    EXPECT_FALSE(Enabled(Texture));
    EXPECT_TRUE(Enabled(Color));
    Click(UseTexture);
    EXPECT_TRUE(Dialog->Checked(UseTexture));
    EXPECT_FALSE(Dialog->Checked(UseColor));
    EXPECT_TRUE(Enabled(Texture));
    // The browse button is a window of its own and has to be enabled along with its box.
    EXPECT_TRUE(IsWindowEnabled(dynamic_cast<TBrowseBox*>(Dialog->Box(Texture))->Button()));
    EXPECT_FALSE(Enabled(Color));

    EXPECT_FALSE(Enabled(Size));
    Click(UseSize);
    EXPECT_TRUE(Enabled(Size));
    // The size box needs both its own switch and the stack mode. It was just enabled through
    // UseSize, and choosing the album must disable it again, together with the switch and the
    // arrows.
    Click(Album);
    EXPECT_TRUE(Dialog->Checked(Album));
    EXPECT_FALSE(Dialog->Checked(Stack));
    EXPECT_FALSE(Enabled(UseSize));
    EXPECT_FALSE(Enabled(Size));
    EXPECT_FALSE(IsWindowEnabled(Spin(Size).UpDown()));
    EXPECT_TRUE(Enabled(Rows));
    EXPECT_TRUE(Enabled(RandomPos));

    // This click switches the frame off, and with it both of its settings.
    Click(UseFrame);
    EXPECT_FALSE(Enabled(FrameWidth));
    EXPECT_FALSE(Enabled(FrameColor));
}

TEST_F(OptionsWindow, SpinBoxesTakeDigitsOnlyAndClampWhenLeft) {
    Open();
    TSpinBox& seconds = Spin(Seconds);
    SetFocus(seconds.Edit());
    // Selecting from 0 to -1 marks the whole text, so the first accepted digit replaces it.
    SendMessageW(seconds.Edit(), EM_SETSEL, 0, -1);
    for (wchar_t c : std::wstring(L"x0")) {
        PostMessageW(seconds.Edit(), WM_CHAR, c, 1);
        PumpMessages(Dialog.get());
    }
    EXPECT_EQ(seconds.Text(), "0"); // the letter was refused, the digit replaced the selection
    // The range is applied when the focus leaves: 0 is allowed while typing and becomes the
    // minimum of 1 here.
    SetFocus(Spin(Shadow).Edit());
    PumpMessages(Dialog.get());
    EXPECT_EQ(seconds.Text(), "1");

    seconds.SetText("5000");
    // The box must hold the focus before it can lose it; leaving it then brings 5000 down to the
    // maximum of 300.
    SetFocus(seconds.Edit());
    SetFocus(Window(OK));
    PumpMessages(Dialog.get());
    EXPECT_EQ(seconds.Text(), "300");
}

TEST_F(OptionsWindow, ArrowKeysAndTheUpDownControlStepWithinTheRange) {
    Open();
    // The size box is disabled until its switch is on, and the arrow keys need it to hold the
    // focus.
    Click(UseSize);
    TSpinBox& size = Spin(Size);
    SetFocus(size.Edit());
    PressKey(*Dialog, size.Edit(), VK_UP);
    EXPECT_EQ(size.Text(), "410");
    // The box steps by 10: 400 went up to 410, and two steps down lead through 400 to 390.
    PressKey(*Dialog, size.Edit(), VK_DOWN);
    PressKey(*Dialog, size.Edit(), VK_DOWN);
    EXPECT_EQ(size.Text(), "390");

    // A click on the upper and the lower half of the up-down control.
    TSpinBox& rows = Spin(Rows);
    // The row count belongs to the album mode, so its arrows work only after this click.
    Click(Album);
    RECT arrows{};
    GetClientRect(rows.UpDown(), &arrows);
    // Clicks the arrows at height y, halfway across: near the top steps up, near the bottom steps
    // down.
    const auto clickAt = [&](int y) {
        SendMessageW(rows.UpDown(), WM_LBUTTONDOWN, MK_LBUTTON, MAKELPARAM(arrows.right / 2, y));
        SendMessageW(rows.UpDown(), WM_LBUTTONUP, 0, MAKELPARAM(arrows.right / 2, y));
        PumpMessages(Dialog.get());
    };
    clickAt(2);
    EXPECT_EQ(rows.Text(), "4");
    clickAt(arrows.bottom - 2);
    // The second click down takes the value below where it started: 3, 4, 3, 2.
    clickAt(arrows.bottom - 2);
    EXPECT_EQ(rows.Text(), "2");
    // 10 is the upper limit, so a further click up must leave it alone.
    rows.SetText("10");
    clickAt(2);
    EXPECT_EQ(rows.Text(), "10");
}

TEST_F(OptionsWindow, LoadsTheStoredValuesClampedAndWithTheRadioRules) {
    // These values go in before Open, which loads them. Both numbers lie outside their ranges:
    // 5000 is shown as 300, and 0 rows as 1.
    RegWriteInteger(SettingsKey, "Seconds", 5000);
    RegWriteInteger(SettingsKey, "Rows", 0);
    // Both radio buttons of one pair are stored as on, which the dialog cannot show. The album
    // wins, and the enable rule follows that result.
    RegWriteBool(SettingsKey, "Stack", true);
    RegWriteBool(SettingsKey, "Album", true);
    RegWriteInteger(SettingsKey, "Color", 0x123456);
    RegWriteString(SettingsKey, "Folder", "C:\\Bilder\\Ürlaub");
    Open();
    EXPECT_EQ(Dialog->ControlText(Seconds), "300");
    EXPECT_EQ(Dialog->ControlText(Rows), "1");
    EXPECT_TRUE(Dialog->Checked(Album));
    EXPECT_FALSE(Dialog->Checked(Stack));
    EXPECT_TRUE(Enabled(Rows));
    EXPECT_FALSE(Enabled(UseSize));
    EXPECT_EQ(Dialog->ControlColor(Color), 0x123456u);
    EXPECT_EQ(Dialog->ControlText(Folder), "C:\\Bilder\\Ürlaub");
}

TEST_F(OptionsWindow, OkWritesEveryValueAndClosesTheDialog) {
    Open();
    EXPECT_FALSE(RegReadBool(SettingsKey, "UseColor", false)); // nothing stored before OK
    Click(UseTexture);
    Dialog->SetControlText(Texture, "C:\\Texturen\\Holz.jpg");
    Dialog->SetControlText(Seconds, "12");
    Dialog->SetControlColor(FrameColor, 0x00FF00);
    // Random order starts switched on, so this click turns it off.
    Click(RandomOrder);
    Click(Album);
    // Taken before the click on OK, while the dialog is still open and its controls can be read.
    const TSettingsValues shown = Dialog->Rules().ControlValues();
    Click(OK);
    EXPECT_FALSE(Dialog->IsOpen());
    EXPECT_TRUE(ErrorBoxes.empty());

    // Each fallback is the opposite of, or at least different from, the expected value, so a value
    // that was never written fails the check.
    EXPECT_TRUE(RegReadBool(SettingsKey, "UseTexture", false));
    EXPECT_FALSE(RegReadBool(SettingsKey, "UseColor", true));
    EXPECT_EQ(RegReadString(SettingsKey, "Texture", ""), "C:\\Texturen\\Holz.jpg");
    EXPECT_EQ(RegReadInteger(SettingsKey, "Seconds", 0), 12);
    EXPECT_EQ(RegReadInteger(SettingsKey, "FrameColor", 0), 0x00FF00);
    EXPECT_FALSE(RegReadBool(SettingsKey, "RandomOrder", true));
    EXPECT_TRUE(RegReadBool(SettingsKey, "Album", false));
    EXPECT_FALSE(RegReadBool(SettingsKey, "Stack", true));
    // Every one of the 23 values, as the controls held them.
    TSettingsValues stored;
    const TRegReader reader;
    // Visits each setting with its row and a reference of the matching type, and reads it back by
    // the row's name. A missing text comes back as "?", a missing number as -7 and a missing
    // switch as the opposite of its default, so unwritten settings don't simply pass as defaults.
    VisitSettings(stored, [&](const TSettingRow& row, auto& value) {
        using T = std::remove_cvref_t<decltype(value)>;
        if constexpr (std::is_same_v<T, std::string>)
            value = reader.ReadString(SettingsKey, row.Name, "?");
        else if constexpr (std::is_same_v<T, bool>)
            value = reader.ReadBool(SettingsKey, row.Name, !value);
        else
            value = static_cast<T>(reader.ReadInteger(SettingsKey, row.Name, -7));
    });
    EXPECT_TRUE(stored == shown);
}

// The settings key as a registry link to a key that cannot be made (its root does not exist),
// so that every write to the settings fails.
bool MakeSettingsKeyUnwritable() {
    HKEY link = nullptr;
    // The key can become a link only when it is created, so this has to run before anything else
    // makes the settings key.
    if (RegCreateKeyExW(HKEY_CURRENT_USER, WideFromUtf8(SettingsKey).c_str(), 0, nullptr,
                        REG_OPTION_CREATE_LINK, KEY_ALL_ACCESS, nullptr, &link,
                        nullptr) != ERROR_SUCCESS)
        return false;
    // A link target is a full path in the kernel's registry namespace, not one that starts at
    // HKEY_CURRENT_USER.
    const std::wstring target = L"\\Registry\\NoSuchRoot\\Lumadeck";
    // The link text is stored without a closing null, so the size counts just the characters, in
    // bytes.
    const LONG set = RegSetValueExW(link, L"SymbolicLinkValue", 0, REG_LINK,
                                    reinterpret_cast<const BYTE*>(target.data()),
                                    static_cast<DWORD>(target.size() * sizeof(wchar_t)));
    // The handle is closed whether or not the target could be set.
    RegCloseKey(link);
    return set == ERROR_SUCCESS;
}

// Removes the link itself (not what it points to).
void RemoveSettingsLink() {
    HKEY link = nullptr;
    // Without the open-link option the call would follow the link to its missing target and fail.
    if (RegOpenKeyExW(HKEY_CURRENT_USER, WideFromUtf8(SettingsKey).c_str(), REG_OPTION_OPEN_LINK,
                      DELETE, &link) != ERROR_SUCCESS)
        return;
    using NtDeleteKeyFunc = LONG(NTAPI*)(HANDLE);
    // NtDeleteKey deletes by handle, so the link is not followed again through its name. It is
    // looked up at run time in ntdll, which is loaded in every Windows process.
    if (const auto deleteKey = reinterpret_cast<NtDeleteKeyFunc>(
            reinterpret_cast<void*>(GetProcAddress(GetModuleHandleW(L"ntdll.dll"), "NtDeleteKey"))))
        deleteKey(link);
    RegCloseKey(link);
}

TEST_F(OptionsWindow, AFailedWriteShowsTheErrorBoxAndTheDialogStaysOpen) {
    // Has to come before Open, while the settings key does not exist yet.
    ASSERT_TRUE(MakeSettingsKeyUnwritable());
    Open();
    Dialog->SetControlText(Seconds, "9");
    Click(OK);
    // Removed before the checks, so a failed assertion cannot leave the link behind for later
    // tests, and the last read below sees an ordinary key.
    RemoveSettingsLink();
    EXPECT_TRUE(Dialog->IsOpen());
    EXPECT_EQ(Dialog->ControlText(Seconds), "9"); // the user's entries stay
    // All writes fail, yet one box is expected, naming Folder: the failures must not raise a box
    // each.
    ASSERT_EQ(ErrorBoxes.size(), 1u);
    EXPECT_EQ(ErrorBoxes[0], "Lumadeck: Konnte Daten für 'Folder' nicht setzen.");
    EXPECT_EQ(RegReadInteger(SettingsKey, "Seconds", -1), -1);
}

TEST_F(OptionsWindow, EnterPressesOkAndEscapeCancels) {
    Open();
    // The focus is on a check box rather than on OK or Cancel, so the keys have to work through
    // the dialog's default handling.
    SetFocus(Window(RandomOrder));
    PressKey(*Dialog, Window(RandomOrder), VK_ESCAPE);
    EXPECT_FALSE(Dialog->IsOpen());
    EXPECT_EQ(RegReadInteger(SettingsKey, "Seconds", -1), -1);

    // A second dialog in the same test; the read above showed that the first one stored nothing.
    Open();
    Dialog->SetControlText(Seconds, "7");
    SetFocus(Window(RandomOrder));
    PressKey(*Dialog, Window(RandomOrder), VK_RETURN);
    EXPECT_FALSE(Dialog->IsOpen());
    EXPECT_EQ(RegReadInteger(SettingsKey, "Seconds", -1), 7);
}

TEST_F(OptionsWindow, TheCloseBoxStoresNothing) {
    Open();
    SendMessageW(Dialog->Handle(), WM_CLOSE, 0, 0);
    PumpMessages();
    EXPECT_FALSE(Dialog->IsOpen());
    EXPECT_EQ(RegReadInteger(SettingsKey, "Seconds", -1), -1);
}

// An HTML Help that records its calls and shows a window.
class RecordingHelp : public THelpEngine {
public:
    // Any pointer that is not null counts as a loaded library, so the object hands out its own
    // address and no real module is needed.
    void* LoadLibrary(const std::string& name) override {
        Loaded.push_back(name);
        return this;
    }
    HtmlHelpFunc GetProcAddress(void*, const std::string& name) override {
        // An empty function tells the caller that the name was not found, so only the ANSI entry
        // point is offered.
        if (name != "HtmlHelpA") return {};
        // The function keeps a pointer to this object, so the engine must outlive its use; the
        // test and the dialog share ownership of it.
        return
            [this](WindowHandle window, const char* file, unsigned command, std::uintptr_t data) {
                // The file may be null, and a std::string must not be built from a null pointer.
                Calls.push_back({window, file ? file : "", command, data});
                // A window handle other than zero reports that help was shown.
                return WindowHandle{1};
            };
    }
    struct Call {
        WindowHandle Window;
        std::string File;
        unsigned Command;
        std::uintptr_t Data;
    };
    std::vector<std::string> Loaded;
    std::vector<Call> Calls;
};

TEST_F(OptionsWindow, HelpAndF1ShowTheContentsOfTheCompiledHelpBesideTheProgram) {
    auto help = std::make_shared<RecordingHelp>();
    Open(help);
    // The library is loaded once while the dialog opens, before any help is asked for.
    ASSERT_EQ(help->Loaded, std::vector<std::string>{"HHCTRL.OCX"});
    // The button and F1 must lead to the same call, so both recorded calls are held to the same
    // four values.
    Click(Help);
    SetFocus(Window(FadeIn));
    PressKey(*Dialog, Window(FadeIn), VK_F1);
    ASSERT_EQ(help->Calls.size(), 2u);
    for (const RecordingHelp::Call& call : help->Calls) {
        // The help window is tied to the form, not to the control that had the focus when F1 was
        // pressed.
        EXPECT_EQ(call.Window, Dialog->FormWindow());
        EXPECT_EQ(call.File, AppPath() + "Lumadeck.chm");
        EXPECT_EQ(call.Command, HH_DISPLAY_TOC);
        EXPECT_EQ(call.Data, 0u);
    }
    EXPECT_TRUE(Dialog->IsOpen());
}

TEST_F(OptionsWindow, InfoOpensTheInfoDialogAndTheOptionsStayOpen) {
    Open();
    int shown = 0;
    // The real Info dialog is modal and would wait here to be closed, so a counter takes its
    // place.
    Dialog->RunInfoDialog = [&] { ++shown; };
    Click(Info);
    EXPECT_EQ(shown, 1);
    EXPECT_TRUE(Dialog->IsOpen());
}

} // namespace
} // namespace lumadeck
