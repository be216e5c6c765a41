#pragma once
// The host form on Windows, as the screen-saver host sees it: the program's main window (made
// and painted by the program), its panels, its window state and place, the full-screen shape
// with the other monitors covered in black, and the hook that reports the window's showing.
// The window's procedure passes every message to FormMessage first.
#include "saverhost/HostForm.h"
#include "saverhost/win32/ScreenCovers.h"

#include <string>
#include <vector>

namespace lumadeck {

class TWin32HostForm final : public THostForm {
public:
    // Form: the main window (an HWND).
    explicit TWin32HostForm(TWindowHandle Form);

    // A panel of the form: a part the form shows in its place when the host asks for it (the
    // options dialog is a window of its own). Returns its handle.
    TPanelHandle AddPanel(const std::string& name, TSize size);
    bool PanelVisible(TPanelHandle panel) const;

    // One message of the form's window before the form handles it; false: the message is
    // dropped. While hooked (the preview), showing the window reports to the hook, and system
    // commands asking for the screen saver (SC_SCREENSAVE) are dropped. In full-screen mode the
    // covers of the other monitors show and hide with the form.
    bool FormMessage(uint32_t message, uintptr_t wParam, intptr_t lParam);

    std::vector<TPanelHandle> Panels() const override;
    std::string PanelName(TPanelHandle panel) const override;
    void SetPanelVisible(TPanelHandle panel, bool visible) override;
    void BringPanelToFront(TPanelHandle panel) override;
    TSize PanelSize(TPanelHandle panel) const override;
    TWindowState WindowState() const override;
    void SetWindowState(TWindowState state) override;
    void BecomeDialog(TSize clientSize) override;
    int32_t Left() const override;
    int32_t Width() const override;
    void SetLeft(int32_t left) override;
    void SetEnabled(bool enabled) override;
    void MakeFullScreen(bool maximize, bool borderLess, bool onTop) override;
    bool HookWindowProc(std::function<void(bool shown)> onShowWindow) override;
    void UnhookWindowProc() override;

    std::size_t ScreenCoverCount() const { return FCovers.Count(); }

private:
    struct Panel {
        std::string Name;
        TSize Size;
        bool Visible = false;
    };
    const Panel* Find(TPanelHandle panel) const;

    TWindowHandle FForm;
    std::vector<Panel> FPanels; // handle n is FPanels[n - 1]
    std::function<void(bool)> FOnShowWindow;
    TScreenCovers FCovers;
};

} // namespace lumadeck
