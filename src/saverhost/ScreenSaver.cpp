#include "saverhost/ScreenSaver.h"

#include "saverhost/SaverCommandLine.h"

#include <QEvent>
#include <QFrame>
#include <QGuiApplication>
#include <QPalette>
#include <QScreen>
#include <QWidget>
#include <QWindow>

namespace lumadeck {

namespace {

// The host form: one per program, set by every construction.
QWidget* GHostForm = nullptr;

QWidget* FormOf(QObject* owner) {
    auto* w = qobject_cast<QWidget*>(owner);
    return w && w->isWindow() ? w : nullptr;
}

// Every widget inside the form (the component library's "components owned by the form").
QList<QWidget*> FormWidgets(QWidget* form) {
    return form ? form->findChildren<QWidget*>() : QList<QWidget*>();
}

// On Wayland a program cannot place its windows or keep them above others: a window covers an
// output by being full-screen on it, which the compositor then arranges.
bool WindowsPlacedByCompositor() {
    return QGuiApplication::platformName().startsWith(QLatin1String("wayland"));
}

// Makes window cover the whole of screen once shown.
void CoverScreen(QWidget* window, QScreen* screen) {
    window->setGeometry(screen->geometry());
    if (WindowsPlacedByCompositor()) {
        window->winId();
        if (QWindow* handle = window->windowHandle()) handle->setScreen(screen);
        window->setWindowState(window->windowState() | Qt::WindowFullScreen);
    }
}

// A black, borderless window above everything else covering one screen.
std::unique_ptr<QWidget> MakeCover(QScreen* screen) {
    Qt::WindowFlags flags = Qt::Window | Qt::FramelessWindowHint;
    if (!WindowsPlacedByCompositor())
        flags |= Qt::WindowStaysOnTopHint | Qt::X11BypassWindowManagerHint;
    auto cover = std::make_unique<QWidget>(nullptr, flags);
    QPalette pal = cover->palette();
    pal.setColor(QPalette::Window, Qt::black);
    cover->setPalette(pal);
    cover->setAutoFillBackground(true);
    CoverScreen(cover.get(), screen);
    return cover;
}

} // namespace

bool IsPanel(const QObject* object) {
    auto* w = qobject_cast<const QWidget*>(object);
    if (!w) return false;
    QVariant mark = w->property("panel");
    if (mark.isValid()) return mark.toBool();
    const QMetaObject* mo = w->metaObject();
    bool plain = mo == &QWidget::staticMetaObject || mo == &QFrame::staticMetaObject;
    return plain && !w->objectName().isEmpty() && !w->objectName().startsWith("qt_");
}

TScreenSaver::TScreenSaver(QObject* AOwner, std::vector<std::string> Args,
                           std::shared_ptr<SaverSystem> System, bool Designing)
    : QObject(AOwner), FArgs(std::move(Args)), FSystem(std::move(System)), FDesigning(Designing) {
    GHostForm = FormOf(AOwner);
    if (!FSystem) FSystem = CreateDesktopSaverSystem();
    if (FDesigning) {
        if (!GHostForm)
            throw TFormNotOwner("The TScreenSaver Component does not appear to be on a TForm. "
                                "What are you trying to do?");
        int count = 0;
        for (QObject* child : AOwner->children())
            if (dynamic_cast<TScreenSaver*>(child)) ++count;
        if (count > 1)
            throw TDuplicateComponent(
                "Why would you want more than 1 TScreenSaver component on a Form?");
    }
}

TScreenSaver::~TScreenSaver() {
    if (FDesigning) return;
    if (RunModeLetter() == "C")
        FSystem->EnableWindow(FSystem->FindWindow(DisplayPropertiesTitle), true);
    if (SystemKeysDisabled) FSystem->SetScreenSaverRunning(nullptr, false);
    if (AutoMouseHide) FSystem->ShowCursor(true);
    UnhookFormWindowProc();
    FScreenCovers.clear();
    if (FSaverFilter && GHostForm) GHostForm->removeEventFilter(this);
    if (GHostForm == parent()) GHostForm = nullptr;
}

QWidget* TScreenSaver::HostForm() {
    return GHostForm;
}

std::string TScreenSaver::RunModeLetter() const {
    return lumadeck::RunModeLetter(FArgs);
}

std::optional<TWindowId> TScreenSaver::WindowHandle() const {
    return WindowHandleArgument(FArgs);
}

void TScreenSaver::Loaded() {
    QWidget* form = GHostForm;
    int count = 0;
    for (QWidget* w : FormWidgets(form))
        if (w == ConfigurationBoxPanel && IsPanel(w)) ++count;
    if (count == 0) {
        ConfigurationBoxStyle = cbsMessageDlg;
        ConfigurationBoxPanel = nullptr;
    } else if (AutoPanelHide) {
        ConfigurationBoxPanel->hide();
    }
    if (FDesigning) return;
    if (RunModeLetter() == "P")
        HookFormWindowProc();
    else if (AutoEnable)
        ActivateRunMode();
}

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
    if (!parent() || !GHostForm || FHooked) return;
    // Creating the native window here gives the hook something to watch, as reading the
    // window procedure creates the form's window.
    GHostForm->winId();
    if (QWindow* window = GHostForm->windowHandle()) {
        window->installEventFilter(this);
        FHooked = true;
    }
}

