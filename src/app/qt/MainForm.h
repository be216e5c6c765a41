#pragma once
// The program's one form: the options dialog in configuration mode, the saver window in the
// full-screen and preview modes. It owns the screen-saver host `scr`, the help router
// `HTMLhelp` and, outside the saver runs, the options panel `Options`; the saver run (RunSaver
// and the input filter that ends the full-screen saver) lives here.
#include "app/SaverSettings.h"
#include "platform/Geometry.h"
#include "saverhost/SaverInput.h"
#include "saverhost/SaverSystem.h"
#include "settings/Settings.h"
#include "slideshow/SlideShow.h"

#include <QWidget>
#include <memory>
#include <optional>
#include <string>
#include <vector>

class QEvent;
class QKeyEvent;
class QTimer;

namespace lumadeck {

class Clock;
class ForeignSurfacePresenter;
class QtHostForm;
class SurfaceView;
class TForeignWindow;
class THTMLhelpRouter;
class TOptionsPanel;
class TScreenSaver;
class UiBridge;

enum TCloseAction { caNone, caHide, caFree, caMinimize };

// The full-screen saver's key rule for a key press as Qt reports it (Alt combinations and F10
// keep the saver running; Ctrl+Alt, AltGr and every other key end it).
bool KeyPressEndsSaver(const QKeyEvent& Key);

class TMainForm final : public QWidget {
public:
    // Args: the run-mode arguments. Bridge: the worker's way to this thread. System: the
    // desktop services of the host (null: the real ones for this form). Clock: the slideshow's
    // (null: steady). HostWindow: set when an XScreenSaver-style host gives the window to draw into
    // (0: the root window); the run mode is then not looked at (see RunHosted).
    TMainForm(std::vector<std::string> Args, std::shared_ptr<UiBridge> Bridge,
              std::shared_ptr<SaverSystem> System = nullptr,
              std::shared_ptr<Clock> SlideClock = nullptr,
              std::optional<TWindowHandle> HostWindow = std::nullopt);
    ~TMainForm() override;

    // Components.
    TScreenSaver* scr = nullptr;
    THTMLhelpRouter* HTMLhelp = nullptr;
    // Null in the full-screen saver and in a host's window, which load the settings through
    // the dialog's rules alone.
    TOptionsPanel* Options = nullptr;

    // Host events.
    void scrMainSaverActive(TScreenSaver* Sender);
    void scrPreviewActive(TScreenSaver* Sender);

    void RunSaver(TScreenSaver* Sender);
    // The application's input filter in full-screen mode: hands the events that the window
    // system delivers to the saver's rules (SaverInput), which close the form on a key press
    // (not Alt combinations, not F10), on a mouse movement of more than 5 pixels from the start
    // position along either axis, and when the program loses the activation to another
    // program's window. Never sets Handled.
    void DeactivateScrnSaver(QObject* Receiver, QEvent* Event, bool& Handled);
    void FormClose(QObject* Sender, TCloseAction& Action);

    // XScreenSaver hosting: draws the slideshow straight into the host's window (0: the root
    // window) with the stored settings; input stays with the host. False when there is no such
    // window.
    bool RunHosted(TWindowHandle Window);
    // Drawing into a host's window.
    bool Hosting() const { return FForeign != nullptr; }

    TSlideShow* SlideShow() const { return FSlideShow.get(); }
    // The device pixel ratio of the window the show is drawn in, and that window's size in
    // device pixels (the surface's size).
    double PixelRatio() const;
    QSize DeviceSize() const;
    // How long the window's size must stay the same before the show restarts at the new size.
    static constexpr int RestartSettleMs = 150;
    SurfaceView* View() const { return FView; }
    bool FilterInstalled() const { return FInput.Installed(); }
    // The saver run's input rules with the pointer's start position (FStartPos).
    TSaverInputFilter& SaverInput() { return FInput; }

protected:
    void showEvent(QShowEvent* event) override;
    void closeEvent(QCloseEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;

private:
    class ApplicationFilter;
    void ReleaseSlideShow();
    // The window has changed its size: restarts the show on a surface of the new size once the
    // size has settled (previews and hosted windows follow their host's window).
    void FollowWindowSize();

    std::shared_ptr<UiBridge> FBridge;
    std::shared_ptr<Clock> FClock;
    std::unique_ptr<TSlideShow> FSlideShow;
    SurfaceView* FView = nullptr;
    std::unique_ptr<TForeignWindow> FForeign;
    std::unique_ptr<ForeignSurfacePresenter> FPresenter;
    std::unique_ptr<ApplicationFilter> FFilter;
    TSaverInputFilter FInput;
    std::unique_ptr<QtHostForm> FHostForm;
    QTimer* FRestartTimer = nullptr;
    bool FWatchingScreen = false;
};

// The program's main form, while it exists.
extern TMainForm* MainForm;

} // namespace lumadeck
