// The Win32 host form's hook and panels, on a message-only window (no display needed).
#include "saverhost/win32/Win32HostForm.h"

#include <gtest/gtest.h>
#include <vector>
#include <windows.h>

using namespace lumadeck;

namespace {

// Owns a real window for the length of one test. HWND_MESSAGE as parent makes it message-only, so
// it is never shown. Tests declare it before the form, so it is destroyed after the form that
// holds its handle.
class MessageWindow {
public:
    MessageWindow()
        : FWindow(CreateWindowExW(0, L"STATIC", L"", 0, 0, 0, 0, 0, HWND_MESSAGE, nullptr,
                                  GetModuleHandleW(nullptr), nullptr)) {}
    ~MessageWindow() { DestroyWindow(FWindow); }
    TWindowHandle Handle() const { return reinterpret_cast<TWindowHandle>(FWindow); }

private:
    HWND FWindow;
};

} // namespace

// The test calls FormMessage itself, so no message loop runs. True means the message goes on to
// the window, false that it is dropped.
TEST(Win32HostForm, TheHookHearsTheWindowShownAndHidden) {
    MessageWindow window;
    TWin32HostForm form(window.Handle());
    std::vector<bool> heard;
    ASSERT_TRUE(form.HookWindowProc([&](bool shown) { heard.push_back(shown); }));
    EXPECT_TRUE(form.FormMessage(WM_SHOWWINDOW, 1, 0));
    EXPECT_TRUE(form.FormMessage(WM_SHOWWINDOW, 0, 0));
    EXPECT_TRUE(form.FormMessage(WM_PAINT, 0, 0));
    // WM_PAINT went through without reaching the callback, so three messages leave two entries.
    EXPECT_EQ(heard, (std::vector<bool>{true, false}));
    form.UnhookWindowProc();
    EXPECT_TRUE(form.FormMessage(WM_SHOWWINDOW, 1, 0));
    EXPECT_EQ(heard.size(), 2u);
}

// The drop goes by wParam alone: WM_COMMAND and WM_USER + 7 are swallowed too when they carry
// SC_SCREENSAVE, while WM_SYSCOMMAND with SC_CLOSE passes.
TEST(Win32HostForm, WhileHookedEveryMessageWithTheScreenSaveCommandIsDropped) {
    MessageWindow window;
    TWin32HostForm form(window.Handle());
    // Unhooked (every mode but the preview) the system's command passes.
    EXPECT_TRUE(form.FormMessage(WM_SYSCOMMAND, SC_SCREENSAVE, 0));
    ASSERT_TRUE(form.HookWindowProc([](bool) {}));
    for (UINT message : {UINT{WM_SYSCOMMAND}, UINT{WM_COMMAND}, UINT{WM_USER + 7}})
        EXPECT_FALSE(form.FormMessage(message, SC_SCREENSAVE, 0)) << message;
    EXPECT_TRUE(form.FormMessage(WM_SYSCOMMAND, SC_CLOSE, 0));
}

TEST(Win32HostForm, NoWindowNoHook) {
    TWin32HostForm form(0);
    EXPECT_FALSE(form.HookWindowProc([](bool) {}));
}

TEST(Win32HostForm, PanelsKeepTheirNameSizeAndVisibility) {
    MessageWindow window;
    TWin32HostForm form(window.Handle());
    EXPECT_TRUE(form.Panels().empty());
    const TPanelHandle options = form.AddPanel("Options", TSize{400, 460});
    EXPECT_EQ(form.Panels(), std::vector<TPanelHandle>{options});
    EXPECT_EQ(form.PanelName(options), "Options");
    EXPECT_EQ(form.PanelSize(options).Width, 400);
    EXPECT_TRUE(form.PanelVisible(options));
    form.SetPanelVisible(options, false);
    EXPECT_FALSE(form.PanelVisible(options));
    // The panel was hidden just before, so bringing it to the front also has to show it.
    form.BringPanelToFront(options);
    EXPECT_TRUE(form.PanelVisible(options));
    // Handles that no panel has, here 0 and options + 1, give an empty name and "not visible".
    EXPECT_EQ(form.PanelName(0), "");
    EXPECT_FALSE(form.PanelVisible(options + 1));
}
