#pragma once
// The screen-saver host on Windows. It sits on the program's one form, reads the run mode from
// the command line when the form has been created, turns the form into what that mode needs
// (full-screen saver over the primary monitor with the others covered in black, disabled
// child of the preview window, configuration dialog, password change) and fires the mode's
// event. Its destructor undoes what it changed in the system.
#include "saverhost/win32/ScreenCovers.h"
#include "saverhost/win32/WindowsSaverSystem.h"

#include <functional>
#include <optional>
#include <string>
#include <vector>

namespace lumadeck {

// The title of the display settings window that the configuration mode "C" disables.
inline constexpr const char* DisplayPropertiesTitle = "Display Properties";

class TScreenSaverHost {
public:
    using TNotifyEvent = std::function<void(TScreenSaverHost& Sender)>;

    // Form: the host form's window (an HWND). Args: the command line without the program.
    TScreenSaverHost(TWindowHandle Form, std::vector<std::string> Args);
    ~TScreenSaverHost();
    TScreenSaverHost(const TScreenSaverHost&) = delete;
    TScreenSaverHost& operator=(const TScreenSaverHost&) = delete;

    // Called once the form and its components are built: in preview mode only the form's
    // window messages are watched (the set-up runs when the form is first shown); in every
    // other mode the set-up runs now.
    void Loaded();

    bool AutoEnable = true;
    bool AutoMaximize = true;
    bool AutoBorderLess = true;
    bool AutoOnTop = true;
    bool AutoMouseHide = true;
    bool PreviewWindow = true;
    bool MainScreenSaver = true;
    bool ConfigurationBox = true;
    std::string ConfigurationBoxMessage = "Lumadeck";
    bool SystemKeysDisabled = true;
    bool PasswordSetting = true;
    TNotifyEvent OnPreviewActive;
    TNotifyEvent OnMainSaverActive;
    // Set: the configuration box is the form's own dialog, run by this event; unset: the
    // configuration box is an information box with ConfigurationBoxMessage.
    TNotifyEvent OnConfigBoxActive;
    TNotifyEvent OnPasswordSet;

    std::string RunModeLetter() const;
    std::optional<uint32_t> WindowHandle() const;
    // The window the form is embedded in (preview mode); 0 before or without embedding.
    TWindowHandle PreviewParent() const { return FPreviewParent; }

    void ActivateRunMode();
    void ActivatePreview();
    void ActivateMainSaver();
    void ActivateConfigBox();
    void ActivatePasswordSetting();

    // One message of the form's window, before the form handles it. False: the message is
    // dropped. In preview mode the first showing of the form runs the set-up, and system
    // commands asking for the screen saver (SC_SCREENSAVE) are dropped.
    bool FormWindowProcHook(uint32_t Msg, uintptr_t WParam, intptr_t LParam);

    WindowsSaverSystem& System() { return FSystem; }

private:
    TWindowHandle FForm;
    std::vector<std::string> FArgs;
    WindowsSaverSystem FSystem;
    TScreenCovers FCovers;
    bool FHooked = false;
    TWindowHandle FPreviewParent = 0;
};

} // namespace lumadeck
