#pragma once
// What the tests of the Win32 dialogs share: the controls and COM set up once, the dialog's
// messages run until none is left, the stored settings removed around each test, and the
// rectangle of a window in its dialog's client pixels.
#include "settings/Settings.h"
#include "ui/win32/OptionsWindow.h"
#include "util/win32/WideText.h"

#include <commctrl.h>
#include <gtest/gtest.h>
#include <memory>
#include <ole2.h>
#include <string>
#include <windows.h>

namespace lumadeck::test {

inline void InitWin32Dialogs() {
    static const bool done = [] {
        INITCOMMONCONTROLSEX controls{sizeof controls, ICC_STANDARD_CLASSES | ICC_UPDOWN_CLASS};
        InitCommonControlsEx(&controls);
        OleInitialize(nullptr);
        return true;
    }();
    (void)done;
}

// Runs the thread's pending messages, the dialog keys through the options window when one is
// given.
inline void PumpMessages(TOptionsWindow* dialog = nullptr) {
    MSG message;
    for (int round = 0; round < 3; ++round) {
        while (PeekMessageW(&message, nullptr, 0, 0, PM_REMOVE)) {
            if (dialog && dialog->PreTranslate(message)) continue;
            TranslateMessage(&message);
            DispatchMessageW(&message);
        }
    }
}

// A key pressed in a window, as the keyboard would deliver it to the thread's message loop.
inline void PressKey(TOptionsWindow& dialog, HWND window, WPARAM key) {
    PostMessageW(window, WM_KEYDOWN, key, 1);
    PostMessageW(window, WM_KEYUP, key, 0xC0000001);
    PumpMessages(&dialog);
}

inline void RemoveStoredSettings() {
    RegDeleteTreeW(HKEY_CURRENT_USER, WideFromUtf8(SettingsKey).c_str());
}

inline RECT RectIn(HWND dialog, HWND window) {
    RECT r{};
    GetWindowRect(window, &r);
    MapWindowPoints(HWND_DESKTOP, dialog, reinterpret_cast<POINT*>(&r), 2);
    return r;
}

inline std::string RectText(const RECT& r) {
    return std::to_string(r.left) + "," + std::to_string(r.top) + " - " + std::to_string(r.right) +
           "," + std::to_string(r.bottom);
}

// Each test starts with no stored settings and leaves none behind.
class Win32DialogTest : public testing::Test {
protected:
    void SetUp() override {
        InitWin32Dialogs();
        RemoveStoredSettings();
    }
    void TearDown() override {
        PumpMessages();
        RemoveStoredSettings();
    }
};

// Each test starts with the options dialog shown, on the defaults.
class ShownOptionsDialogTest : public Win32DialogTest {
protected:
    void SetUp() override {
        Win32DialogTest::SetUp();
        Dialog = std::make_unique<TOptionsWindow>(nullptr);
        Dialog->Show();
        PumpMessages(Dialog.get());
    }
    void TearDown() override {
        Dialog.reset();
        Win32DialogTest::TearDown();
    }
    std::unique_ptr<TOptionsWindow> Dialog;
};

} // namespace lumadeck::test
