#pragma once
// The screen-saver host component. It sits on the program's one form, reads the run mode from
// the command line when the form has been loaded, turns the form into what that mode needs
// (full-screen saver, preview inside a foreign window, configuration dialog, password change)
// and fires the mode's event. Its destructor undoes what it changed on the desktop.
#include "saverhost/SaverSystem.h"
#include "util/Errors.h"

#include <QObject>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

class QWidget;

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

// Window message numbers the preview hook looks at.
inline constexpr uint32_t WM_SHOWWINDOW = 0x0018;
inline constexpr uintptr_t SC_SCREENSAVE = 0xF140;

// One message of the host form's window, as the preview hook sees it.
struct TMessage {
    uint32_t Msg = 0;
    uintptr_t WParam = 0;
    intptr_t LParam = 0;
    intptr_t Result = 0;
};

class TScreenSaver : public QObject {
public:
    // AOwner is the host form (a top-level widget). Args are the run-mode arguments (the
    // command line without the program name). System defaults to the desktop's; tests pass
    // their own. Designing stands for the form designer's state: only then are the owner
    // checks made and do Loaded and the destructor leave the desktop alone.
    TScreenSaver(QObject* AOwner, std::vector<std::string> Args,
                 std::shared_ptr<SaverSystem> System = nullptr, bool Designing = false);
    ~TScreenSaver() override;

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
    QWidget* ConfigurationBoxPanel = nullptr;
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
    // The second argument as a window id, when present.
    std::optional<TWindowId> WindowHandle() const;

    void ActivateRunMode();
    void ActivatePreview();
    void ActivateMainSaver();
    void ActivateConfigBox();
    void ActivatePasswordSetting();

    void HookFormWindowProc();
    void UnhookFormWindowProc();
    bool Hooked() const { return FHooked; }
    // One message of the hooked form window. Returns true when the message goes on to the
    // form's own handling, false when the hook drops it.
    bool FormWindowProcHook(TMessage& Message);

    // The host form (the owner of the latest construction).
    static QWidget* HostForm();

    // The black windows over the monitors other than the form's in full-screen mode.
    const std::vector<std::unique_ptr<QWidget>>& ScreenCovers() const { return FScreenCovers; }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void CoverOtherScreens();

    std::vector<std::string> FArgs;
    std::shared_ptr<SaverSystem> FSystem;
    bool FDesigning;
    bool FHooked = false;
    bool FSaverFilter = false; // watching the form's show and hide in full-screen mode
    std::vector<std::unique_ptr<QWidget>> FScreenCovers;
};

// A panel of a form: a plain container widget (QWidget or QFrame itself, not a control built
// on them) with a name, or any widget marked with the dynamic property "panel" = true.
bool IsPanel(const QObject* object);

} // namespace lumadeck
