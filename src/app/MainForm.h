#pragma once
// The program's one form: the options dialog in configuration mode, the saver window in the
// full-screen and preview modes. It owns the screen-saver host `scr`, the help router
// `HTMLhelp` and the options panel `Options`; the saver run (RunSaver and the input filter
// that ends the full-screen saver) lives here.
#include "Geometry.h"
#include "SaverSystem.h"
#include "Settings.h"
#include "SlideShow.h"

#include <QWidget>
#include <memory>
#include <optional>
#include <string>
#include <vector>

class QEvent;

namespace lumadeck {

class Clock;
class ForeignSurfacePresenter;
class SurfaceView;
class TForeignWindow;
class THTMLhelpRouter;
class TOptionsPanel;
class TScreenSaver;
class UiBridge;

enum TCloseAction { caNone, caHide, caFree, caMinimize };

// The saver run's hand-over: the slideshow properties from the values the dialog's controls
// hold. Switches that are off leave the property at the control's default, except the frame
// (width 0) and the shadow (0); Mode is "stack" only when Stack is checked.
void HandOverSettings(const TSettingsValues& Values, TSlideShowProperties& Show);

class TMainForm final : public QWidget {
public:
    // Args: the run-mode arguments. Bridge: the worker's way to this thread. System: the
    // desktop services of the host (null: the real ones). Clock: the slideshow's (null: steady).
    // HostWindow: set when an XScreenSaver-style host gives the window to draw into (0: the
    // root window); the run mode is then not looked at (see RunHosted).
    TMainForm(std::vector<std::string> Args, std::shared_ptr<UiBridge> Bridge,
              std::shared_ptr<SaverSystem> System = nullptr,
              std::shared_ptr<Clock> SlideClock = nullptr,
              std::optional<TWindowId> HostWindow = std::nullopt);
    ~TMainForm() override;

    // Components.
    TScreenSaver* scr = nullptr;
    THTMLhelpRouter* HTMLhelp = nullptr;
    TOptionsPanel* Options = nullptr;

    // Host events.
    void scrMainSaverActive(TScreenSaver* Sender);
    void scrPreviewActive(TScreenSaver* Sender);

    void RunSaver(TScreenSaver* Sender);
    // The application's input filter in full-screen mode: closes the form on a key press
    // (not with Alt, not F10), on a mouse movement of more than 5 pixels from FStartPos along
    // either axis, and when the program loses the activation to another program's window.
    // Never sets Handled.
    void DeactivateScrnSaver(QObject* Receiver, QEvent* Event, bool& Handled);
    void FormClose(QObject* Sender, TCloseAction& Action);

    // XScreenSaver hosting: draws the slideshow straight into the host's window (0: the root
    // window) with the stored settings; input stays with the host. False when there is no such
    // window.
    bool RunHosted(TWindowId Window);
    // Drawing into a host's window.
    bool Hosting() const { return FForeign != nullptr; }

    TSlideShow* SlideShow() const { return FSlideShow.get(); }
    SurfaceView* View() const { return FView; }
    bool FilterInstalled() const { return FFilterInstalled; }
    TPoint FStartPos;
    // False until the pointer's start position is known (on Wayland: its first event over one
    // of the saver's windows).
    bool FStartPosKnown = true;

protected:
    void showEvent(QShowEvent* event) override;
    void closeEvent(QCloseEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;

private:
    class ApplicationFilter;
    void ReleaseSlideShow();

    std::shared_ptr<UiBridge> FBridge;
    std::shared_ptr<Clock> FClock;
    std::unique_ptr<TSlideShow> FSlideShow;
    SurfaceView* FView = nullptr;
    std::unique_ptr<TForeignWindow> FForeign;
    std::unique_ptr<ForeignSurfacePresenter> FPresenter;
    std::unique_ptr<ApplicationFilter> FFilter;
    bool FFilterInstalled = false;
};

// The program's main form, while it exists.
extern TMainForm* MainForm;

} // namespace lumadeck
