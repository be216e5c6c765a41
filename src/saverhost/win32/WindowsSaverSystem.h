#pragma once
// The desktop around the host form on Windows: the display settings window found by its
// title, SPI_SETSCREENSAVERRUNNING, ShowCursor, SetParent into the preview window of the
// display settings (filling it, following its size, ending with it), the password change of
// the system's MPR.DLL, the information box and the end of the message loop.
#include "saverhost/SaverSystem.h"

namespace lumadeck {

class WindowsSaverSystem final : public SaverSystem {
public:
    // Form: the host form's window (an HWND).
    explicit WindowsSaverSystem(TWindowHandle Form);
    ~WindowsSaverSystem() override;

    TWindowHandle FindWindow(const std::string& title) override;
    void EnableWindow(TWindowHandle window, bool enable) override;
    void SetForegroundWindow(TWindowHandle window) override;
    void SetScreenSaverRunning(bool running) override;
    void ShowCursor(bool show) override;
    // The form becomes a child window of parent (keeping its disabled state), at the top-left
    // of the parent's client area and of its size; a watch resizes it with the parent and ends
    // the program when the parent goes.
    bool EmbedForm(TWindowHandle parent) override;
    // PwdChangePasswordA of MPR.DLL in the system folder, for the provider "SCRSAVE";
    // nothing is shown when the library does not load or has no such entry point.
    void ChangePassword(TWindowHandle owner) override;
    void ShowInformation(const std::string& text) override;
    void Terminate() override;

    // The window the form is embedded in; 0 before or without embedding.
    TWindowHandle PreviewParent() const { return FParent; }
    // Brings the form to the parent's client size, and ends the program when the parent is
    // gone. The watch calls it; false when the parent is gone.
    bool FollowPreviewParent();

private:
    TWindowHandle FForm;
    TWindowHandle FParent = 0;
};

} // namespace lumadeck
