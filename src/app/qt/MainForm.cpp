#include "app/qt/MainForm.h"

#include "app/HiddenOptionsControls.h"
#include "app/SaverSettings.h"
#include "app/qt/Application.h"
#include "platform/DesktopWindows.h"
#include "platform/Surface.h"
#include "platform/qt/QtDesktopWindows.h"
#include "platform/qt/SurfaceView.h"
#include "saverhost/SaverCommandLine.h"
#include "saverhost/ScreenSaver.h"
#include "saverhost/qt/DesktopSaverSystem.h"
#include "saverhost/qt/QtHostForm.h"
#include "ui/qt/HTMLhelpRouter.h"
#include "ui/qt/OptionsPanel.h"
#include "util/Random.h"

#include <QCloseEvent>
#include <QCursor>
#include <QGuiApplication>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QPalette>
#include <QScreen>
#include <QTimer>
#include <QWindow>
#include <algorithm>
#include <cmath>
#include <cstdlib>

namespace lumadeck {

TMainForm* MainForm = nullptr;

namespace {

TSaverKey SaverKeyOf(const QKeyEvent& Key) {
    TSaverKey kind = TSaverKey::Other;
    switch (Key.key()) {
    case Qt::Key_Alt:
        kind = TSaverKey::Alt;
        break;
    case Qt::Key_AltGr:
        kind = TSaverKey::AltGr;
        break;
    case Qt::Key_Control:
        kind = TSaverKey::Control;
        break;
    case Qt::Key_F10:
        kind = TSaverKey::F10;
        break;
    default:
        break;
    }
    return kind;
}

TSaverKeyState SaverKeyStateOf(const QKeyEvent& Key) {
    const Qt::KeyboardModifiers m = Key.modifiers();
    // On X11 AltGr is the level-3 shift, which Qt reports as the group switch.
    return TSaverKeyState{.Alt = (m & Qt::AltModifier) != 0,
                          .Control = (m & Qt::ControlModifier) != 0,
                          .AltGr = (m & Qt::GroupSwitchModifier) != 0};
}

} // namespace

bool KeyPressEndsSaver(const QKeyEvent& Key) {
    return KeyPressEndsSaver(SaverKeyOf(Key), SaverKeyStateOf(Key));
}

// Sees every event of the application before it is dispatched. Events that the window system
// delivers to a window (not the copies Qt forwards from there to the widgets) stand for the
// messages taken from the queue: the form's key preview and the saver's input filter look at
// those.
class TMainForm::ApplicationFilter final : public QObject {
public:
    explicit ApplicationFilter(TMainForm* form) : FForm(form) {}

protected:
    bool eventFilter(QObject* receiver, QEvent* event) override {
        bool handled = false;
        if (event->type() == QEvent::KeyPress && receiver->isWindowType() &&
            receiver == FForm->windowHandle() && FForm->Options)
            FForm->Options->FormKeyDown(static_cast<QKeyEvent*>(event));
        if (FForm->FInput.Installed()) FForm->DeactivateScrnSaver(receiver, event, handled);
        return handled;
    }

private:
    TMainForm* FForm;
};

TMainForm::TMainForm(std::vector<std::string> Args, std::shared_ptr<UiBridge> Bridge,
                     std::shared_ptr<SaverSystem> System, std::shared_ptr<Clock> SlideClock,
                     std::optional<TWindowHandle> HostWindow)
    : QWidget(nullptr, Qt::Dialog | Qt::WindowTitleHint | Qt::WindowSystemMenuHint |
                           Qt::WindowCloseButtonHint | Qt::MSWindowsFixedSizeDialogHint),
      FBridge(std::move(Bridge)), FClock(std::move(SlideClock)) {
    MainForm = this;
    setObjectName(QStringLiteral("MainForm"));
    setWindowTitle(QStringLiteral("Lumadeck Options"));
    setFixedSize(400, 460);
    QPalette pal = palette();
    pal.setColor(QPalette::Window, Qt::black);
    setPalette(pal);
    setAutoFillBackground(true);
    if (QScreen* screen = QGuiApplication::primaryScreen()) {
        QRect area = screen->availableGeometry();
        move(area.x() + (area.width() - width()) / 2, area.y() + (area.height() - height()) / 2);
    }

    HTMLhelp = new THTMLhelpRouter(this);
    HTMLhelp->SetHelpType(htHTMLhelp);
    HTMLhelp->SetHelpfile(ApplicationHelpFileName);

    // The full-screen saver and a host's window never show the options panel and load the
    // settings without it: building its controls and their fonts would cost the first picture
    // several milliseconds. (The preview's form shows the dialog's title, as it always has.)
    if (!HostWindow && RunModeLetter(Args) != "S") {
        Options = new TOptionsPanel(this);
        Options->setProperty("panel", true);
        Options->hide();
        Options->CloseForm = [this] { close(); };
    }

    FFilter = std::make_unique<ApplicationFilter>(this);
    qApp->installEventFilter(FFilter.get());

    FHostForm = std::make_unique<QtHostForm>(this);
    if (!System) System = CreateDesktopSaverSystem(this);
    scr = new TScreenSaver(FHostForm.get(), std::move(Args), std::move(System));
    scr->ConfigurationBoxStyle = cbsPanel;
    scr->ConfigurationBoxPanel = Options ? QtHostForm::HandleOf(Options) : 0;
    scr->ConfigurationBoxMessage = "Lumadeck";
    scr->PasswordSetting = false;
    scr->OnPreviewActive = [this](TScreenSaver* s) { scrPreviewActive(s); };
    scr->OnMainSaverActive = [this](TScreenSaver* s) { scrMainSaverActive(s); };

    // A host's window takes the place of the run mode; nothing of the desktop is changed then.
    if (HostWindow) scr->AutoEnable = false;

    // The design is loaded: every component gets its notification.
    scr->Loaded();

    if (HostWindow) RunHosted(*HostWindow);
}

TMainForm::~TMainForm() {
    if (FFilter) qApp->removeEventFilter(FFilter.get());
    FInput = TSaverInputFilter();
    ReleaseSlideShow();
    // The host restores the desktop before the rest of the form goes.
    delete scr;
    scr = nullptr;
    FHostForm.reset();
    if (MainForm == this) MainForm = nullptr;
}

void TMainForm::scrMainSaverActive(TScreenSaver* Sender) {
    // Wayland tells a program where the pointer is only once it is over one of its windows:
    // there the first pointer event gives the start position.
    std::optional<TPoint> start;
    if (!QGuiApplication::platformName().startsWith(QLatin1String("wayland"))) {
        const QPoint p = QCursor::pos();
        start = TPoint{p.x(), p.y()};
    }
    FInput.Install(start);
    RunSaver(Sender);
}

void TMainForm::scrPreviewActive(TScreenSaver*) {
    RunSaver(nullptr);
}

double TMainForm::PixelRatio() const {
    if (!FForeign) return devicePixelRatioF();
    // Another program's window: the ratio of the screen that holds its centre (screens keep
    // their top-left corner in device pixels, their size shrinks by their ratio).
    const TPoint at = FForeign->RootPosition();
    const QPoint centre(at.X + FForeign->Width() / 2, at.Y + FForeign->Height() / 2);
    for (QScreen* screen : QGuiApplication::screens()) {
        const QRect logical = screen->geometry();
        const QRect device(logical.topLeft(), logical.size() * screen->devicePixelRatio());
        if (device.contains(centre)) return screen->devicePixelRatio();
    }
    QScreen* primary = QGuiApplication::primaryScreen();
    return primary ? primary->devicePixelRatio() : 1.0;
}

QSize TMainForm::DeviceSize() const {
    if (FForeign) return QSize(FForeign->Width(), FForeign->Height());
    const double ratio = PixelRatio();
    return QSize(static_cast<int>(std::lround(width() * ratio)),
                 static_cast<int>(std::lround(height() * ratio)));
}

void TMainForm::RunSaver(TScreenSaver*) {
    // Every show places its pictures afresh, in every mode.
    Randomize();
    // The surface has the window's device pixels; the lengths of the settings are logical.
    const double ratio = PixelRatio();
    const QSize device = DeviceSize();
    auto surface =
        std::make_shared<Surface>(std::max(device.width(), 1), std::max(device.height(), 1));
    ReleaseSlideShow();
    FSlideShow = std::make_unique<TSlideShow>(surface, FClock, FBridge);
    if (FForeign) {
        FPresenter = std::make_unique<ForeignSurfacePresenter>(surface, *FForeign);
    } else {
        FView = new SurfaceView(surface, this);
        FView->setGeometry(rect());
        FView->raise();
        FView->show();
    }
    HandOverSettings(LoadStoredValues(), *FSlideShow);
    ScaleToDevicePixels(*FSlideShow, ratio);
    FSlideShow->Start();
}

void TMainForm::FollowWindowSize() {
    if (!FSlideShow) return;
    if (!FRestartTimer) {
        // A window being resized reports many sizes in a row: the show restarts once they
        // have settled.
        FRestartTimer = new QTimer(this);
        FRestartTimer->setSingleShot(true);
        FRestartTimer->setInterval(RestartSettleMs);
        connect(FRestartTimer, &QTimer::timeout, this, [this] {
            if (!FSlideShow) return;
            const QSize device = DeviceSize();
            if (device.width() < 1 || device.height() < 1) return;
            // A window moved to a screen of another ratio starts again as well.
            if (device != QSize(FSlideShow->Width(), FSlideShow->Height()) ||
                FSlideShow->PixelRatio != PixelRatio())
                RunSaver(nullptr);
        });
    }
    FRestartTimer->start();
}

void TMainForm::DeactivateScrnSaver(QObject* Receiver, QEvent* Event, bool&) {
    switch (Event->type()) {
    // The pointer entering a saver window away from the start has moved as well (on Wayland a
    // pointer that appears over the window, or crosses to another output, reports only that).
    case QEvent::Enter:
    case QEvent::MouseMove: {
        auto* pointer = dynamic_cast<QSinglePointEvent*>(Event);
        if (!pointer || !Receiver->isWindowType()) return;
        // Qt's global positions are logical pixels, as FStartPos is.
        QPointF g = pointer->globalPosition();
        if (FInput.PointerMoved(TPoint{qRound(g.x()), qRound(g.y())})) close();
        return;
    }
    case QEvent::KeyPress: {
        if (!Receiver->isWindowType()) return;
        const auto& key = *static_cast<QKeyEvent*>(Event);
        if (FInput.KeyPressed(SaverKeyOf(key), SaverKeyStateOf(key))) close();
        return;
    }
    case QEvent::ApplicationDeactivate:
        if (FInput.ActivationLost()) close();
        return;
    default:
        return;
    }
}

void TMainForm::FormClose(QObject*, TCloseAction&) {
    if (!FSlideShow) return;
    try {
        ReleaseSlideShow();
    } catch (...) {
        // Closing the saver drops every error.
    }
}

void TMainForm::ReleaseSlideShow() {
    if (FSlideShow) FSlideShow->Stop();
    FPresenter.reset();
    delete FView;
    FView = nullptr;
    FSlideShow.reset();
}

bool TMainForm::RunHosted(TWindowHandle Window) {
    FForeign = OpenQtDesktopWindows()->OpenWindow(Window);
    if (!FForeign) return false;
    // The host ends the saver with SIGTERM; a window that goes away ends it as well.
    FForeign->OnGone = [] { QCoreApplication::exit(0); };
    FForeign->OnResize = [this](int32_t, int32_t) { FollowWindowSize(); };
    RunSaver(nullptr);
    return true;
}

void TMainForm::showEvent(QShowEvent* event) {
    QWidget::showEvent(event);
    if (!FWatchingScreen) {
        if (QWindow* window = windowHandle()) {
            // Moved to a screen of another device pixel ratio: the show follows as on a resize.
            connect(window, &QWindow::screenChanged, this, [this] { FollowWindowSize(); });
            FWatchingScreen = true;
        }
    }
    if (!event->spontaneous()) {
        if (Options)
            Options->FormShow(this);
        else
            setWindowTitle(QString::fromStdString(ShownFormCaption()));
    }
}

void TMainForm::closeEvent(QCloseEvent* event) {
    TCloseAction action = caHide;
    FormClose(this, action);
    event->accept();
    // The main form: closing it ends the program (exit, not quit, so a form inside a foreign
    // window ends the loop as well).
    QCoreApplication::exit(0);
}

void TMainForm::resizeEvent(QResizeEvent* event) {
    QWidget::resizeEvent(event);
    if (FView) FView->setGeometry(rect());
    FollowWindowSize();
}

} // namespace lumadeck