void TScreenSaver::UnhookFormWindowProc() {
    if (!FHooked) return;
    if (GHostForm)
        if (QWindow* window = GHostForm->windowHandle()) window->removeEventFilter(this);
    FHooked = false;
}

bool TScreenSaver::FormWindowProcHook(TMessage& Message) {
    if (!parent()) return true;
    if (Message.Msg == WM_SHOWWINDOW && Message.WParam != 0 && AutoEnable) ActivateRunMode();
    if (Message.WParam == SC_SCREENSAVE) return false;
    return true;
}

bool TScreenSaver::eventFilter(QObject* watched, QEvent* event) {
    // The form's native window: its show comes after the form's own show handler and before
    // the window appears, as the window message does.
    if (FHooked && GHostForm && watched == GHostForm->windowHandle() &&
        (event->type() == QEvent::Show || event->type() == QEvent::Hide)) {
        TMessage m{WM_SHOWWINDOW, event->type() == QEvent::Show ? 1u : 0u, 0, 0};
        return !FormWindowProcHook(m);
    }
    if (FSaverFilter && watched == GHostForm) {
        if (event->type() == QEvent::Show) {
            for (auto& cover : FScreenCovers)
                cover->show();
        } else if (event->type() == QEvent::Hide) {
            for (auto& cover : FScreenCovers)
                cover->hide();
        }
    }
    return false;
}

void TScreenSaver::ActivatePreview() {
    QWidget* form = GHostForm;
    if (PreviewWindow && form) {
        if (auto parentWindow = WindowHandle()) {
            FSystem->SetForegroundWindow(FSystem->FindWindow(DisplayPropertiesTitle));
            // The child takes no input; it has no border of its own inside the parent and
            // fills the parent's area (its size is the parent's, following it).
            form->setEnabled(false);
            form->setMinimumSize(0, 0);
            form->setMaximumSize(QWIDGETSIZE_MAX, QWIDGETSIZE_MAX);
            FSystem->EmbedForm(form, *parentWindow);
        }
    }
    if (OnPreviewActive) OnPreviewActive(this);
}

void TScreenSaver::ActivateMainSaver() {
    QWidget* form = GHostForm;
    if (MainScreenSaver && form) {
        if (SystemKeysDisabled) FSystem->SetScreenSaverRunning(form, true);
        Qt::WindowFlags flags = form->windowFlags();
        if (AutoBorderLess) flags |= Qt::FramelessWindowHint;
        // Above every other window and outside the window manager's care (no taskbar button,
        // no decoration, nothing placed above it), as screen savers on X are.
        if (AutoOnTop && !WindowsPlacedByCompositor())
            flags |= Qt::WindowStaysOnTopHint | Qt::X11BypassWindowManagerHint;
        if (flags != form->windowFlags()) form->setWindowFlags(flags);
        if (AutoMaximize) {
            // Without a window manager nothing would maximise the window: it takes the whole
            // screen itself, and the other monitors are covered in black.
            QScreen* screen = QGuiApplication::primaryScreen();
            if (screen) {
                form->setMinimumSize(0, 0);
                form->setMaximumSize(QWIDGETSIZE_MAX, QWIDGETSIZE_MAX);
                CoverScreen(form, screen);
            }
            CoverOtherScreens();
        }
        if (AutoMouseHide) FSystem->ShowCursor(false);
    }
    if (OnMainSaverActive) OnMainSaverActive(this);
}

