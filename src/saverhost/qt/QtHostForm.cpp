#include "saverhost/qt/QtHostForm.h"

#include <QEvent>
#include <QFrame>
#include <QGuiApplication>
#include <QPalette>
#include <QScreen>
#include <QWidget>
#include <QWindow>

namespace lumadeck {

namespace {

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

QtHostForm::QtHostForm(QWidget* form) : FForm(form) {}

QtHostForm::~QtHostForm() {
    UnhookWindowProc();
    FScreenCovers.clear();
    if (FCoversFollowForm) FForm->removeEventFilter(this);
}

TPanelHandle QtHostForm::HandleOf(const QWidget* panel) {
    return reinterpret_cast<TPanelHandle>(panel);
}

std::vector<TPanelHandle> QtHostForm::Panels() const {
    std::vector<TPanelHandle> panels;
    for (QWidget* w : FForm->findChildren<QWidget*>())
        if (IsPanel(w)) panels.push_back(HandleOf(w));
    return panels;
}

QWidget* QtHostForm::PanelOf(TPanelHandle panel) const {
    if (!panel) return nullptr;
    for (QWidget* w : FForm->findChildren<QWidget*>())
        if (HandleOf(w) == panel && IsPanel(w)) return w;
    return nullptr;
}

std::string QtHostForm::PanelName(TPanelHandle panel) const {
    QWidget* w = PanelOf(panel);
    return w ? w->objectName().toStdString() : std::string();
}

void QtHostForm::SetPanelVisible(TPanelHandle panel, bool visible) {
    if (QWidget* w = PanelOf(panel)) w->setVisible(visible);
}

void QtHostForm::BringPanelToFront(TPanelHandle panel) {
    QWidget* w = PanelOf(panel);
    if (!w) return;
    w->show();
    w->move(0, 0);
    w->raise();
}

TSize QtHostForm::PanelSize(TPanelHandle panel) const {
    QWidget* w = PanelOf(panel);
    return w ? TSize{w->width(), w->height()} : TSize{};
}

TWindowState QtHostForm::WindowState() const {
    const Qt::WindowStates state = FForm->windowState();
    if (state & Qt::WindowMinimized) return wsMinimized;
    if (state & (Qt::WindowMaximized | Qt::WindowFullScreen)) return wsMaximized;
    return wsNormal;
}

void QtHostForm::SetWindowState(TWindowState state) {
    switch (state) {
    case wsNormal:
        FForm->setWindowState(Qt::WindowNoState);
        break;
    case wsMinimized:
        FForm->setWindowState(Qt::WindowMinimized);
        break;
    case wsMaximized:
        FForm->setWindowState(Qt::WindowMaximized);
        break;
    }
}

void QtHostForm::BecomeDialog(TSize clientSize) {
    FForm->setFixedSize(clientSize.Width, clientSize.Height);
    Qt::WindowFlags flags = Qt::Dialog | Qt::WindowTitleHint | Qt::WindowSystemMenuHint |
                            Qt::WindowCloseButtonHint | Qt::MSWindowsFixedSizeDialogHint;
    if (FForm->windowFlags() != flags) FForm->setWindowFlags(flags);
    if (QScreen* screen = QGuiApplication::primaryScreen()) {
        QRect area = screen->availableGeometry();
        FForm->move(area.x() + (area.width() - FForm->width()) / 2,
                    area.y() + (area.height() - FForm->height()) / 2);
    }
}

int32_t QtHostForm::Left() const {
    return FForm->x();
}

int32_t QtHostForm::Width() const {
    return FForm->width();
}

void QtHostForm::SetLeft(int32_t left) {
    FForm->move(left, FForm->y());
}

void QtHostForm::SetEnabled(bool enabled) {
    FForm->setEnabled(enabled);
}

void QtHostForm::MakeFullScreen(bool maximize, bool borderLess, bool onTop) {
    Qt::WindowFlags flags = FForm->windowFlags();
    if (borderLess) flags |= Qt::FramelessWindowHint;
    // Above every other window and outside the window manager's care (no taskbar button, no
    // decoration, nothing placed above it), as screen savers on X are.
    if (onTop && !WindowsPlacedByCompositor())
        flags |= Qt::WindowStaysOnTopHint | Qt::X11BypassWindowManagerHint;
    if (flags != FForm->windowFlags()) FForm->setWindowFlags(flags);
    if (maximize) {
        // Without a window manager nothing would maximise the window: it takes the whole
        // screen itself, and the other monitors are covered in black.
        if (QScreen* screen = QGuiApplication::primaryScreen()) {
            FForm->setMinimumSize(0, 0);
            FForm->setMaximumSize(QWIDGETSIZE_MAX, QWIDGETSIZE_MAX);
            CoverScreen(FForm, screen);
        }
        CoverOtherScreens();
    }
}

void QtHostForm::CoverOtherScreens() {
    QScreen* primary = QGuiApplication::primaryScreen();
    const QRect primaryArea = primary ? primary->geometry() : QRect();
    for (QScreen* screen : QGuiApplication::screens()) {
        // Monitors that overlap the primary one (mirrors, a monitor spanning them all) would
        // hide the slideshow; the form covers them where they overlap.
        if (screen == primary || screen->geometry().intersects(primaryArea)) continue;
        FScreenCovers.push_back(MakeCover(screen));
    }
    if (!FCoversFollowForm) {
        FForm->installEventFilter(this);
        FCoversFollowForm = true;
    }
    if (FForm->isVisible())
        for (auto& cover : FScreenCovers)
            cover->show();
}

bool QtHostForm::HookWindowProc(std::function<void(bool shown)> onShowWindow) {
    if (FHooked) return true;
    // Creating the native window here gives the hook something to watch, as reading the
    // window procedure creates the form's window.
    FForm->winId();
    QWindow* window = FForm->windowHandle();
    if (!window) return false;
    FOnShowWindow = std::move(onShowWindow);
    window->installEventFilter(this);
    FHooked = true;
    return true;
}

void QtHostForm::UnhookWindowProc() {
    if (!FHooked) return;
    if (QWindow* window = FForm->windowHandle()) window->removeEventFilter(this);
    FOnShowWindow = nullptr;
    FHooked = false;
}

bool QtHostForm::eventFilter(QObject* watched, QEvent* event) {
    const bool showOrHide = event->type() == QEvent::Show || event->type() == QEvent::Hide;
    // The form's native window: its show comes after the form's own show handler and before
    // the window appears, as the window message does.
    if (FHooked && showOrHide && watched == FForm->windowHandle()) {
        if (auto onShowWindow = FOnShowWindow) onShowWindow(event->type() == QEvent::Show);
        return false;
    }
    if (FCoversFollowForm && showOrHide && watched == FForm)
        for (auto& cover : FScreenCovers)
            cover->setVisible(event->type() == QEvent::Show);
    return false;
}

} // namespace lumadeck
