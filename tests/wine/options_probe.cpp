// A small Windows program the options dialog's end-to-end test measures the dialog with, from
// outside the program that shows it:
//   options_probe rects <title>
//       For the visible top-level window titled <title>, prints one line per control of the
//       options dialog's layout table: "<name> <left> <top> <right> <bottom>" as the window
//       has it (client pixels, found by its control id; "- - - -" when it is missing), then
//       "<left> <top> <right> <bottom>" as designed. Status 1 when there is no such window.
//   options_probe screen <title> <name>
//       Prints the centre of that control in screen pixels, "<x> <y>", for a click.
#include "ui/OptionsLayout.h"
#include "ui/win32/DialogFonts.h"
#include "ui/win32/OptionsWindow.h"
#include "util/win32/WideText.h"

#include <cstdio>
#include <string>
#include <windows.h>

namespace lumadeck {
namespace {

HWND FindDialog(const std::string& title) {
    HWND window = FindWindowW(nullptr, WideFromUtf8(title).c_str());
    return window && IsWindowVisible(window) ? window : nullptr;
}

// The designed rectangle of a control in the form: its own place plus its panels'.
RECT DesignedRect(const TControlLayout& layout, UINT dpi) {
    int left = layout.Left, top = layout.Top;
    for (TOptionsControl parent = layout.Parent; parent != TOptionsControl::Options;
         parent = LayoutOf(parent).Parent) {
        left += LayoutOf(parent).Left;
        top += LayoutOf(parent).Top;
    }
    return ScaledRect(left, top, layout.Width, layout.Height, dpi);
}

int Rects(const std::string& title) {
    HWND dialog = FindDialog(title);
    if (!dialog) return 1;
    const UINT dpi = WindowDpi(dialog);
    for (const TControlLayout& layout : OptionsLayout) {
        if (layout.Kind == TControlKind::Panel) continue;
        const RECT designed = DesignedRect(layout, dpi);
        HWND control = GetDlgItem(dialog, TOptionsWindow::ControlId(layout.Id));
        if (control) {
            RECT r{};
            GetWindowRect(control, &r);
            MapWindowPoints(HWND_DESKTOP, dialog, reinterpret_cast<POINT*>(&r), 2);
            std::printf("%s %ld %ld %ld %ld", layout.Name, r.left, r.top, r.right, r.bottom);
        } else {
            std::printf("%s - - - -", layout.Name);
        }
        std::printf(" %ld %ld %ld %ld\n", designed.left, designed.top, designed.right,
                    designed.bottom);
    }
    return 0;
}

int Screen(const std::string& title, const std::string& name) {
    HWND dialog = FindDialog(title);
    const auto control = FindOptionsControl(name);
    if (!dialog || !control) return 1;
    HWND window = GetDlgItem(dialog, TOptionsWindow::ControlId(*control));
    if (!window) return 1;
    RECT r{};
    GetWindowRect(window, &r);
    std::printf("%ld %ld\n", (r.left + r.right) / 2, (r.top + r.bottom) / 2);
    return 0;
}

} // namespace
} // namespace lumadeck

int main(int argc, char** argv) {
    const std::string command = argc > 1 ? argv[1] : "";
    if (command == "rects" && argc == 3) return lumadeck::Rects(argv[2]);
    if (command == "screen" && argc == 4) return lumadeck::Screen(argv[2], argv[3]);
    std::fprintf(stderr, "usage: options_probe rects <title> | screen <title> <name>\n");
    return 2;
}