void TScreenSaver::CoverOtherScreens() {
    QScreen* primary = QGuiApplication::primaryScreen();
    const QRect primaryArea = primary ? primary->geometry() : QRect();
    for (QScreen* screen : QGuiApplication::screens()) {
        // Monitors that overlap the primary one (mirrors, a monitor spanning them all) would
        // hide the slideshow; the form covers them where they overlap.
        if (screen == primary || screen->geometry().intersects(primaryArea)) continue;
        FScreenCovers.push_back(MakeCover(screen));
    }
    if (!FSaverFilter && GHostForm) {
        GHostForm->installEventFilter(this);
        FSaverFilter = true;
    }
    if (GHostForm && GHostForm->isVisible())
        for (auto& cover : FScreenCovers)
            cover->show();
}

void TScreenSaver::ActivateConfigBox() {
    QWidget* form = GHostForm;
    if (ConfigurationBox && form) {
        TWindowId display = 0;
        if (ConfigurationBoxStyle == cbsPanel && ConfigurationBoxPanel) {
            QWidget* panel = ConfigurationBoxPanel;
            const QString panelName = panel->objectName();
            for (QWidget* w : FormWidgets(form))
                if (IsPanel(w) && w->objectName() != panelName) w->hide();
            panel->show();
            panel->move(0, 0);
            panel->raise();
            form->setWindowState(Qt::WindowNoState);
            form->setFixedSize(panel->width(), panel->height());
            Qt::WindowFlags flags = Qt::Dialog | Qt::WindowTitleHint | Qt::WindowSystemMenuHint |
                                    Qt::WindowCloseButtonHint | Qt::MSWindowsFixedSizeDialogHint;
            if (form->windowFlags() != flags) form->setWindowFlags(flags);
            if (QScreen* screen = QGuiApplication::primaryScreen()) {
                QRect area = screen->availableGeometry();
                form->move(area.x() + (area.width() - form->width()) / 2,
                           area.y() + (area.height() - form->height()) / 2);
            }
            if (RunModeLetter() == "C") {
                display = FSystem->FindWindow(DisplayPropertiesTitle);
                FSystem->EnableWindow(display, false);
                FSystem->SetForegroundWindow(display);
            }
        } else {
            if (RunModeLetter() == "C") {
                display = FSystem->FindWindow(DisplayPropertiesTitle);
                FSystem->EnableWindow(display, false);
                FSystem->SetForegroundWindow(display);
            }
            if (form->windowState() != Qt::WindowNoState) form->setWindowState(Qt::WindowNoState);
            form->move(-form->width() - 100, form->y());
            FSystem->ShowInformation(form, ConfigurationBoxMessage);
            FSystem->SetForegroundWindow(FSystem->FindWindow(DisplayPropertiesTitle));
            FSystem->Terminate();
        }
    }
    if (OnConfigBoxActive) OnConfigBoxActive(this);
}

void TScreenSaver::ActivatePasswordSetting() {
    QWidget* form = GHostForm;
    if (PasswordSetting && form) {
        form->setWindowState(Qt::WindowMinimized);
        // The owner window of the system's password dialog (second argument, 0 when it does
        // not parse). There is no password provider on this system: as with a provider
        // library that cannot be loaded, no dialog is shown.
        (void)WindowHandleArgument(FArgs);
    }
    if (OnPasswordSet) OnPasswordSet(this);
    if (PasswordSetting) FSystem->Terminate();
}

} // namespace lumadeck
