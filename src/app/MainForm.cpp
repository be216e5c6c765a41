#include "MainForm.h"

#include "Application.h"
#include "ForeignWindow.h"
#include "HTMLhelpRouter.h"
#include "OptionsPanel.h"
#include "ScreenSaver.h"
#include "Surface.h"
#include "SurfaceView.h"

#include <QCloseEvent>
#include <QCursor>
#include <QGuiApplication>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QPalette>
#include <QScreen>
#include <QWindow>
#include <cstdlib>

namespace lumadeck {

TMainForm* MainForm = nullptr;

void HandOverSettings(const TSettingsValues& V, TSlideShowProperties& S) {
    S.Folder = V.Folder;
    if (V.UseTexture) S.Texture = V.Texture;
    if (V.UseColor) S.Color = V.Color;
    if (V.UseFrame) {
        S.FrameWidth = static_cast<uint16_t>(V.FrameWidth);
        S.FrameColor = V.FrameColor;
    } else {
        S.FrameWidth = 0;
    }
    S.Shadow = V.UseShadow ? static_cast<uint16_t>(V.Shadow) : 0;
    S.Seconds = static_cast<uint16_t>(V.Seconds);
    S.RandomOrder = V.RandomOrder;
    S.FadeIn = V.FadeIn;
    S.FadeOut = V.FadeOut;
    S.Mode = V.Stack ? "stack" : "album";
    if (V.UseSize) S.Size = static_cast<uint16_t>(V.Size);
    if (V.UseClear) S.Clear = static_cast<uint16_t>(V.Clear);
    S.Rows = static_cast<uint8_t>(V.Rows);
    S.Columns = static_cast<uint8_t>(V.Columns);
    S.RandomPos = V.RandomPos;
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
        if (FForm->FFilterInstalled) FForm->DeactivateScrnSaver(receiver, event, handled);
        return handled;
    }

private:
    TMainForm* FForm;
};

TMainForm::TMainForm(std::vector<std::string> Args, std::shared_ptr<UiBridge> Bridge,
                     std::shared_ptr<SaverSystem> System, std::shared_ptr<Clock> SlideClock,
                     std::optional<TWindowId> HostWindow)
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

    Options = new TOptionsPanel(this);
    Options->setProperty("panel", true);
    Options->hide();
    Options->CloseForm = [this] { close(); };

    FFilter = std::make_unique<ApplicationFilter>(this);
    qApp->installEventFilter(FFilter.get());

    scr = new TScreenSaver(this, std::move(Args), std::move(System));
    scr->ConfigurationBoxStyle = cbsPanel;
    scr->ConfigurationBoxPanel = Options;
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
    FFilterInstalled = false;
    ReleaseSlideShow();
    // The host restores the desktop before the rest of the form goes.
    delete scr;
    scr = nullptr;
    if (MainForm == this) MainForm = nullptr;
}

void TMainForm::scrMainSaverActive(TScreenSaver* Sender) {
    // Wayland tells a program where the pointer is only once it is over one of its windows:
    // there the first pointer event gives the start position.
    FStartPosKnown = !QGuiApplication::platformName().startsWith(QLatin1String("wayland"));
    QPoint p = FStartPosKnown ? QCursor::pos() : QPoint();
    FStartPos = TPoint{p.x(), p.y()};
    FFilterInstalled = true;
    RunSaver(Sender);
}

void TMainForm::scrPreviewActive(TScreenSaver*) {
    RunSaver(nullptr);
}

void TMainForm::RunSaver(TScreenSaver*) {
    int32_t w = FForeign ? FForeign->Width() : width();
    int32_t h = FForeign ? FForeign->Height() : height();
    auto surface = std::make_shared<Surface>(std::max(w, 1), std::max(h, 1));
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
    Options->LoadSettings();
    HandOverSettings(Options->ControlValues(), *FSlideShow);
    FSlideShow->Start();
}

void TMainForm::DeactivateScrnSaver(QObject* Receiver, QEvent* Event, bool&) {
    switch (Event->type()) {
    // The pointer entering a saver window away from the start has moved as well (on Wayland a
    // pointer that appears over the window, or crosses to another output, reports only that).
    case QEvent::Enter:
    case QEvent::MouseMove: {
        auto* pointer = dynamic_cast<QSinglePointEvent*>(Event);
        if (!pointer || !Receiver->isWindowType()) return;
        QPointF g = pointer->globalPosition();
        int x = qRound(g.x()), y = qRound(g.y());
        if (!FStartPosKnown) {
            FStartPos = TPoint{x, y};
            FStartPosKnown = true;
            return;
        }
        if (std::abs(x - FStartPos.X) > 5 || std::abs(y - FStartPos.Y) > 5) close();
        return;
    }
    case QEvent::KeyPress: {
        if (!Receiver->isWindowType()) return;
        auto* key = static_cast<QKeyEvent*>(Event);
        // Alt combinations and F10 are the system keys: they do not end the saver.
        if (key->modifiers() & Qt::AltModifier) return;
        if (key->key() == Qt::Key_Alt || key->key() == Qt::Key_AltGr || key->key() == Qt::Key_F10)
            return;
        close();
        return;
    }
    case QEvent::ApplicationDeactivate:
        close();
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

bool TMainForm::RunHosted(TWindowId Window) {
    FForeign = TForeignWindow::Open(Window);
    if (!FForeign) return false;
    // The host ends the saver with SIGTERM; a window that goes away ends it as well.
    FForeign->OnGone = [] { QCoreApplication::exit(0); };
    RunSaver(nullptr);
    return true;
}

void TMainForm::showEvent(QShowEvent* event) {
    QWidget::showEvent(event);
    if (!event->spontaneous()) Options->FormShow(this);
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
}

} // namespace lumadeck
