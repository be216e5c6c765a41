#pragma once
// The screen-saver host component. It sits on the program's one form, reads the run mode from
// the command line when the form has been loaded, turns the form into what that mode needs
// (full-screen saver, preview inside a foreign window, configuration dialog, password change)
// and fires the mode's event. Its destructor undoes what it changed on the desktop. It knows
// no toolkit: the form and the desktop are reached through THostForm and SaverSystem.
#include "saverhost/HostForm.h"
#include "saverhost/SaverSystem.h"
#include "util/Errors.h"

#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace lumadeck {

enum TConfigBoxStyle { cbsMessageDlg = 0, cbsPanel = 1 };

class TFormNotOwner : public Error {
public:
    using Error::Error;
};
class TDuplicateComponent : public Error {
public:
    using Error::Error;
};

class TScreenSaver;
using TNotifyEvent = std::function<void(TScreenSaver* Sender)>;
using TOnPreviewEvent = TNotifyEvent;
using TOnMainSaverEvent = TNotifyEvent;
using TOnConfigBoxEvent = TNotifyEvent;
using TOnPasswordSetEvent = TNotifyEvent;

// The title of the display settings window that the configuration mode "C" disables.
inline constexpr const char* DisplayPropertiesTitle = "Display Properties";

class TScreenSaver {
public:
    // AOwner is the host form (null: the owner is not a form). Args are the run-mode arguments
    // (the command line without the program name). System is the desktop around that form.
    // Designing stands for the form designer's state: only then are the owner checks made and
    // do Loaded and the destructor leave the desktop alone.
    TScreenSaver(THostForm* AOwner, std::vector<std::string> Args,
                 std::shared_ptr<SaverSystem> System, bool Designing = false);
    ~TScreenSaver();
    TScreenSaver(const TScreenSaver&) = delete;
    TScreenSaver& operator=(const TScreenSaver&) = delete;

    // Called by the form once it and all its components are built.
    void Loaded();

    // Published properties.
    bool AutoEnable = true;
    bool AutoMaximize = true;
    bool AutoBorderLess = true;
    bool AutoOnTop = true;
    bool AutoMouseHide = true;
    bool AutoPanelHide = true;
    bool PreviewWindow = true;
    bool MainScreenSaver = true;
    bool ConfigurationBox = true;
    TConfigBoxStyle ConfigurationBoxStyle = cbsMessageDlg;
    TPanelHandle ConfigurationBoxPanel = 0;
    std::string ConfigurationBoxMessage =
        "This screen saver has no options of its own (TScreenSaver component).";
    bool SystemKeysDisabled = true;
    bool PasswordSetting = true;
    TOnPreviewEvent OnPreviewActive;
    TOnMainSaverEvent OnMainSaverActive;
    TOnConfigBoxEvent OnConfigBoxActive;
    TOnPasswordSetEvent OnPasswordSet;

    // The upper-cased second character of the first argument ("" when there is none).
    std::string RunModeLetter() const;
    // The second argument as a window handle, when present.
    std::optional<TWindowHandle> WindowHandle() const;

    void ActivateRunMode();
    void ActivatePreview();
    void ActivateMainSaver();
    void ActivateConfigBox();
    void ActivatePasswordSetting();

    // The preview waits for the form's window to be shown: the hook reports each show and
    // hide of it to FormShowWindow.
    void HookFormWindowProc();
    void UnhookFormWindowProc();
    bool Hooked() const { return FHooked; }
    // The hooked form window is being shown (true) or hidden: a show sets the run mode up.
    void FormShowWindow(bool Shown);

    // The host form (the owner of the latest construction).
    static THostForm* HostForm();

private:
    // Disables the display settings window for the letter "C" and brings it to the front.
    void DisableDisplayProperties();

    THostForm* FOwner;
    std::vector<std::string> FArgs;
    std::shared_ptr<SaverSystem> FSystem;
    bool FDesigning;
    bool FHooked = false;
};

} // namespace lumadeck
