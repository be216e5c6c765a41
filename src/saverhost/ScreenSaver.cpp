/*
 * Carries out one screen saver mode on the host form. The constructor records the form in
 * GHostForm and in the owner list; Loaded then settles the configuration style and either
 * activates the mode at once or, for a preview, hooks the form so that FormShowWindow activates
 * it. ActivateRunMode picks one of four Activate methods, which touch form and desktop if their
 * property is on and a form exists, and then fire their event.
 */
#include "saverhost/ScreenSaver.h"

#include "saverhost/SaverCommandLine.h"

#include <algorithm>

namespace lumadeck {

namespace {

// The host form: one per program, set by every construction.
THostForm* GHostForm = nullptr;

// The owners of the host components that exist, one entry per component (a form designer
// counts the components on a form).
std::vector<const THostForm*>& LiveOwners() {
    static std::vector<const THostForm*> owners;
    return owners;
}

} // namespace

TScreenSaver::TScreenSaver(THostForm* AOwner, std::vector<std::string> Args,
                           std::shared_ptr<SaverSystem> System, bool Designing)
    : FOwner(AOwner), FArgs(std::move(Args)), FSystem(std::move(System)), FDesigning(Designing) {
    if (!FSystem) throw Error("TScreenSaver needs the desktop it runs on");
    GHostForm = AOwner;
    if (FDesigning) {
        if (!AOwner)
            throw TFormNotOwner("The TScreenSaver Component does not appear to be on a TForm. "
                                "What are you trying to do?");
        // The one under construction is not in the list yet, hence the + 1: with one component
        // already on this form the count is 1 + 1 = 2 and the constructor throws.
        const auto count = std::count(LiveOwners().begin(), LiveOwners().end(), AOwner) + 1;
        if (count > 1)
            throw TDuplicateComponent(
                "Why would you want more than 1 TScreenSaver component on a Form?");
    }
    // Added last, because a constructor that throws gets no destructor call to take the entry out
    // again.
    LiveOwners().push_back(AOwner);
}

TScreenSaver::~TScreenSaver() {
    auto& owners = LiveOwners();
    // Removes a single entry, as other components may share the owner. The constructor added one,
    // so the search finds it.
    owners.erase(std::find(owners.begin(), owners.end(), FOwner));
    if (!FDesigning) {
        if (RunModeLetter() == "C")
            FSystem->EnableWindow(FSystem->FindWindow(DisplayPropertiesTitle), true);
        // This and the cursor call go by the properties and not by the mode that ran, so
        // SaverSystem must accept them without an earlier opposite call.
        if (SystemKeysDisabled) FSystem->SetScreenSaverRunning(false);
        if (AutoMouseHide) FSystem->ShowCursor(true);
        UnhookFormWindowProc();
    }
    // A later construction may have put another form here, which then stays.
    if (GHostForm == FOwner) GHostForm = nullptr;
}

THostForm* TScreenSaver::HostForm() {
    return GHostForm;
}

std::string TScreenSaver::RunModeLetter() const {
    return lumadeck::RunModeLetter(FArgs);
}

std::optional<TWindowHandle> TScreenSaver::WindowHandle() const {
    return WindowHandleArgument(FArgs);
}

void TScreenSaver::Loaded() {
    THostForm* form = GHostForm;
    int count = 0;
    if (form && ConfigurationBoxPanel)
        for (TPanelHandle panel : form->Panels())
            if (panel == ConfigurationBoxPanel) ++count;
    // Covers a missing form, no panel chosen and a handle that is not among the form's panels. A
    // count above 0 also proves that form is not null in the next branch.
    if (count == 0) {
        ConfigurationBoxStyle = cbsMessageDlg;
        ConfigurationBoxPanel = 0;
    } else if (AutoPanelHide) {
        form->SetPanelVisible(ConfigurationBoxPanel, false);
    }
    if (FDesigning) return;
    // The hook is set even when AutoEnable is off, since FormShowWindow reads that property at
    // each show.
    if (RunModeLetter() == "P")
        HookFormWindowProc();
    else if (AutoEnable)
        ActivateRunMode();
}

// An empty or unknown letter ends up in the configuration box, so that method can run without the
// letter "C".
void TScreenSaver::ActivateRunMode() {
    std::string letter = RunModeLetter();
    if (letter == "P")
        ActivatePreview();
    else if (letter == "S")
        ActivateMainSaver();
    else if (letter == "A")
        ActivatePasswordSetting();
    else
        ActivateConfigBox();
}

void TScreenSaver::HookFormWindowProc() {
    if (!FOwner || !GHostForm || FHooked) return;
    // The callback holds this, so the destructor has to unhook. A refused hook leaves FHooked
    // false and a later call can try again.
    FHooked = GHostForm->HookWindowProc([this](bool shown) { FormShowWindow(shown); });
}

void TScreenSaver::UnhookFormWindowProc() {
    if (!FHooked) return;
    if (GHostForm) GHostForm->UnhookWindowProc();
    FHooked = false;
}

void TScreenSaver::FormShowWindow(bool Shown) {
    if (!FOwner) return;
    if (Shown && AutoEnable) ActivateRunMode();
}

void TScreenSaver::DisableDisplayProperties() {
    const TWindowHandle display = FSystem->FindWindow(DisplayPropertiesTitle);
    FSystem->EnableWindow(display, false);
    FSystem->SetForegroundWindow(display);
}

void TScreenSaver::ActivatePreview() {
    THostForm* form = GHostForm;
    if (PreviewWindow && form) {
        if (auto parentWindow = WindowHandle()) {
            FSystem->SetForegroundWindow(FSystem->FindWindow(DisplayPropertiesTitle));
            // The child takes no input; it has no border of its own inside the parent and
            // fills the parent's area (its size is the parent's, following it).
            form->SetEnabled(false);
            // Without the window to live in, a preview has nowhere to show: the program ends.
            if (!FSystem->EmbedForm(*parentWindow)) FSystem->Terminate();
        }
    }
    // Fires even when the form was not embedded or the property is off.
    if (OnPreviewActive) OnPreviewActive(this);
}

void TScreenSaver::ActivateMainSaver() {
    THostForm* form = GHostForm;
    if (MainScreenSaver && form) {
        if (SystemKeysDisabled) FSystem->SetScreenSaverRunning(true);
        form->MakeFullScreen(AutoMaximize, AutoBorderLess, AutoOnTop);
        if (AutoMouseHide) FSystem->ShowCursor(false);
    }
    if (OnMainSaverActive) OnMainSaverActive(this);
}

void TScreenSaver::ActivateConfigBox() {
    THostForm* form = GHostForm;
    if (ConfigurationBox && form) {
        if (ConfigurationBoxStyle == cbsPanel && ConfigurationBoxPanel) {
            const TPanelHandle panel = ConfigurationBoxPanel;
            const std::string panelName = form->PanelName(panel);
            // Panels are compared by name, not by handle.
            for (TPanelHandle other : form->Panels())
                if (form->PanelName(other) != panelName) form->SetPanelVisible(other, false);
            form->BringPanelToFront(panel);
            form->SetWindowState(wsNormal);
            form->BecomeDialog(form->PanelSize(panel));
            if (RunModeLetter() == "C") DisableDisplayProperties();
        } else {
            if (RunModeLetter() == "C") DisableDisplayProperties();
            if (form->WindowState() != wsNormal) form->SetWindowState(wsNormal);
            // Puts the form beyond the left edge while the message is up: a width of 640 gives a
            // left of -740, so its right edge lies at -100.
            form->SetLeft(-form->Width() - 100);
            FSystem->ShowInformation(ConfigurationBoxMessage);
            FSystem->SetForegroundWindow(FSystem->FindWindow(DisplayPropertiesTitle));
            FSystem->Terminate();
        }
    }
    if (OnConfigBoxActive) OnConfigBoxActive(this);
}

void TScreenSaver::ActivatePasswordSetting() {
    THostForm* form = GHostForm;
    if (PasswordSetting && form) {
        form->SetWindowState(wsMinimized);
        // The owner of the system's password dialog: the second argument, 0 when it does not
        // parse.
        FSystem->ChangePassword(WindowHandleArgument(FArgs).value_or(0));
    }
    if (OnPasswordSet) OnPasswordSet(this);
    // Comes after the event, so the handler runs before the end is requested. With PasswordSetting
    // off the program goes on.
    if (PasswordSetting) FSystem->Terminate();
}

} // namespace lumadeck
