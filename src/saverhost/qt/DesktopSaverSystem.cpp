// The desktop side of the screen-saver host with Qt: the window services of the platform (X11)
// for other programs' windows, Qt for the form's keyboard grab, the cursor and the message box.
#include "saverhost/qt/DesktopSaverSystem.h"

#include "platform/DesktopWindows.h"
#include "platform/qt/QtDesktopWindows.h"

#include <QCoreApplication>
#include <QCursor>
#include <QGuiApplication>
#include <QMessageBox>
#include <QPointer>
#include <QTimer>
#include <QWidget>
#include <QWindow>
#include <cmath>
#include <vector>

namespace lumadeck {

namespace {

// Foreign parents stay for the rest of the process: the form's window is their child until the
// form is gone, and deleting a parent would delete that child under the form.
std::vector<QWindow*>& ForeignParents() {
    static std::vector<QWindow*> parents;
    return parents;
}

class DesktopSaverSystem final : public SaverSystem {
public:
    explicit DesktopSaverSystem(QWidget* form) : FForm(form) {}

    TWindowHandle FindWindow(const std::string& title) override {
        // Another program's windows are X windows: on other platforms there are none to find.
        return QtOnX11() ? Desktop().FindWindow(title) : 0;
    }

    void EnableWindow(TWindowHandle, bool) override {
        // X has no disabled state for another program's window; the usual case, no display
        // settings window at all, needs nothing either.
    }

    void SetForegroundWindow(TWindowHandle window) override {
        if (window && QtOnX11()) Desktop().ActivateWindow(window);
    }

    void SetScreenSaverRunning(bool running) override {
        if (running) {
            FGrabForm = FForm;
            if (!QtOnX11()) return;
            if (!FGrabTimer) {
                FGrabTimer = std::make_unique<QTimer>();
                FGrabTimer->setInterval(50);
                QObject::connect(FGrabTimer.get(), &QTimer::timeout, [this] { TryGrab(); });
            }
            FGrabTimer->start();
            return;
        }
        if (FGrabTimer) FGrabTimer->stop();
        if (FGrabbed && FGrabForm)
            if (QWindow* w = FGrabForm->windowHandle()) w->setKeyboardGrabEnabled(false);
        FGrabbed = false;
        FGrabForm = nullptr;
    }

    void ShowCursor(bool show) override {
        if (!show) {
            QGuiApplication::setOverrideCursor(QCursor(Qt::BlankCursor));
            ++FHidden;
        } else if (FHidden > 0) {
            QGuiApplication::restoreOverrideCursor();
            --FHidden;
        }
    }

    bool EmbedForm(TWindowHandle parent) override {
        QWidget* form = FForm;
        FParent = form && QtOnX11() ? Desktop().OpenWindow(parent) : nullptr;
        if (!FParent) return false;
        QWindow* foreign = QWindow::fromWinId(static_cast<WId>(parent));
        ForeignParents().push_back(foreign);
        form->setMinimumSize(0, 0);
        form->setMaximumSize(QWIDGETSIZE_MAX, QWIDGETSIZE_MAX);
        form->winId();
        form->windowHandle()->setParent(foreign);
        // The parent's size is in device pixels, the form's geometry in logical ones.
        QPointer<QWidget> guard(form);
        auto fill = [guard](int32_t w, int32_t h) {
            if (!guard) return;
            const double ratio = guard->devicePixelRatioF();
            guard->setGeometry(0, 0, static_cast<int>(std::ceil(w / ratio)),
                               static_cast<int>(std::ceil(h / ratio)));
        };
        fill(FParent->Width(), FParent->Height());
        FParent->OnResize = fill;
        // The window the form lives in is gone, and with it the form's own window: end the
        // program (exit, not quit: quit would wait for windows that cannot close any more).
        FParent->OnGone = [] { QCoreApplication::exit(0); };
        return true;
    }

    void ChangePassword(TWindowHandle) override {
        // There is no password provider on this system: as with a provider library that
        // cannot be loaded, no dialog is shown.
    }

    void ShowInformation(const std::string& text) override {
        QMessageBox box(QMessageBox::Information, QStringLiteral("Information"),
                        QString::fromStdString(text), QMessageBox::Ok);
        box.exec();
    }

    void Terminate() override {
        QTimer::singleShot(0, qApp, [] { QCoreApplication::exit(0); });
    }

private:
    // Opened when first needed: most starts never look at another program's window.
    DesktopWindows& Desktop() {
        if (!FDesktop) FDesktop = OpenQtDesktopWindows();
        return *FDesktop;
    }

    void TryGrab() {
        if (!FGrabForm) {
            FGrabTimer->stop();
            return;
        }
        QWindow* w = FGrabForm->windowHandle();
        if (!w || !w->isExposed()) return;
        if (w->setKeyboardGrabEnabled(true)) {
            FGrabbed = true;
            FGrabTimer->stop();
        }
    }

    QPointer<QWidget> FForm;
    std::unique_ptr<DesktopWindows> FDesktop;
    QPointer<QWidget> FGrabForm;
    std::unique_ptr<QTimer> FGrabTimer;
    bool FGrabbed = false;
    int FHidden = 0;
    std::unique_ptr<TForeignWindow> FParent;
};

} // namespace

std::unique_ptr<SaverSystem> CreateDesktopSaverSystem(QWidget* form) {
    return std::make_unique<DesktopSaverSystem>(form);
}

} // namespace lumadeck
