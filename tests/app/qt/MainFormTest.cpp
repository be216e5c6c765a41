/*
 * Runs the main form in process in its /c, /a, /s and /p modes and checks the form, the slideshow
 * and the system calls that result. A fixture test stores its settings first and calls Create
 * afterwards, since the form takes them from the store; a null SlideShow() then means that the
 * show has ended or has not begun. Input arrives as hand-made Qt events sent to the form's native
 * window, so no real pointer or keyboard is needed. The last two tests build no form: one brings
 * up a message box from a worker thread, the other catches the error box through a replaced
 * runner.
 */
#include "app/qt/MainForm.h"

#include "app/qt/Application.h"
#include "platform/UiBridge.h"
#include "platform/qt/QtUiBridge.h"
#include "platform/qt/SurfaceView.h"
#include "saverhost/ScreenSaver.h"
#include "settings/Registry.h"
#include "ui/OptionsDialog.h"
#include "ui/qt/OptionsPanel.h"

#include <QCoreApplication>
#include <QCursor>
#include <QEventLoop>
#include <QGuiApplication>
#include <QKeyEvent>
#include <QMessageBox>
#include <QMouseEvent>
#include <QTimer>
#include <QWindow>
#include <cmath>
#include <filesystem>
#include <gtest/gtest.h>
#include <thread>

using namespace lumadeck;

namespace {

// Writes the calls the tests care about into Log as short words, so one comparison checks which
// calls came, in what order, and that no other logged call came with them. The empty overrides
// leave no trace.
class FakeSystem final : public SaverSystem {
public:
    std::vector<std::string> Log;
    TWindowHandle FindWindow(const std::string&) override { return 0; }
    void EnableWindow(TWindowHandle, bool) override {}
    void SetForegroundWindow(TWindowHandle) override {}
    void SetScreenSaverRunning(bool on) override { Log.push_back(on ? "grab" : "ungrab"); }
    void ShowCursor(bool show) override { Log.push_back(show ? "cursor on" : "cursor off"); }
    // Works on the global MainForm because the call brings only a window handle. Returning true
    // reports the embedding as done, and the preview test then expects the slideshow to be 152
    // wide.
    bool EmbedForm(TWindowHandle) override {
        Log.push_back("embed");
        // As the real embedding: the form fills the preview area, whatever its own size was.
        MainForm->setFixedSize(152, 112);
        MainForm->move(0, 0);
        return true;
    }
    void ChangePassword(TWindowHandle) override { Log.push_back("password"); }
    void ShowInformation(const std::string&) override {}
    void Terminate() override { Log.push_back("terminate"); }
};

// Every test starts from its own stored settings: an empty picture folder, so the slideshow's
// worker ends at once with its message (recorded by the immediate bridge).
class MainFormTest : public ::testing::Test {
protected:
    // XDG_CONFIG_HOME must be set before a test runs. The test program's main points it at a
    // temporary directory, so the removal here touches only settings written by these tests.
    void SetUp() override {
        std::filesystem::remove_all(std::string(getenv("XDG_CONFIG_HOME")) + "/lumadeck");
        Empty = std::filesystem::temp_directory_path() / "lumadeck-app-empty";
        std::filesystem::create_directories(Empty);
        RegWriteString(SettingsKey, "Folder", Empty.string() + "/");
    }
    // The form goes first, while its bridge and system still exist. Only after the bridge is shut
    // down are the workers given up to ten seconds to end, so that one test's worker does not run
    // on into the next.
    void TearDown() override {
        Form.reset();
        Bridge->Shutdown();
        TSlideShow::WaitForWorkers(std::chrono::seconds(10));
    }
    // The new form is built before the assignment destroys an old one. Tests that need a second
    // form therefore call Form.reset() first, or two forms would exist for a moment.
    void Create(std::vector<std::string> args) {
        Form = std::make_unique<TMainForm>(std::move(args), Bridge, System);
    }
    // Delivers at once, through the event filters, and returns when the receiver is done. The
    // event stays with the caller, so it can live on the stack.
    static void Send(QObject* receiver, QEvent& e) { QCoreApplication::sendEvent(receiver, &e); }

    std::filesystem::path Empty;
    // Bridge and System are declared before Form: members are destroyed in reverse order, so both
    // are still there when the form goes.
    std::shared_ptr<ImmediateUiBridge> Bridge = std::make_shared<ImmediateUiBridge>();
    std::shared_ptr<FakeSystem> System = std::make_shared<FakeSystem>();
    std::unique_ptr<TMainForm> Form;
};

} // namespace

TEST_F(MainFormTest, CreatedFormAndConfigurationMode) {
    Create({"/c"});
    EXPECT_EQ(Form->size(), QSize(400, 460));
    EXPECT_EQ(Form->windowTitle(), QString("Lumadeck Options"));
    EXPECT_TRUE(Form->Options->isVisibleTo(Form.get()));
    EXPECT_EQ(Form->SlideShow(), nullptr);
    Form->show();
    EXPECT_EQ(Form->windowTitle(), QString("Lumadeck 2.1 Optionen"));
    EXPECT_TRUE(Form->Options->FolderPanel->isVisibleTo(Form.get()));
    // FormClose takes the action by reference; caHide coming back shows that closing in this mode
    // leaves the caller's choice alone.
    TCloseAction action = caHide;
    Form->FormClose(Form.get(), action); // nothing to release
    EXPECT_EQ(action, caHide);
    EXPECT_EQ(Form->SlideShow(), nullptr);
}

// The empty log shows that building the form does not itself call ChangePassword.
TEST_F(MainFormTest, PasswordModeLeavesTheFormAsCreated) {
    Create({"/a"});
    EXPECT_FALSE(Form->Options->isVisibleTo(Form.get()));
    EXPECT_EQ(Form->size(), QSize(400, 460));
    EXPECT_EQ(Form->SlideShow(), nullptr);
    EXPECT_TRUE(System->Log.empty());
}

TEST_F(MainFormTest, FullScreenRunsTheSlideshowWithTheStoredSettings) {
    RegWriteBool(SettingsKey, "UseFrame", false);
    RegWriteInteger(SettingsKey, "Seconds", 5000); // brought into the spin box's range
    // With both mode switches off the show is expected to fall back to "album". The Rows of 0 is
    // raised to 1 in the same way, and the 5000 seconds come down to 300.
    RegWriteBool(SettingsKey, "Stack", false);
    RegWriteBool(SettingsKey, "Album", false);
    RegWriteInteger(SettingsKey, "Rows", 0);
    // Set before Create, because the form notes the start position while it is built. The check
    // below reads QCursor::pos() back instead of expecting 40, 30, so it also holds where the
    // platform ignores the move.
    QCursor::setPos(40, 30);
    Create({"/s"});
    ASSERT_NE(Form->SlideShow(), nullptr);
    EXPECT_TRUE(Form->FilterInstalled());
    EXPECT_EQ(Form->SaverInput().FStartPos, (TPoint{QCursor::pos().x(), QCursor::pos().y()}));
    const TSlideShow& show = *Form->SlideShow();
    EXPECT_EQ(show.FrameWidth, 0);
    EXPECT_EQ(show.Seconds, 300);
    EXPECT_EQ(show.Mode, "album");
    EXPECT_EQ(show.Rows, 1);
    EXPECT_EQ(show.Folder, Empty.string() + "/");
    ASSERT_NE(Form->View(), nullptr);
    EXPECT_EQ(Form->View()->geometry(), Form->rect());
    EXPECT_EQ(show.Width(), Form->width());
    EXPECT_EQ(System->Log, (std::vector<std::string>{"grab", "cursor off"}));
}

// The configuration test gets the same caption with a panel present; here Options is null, so the
// caption must not depend on the panel.
TEST_F(MainFormTest, FullScreenBuildsNoOptionsPanelYetCarriesTheDialogsTitle) {
    Create({"/s"});
    EXPECT_EQ(Form->Options, nullptr);
    Form->show();
    EXPECT_EQ(Form->windowTitle(), QString("Lumadeck 2.1 Optionen"));
}

TEST_F(MainFormTest, InputFilterClosesBeyondFivePixelsOnKeysButNotAltOrF10) {
    Create({"/s"});
    Form->show();
    // A top-level widget has a native window only once it is created, hence the show() before
    // this.
    QWindow* window = Form->windowHandle();
    ASSERT_NE(window, nullptr);
    const QPointF start(Form->SaverInput().FStartPos.X, Form->SaverInput().FStartPos.Y);
    auto move = [&](QPointF delta) {
        // Local, scene and global position are the same point, so the distance does not depend on
        // which one the filter reads.
        QMouseEvent e(QEvent::MouseMove, start + delta, start + delta, start + delta, Qt::NoButton,
                      Qt::NoButton, Qt::NoModifier);
        Send(window, e);
    };
    // Asks for the window on each call because the form is replaced before the last key. The
    // window variable used by move belongs to the first form.
    auto key = [&](int k, Qt::KeyboardModifiers m) {
        QKeyEvent e(QEvent::KeyPress, k, m);
        Send(Form->windowHandle(), e);
    };
    // Distance is taken from the start, not from the event before: going from (5, -5) to (-5, 5)
    // is a jump of 10 on each axis, yet both points are within 5 of the start and the show goes
    // on.
    move({0, 0});
    move({5, -5});
    move({-5, 5});
    QMouseEvent click(QEvent::MouseButtonPress, start, start, start, Qt::LeftButton, Qt::LeftButton,
                      Qt::NoModifier);
    Send(window, click);
    key(Qt::Key_X, Qt::AltModifier);
    key(Qt::Key_Alt, Qt::NoModifier);
    key(Qt::Key_F10, Qt::NoModifier);
    key(Qt::Key_F10, Qt::ShiftModifier);
    EXPECT_NE(Form->SlideShow(), nullptr) << "the saver ended too early";
    move({0, 6});
    EXPECT_EQ(Form->SlideShow(), nullptr);

    // A second close finds nothing to release; a key ends a fresh run as well.
    move({20, 20});
    Form.reset();
    Create({"/s"});
    Form->show();
    key(Qt::Key_A, Qt::NoModifier);
    EXPECT_EQ(Form->SlideShow(), nullptr);
}

TEST_F(MainFormTest, WithoutAKnownPointerTheFirstPointerEventIsTheStart) {
    // As on Wayland, where the pointer's place is known only once it is over a saver window:
    // the first event (an enter or a move) is the start, the same rule holds from there, and a
    // pointer entering a saver window away from the start has moved too.
    Create({"/s"});
    // Cleared before the form is shown, so that the first event to reach the filter sets the
    // start.
    Form->SaverInput().FStartPosKnown = false;
    Form->show();
    QWindow* window = Form->windowHandle();
    ASSERT_NE(window, nullptr);
    const QPointF start(300, 200);
    auto event = [&](QEvent::Type type, QPointF delta) {
        QPointF p = start + delta;
        if (type == QEvent::Enter) {
            QEnterEvent e(p, p, p);
            Send(window, e);
        } else {
            QMouseEvent e(type, p, p, p, Qt::NoButton, Qt::NoButton, Qt::NoModifier);
            Send(window, e);
        }
    };
    event(QEvent::Enter, {0, 0});
    EXPECT_TRUE(Form->SaverInput().FStartPosKnown);
    event(QEvent::MouseMove, {5, -5});
    // This is 295, 205 against a start of 300, 200, still 5 on each axis. The next enter, at 306,
    // 200, is 6 away and ends the show.
    event(QEvent::Enter, {-5, 5});
    EXPECT_NE(Form->SlideShow(), nullptr) << "the saver ended within 5 pixels";
    event(QEvent::Enter, {6, 0});
    EXPECT_EQ(Form->SlideShow(), nullptr);

    Form.reset();
    Create({"/s"});
    Form->SaverInput().FStartPosKnown = false;
    Form->show();
    // The event lambda holds window by reference, so this assignment sends its later events to the
    // second form.
    window = Form->windowHandle();
    ASSERT_NE(window, nullptr);
    event(QEvent::MouseMove, {100, 100}); // far from anything before: the start, not a move
    EXPECT_NE(Form->SlideShow(), nullptr);
    // The start is now 400, 300 and this is 400, 306: six pixels on one axis are enough.
    event(QEvent::MouseMove, {100, 106});
    EXPECT_EQ(Form->SlideShow(), nullptr);
}

// Counterpart of the keys that keep the saver running: Alt+X does, but not once Ctrl is held too,
// and F10 does alone or with Shift, but not with Ctrl. Each case needs a fresh form, since the key
// ends the show.
TEST_F(MainFormTest, InputFilterEndsOnAltGrAndCtrlAltKeys) {
    const struct {
        int key;
        Qt::KeyboardModifiers held;
        const char* what;
    } cases[] = {
        {Qt::Key_AltGr, Qt::NoModifier, "AltGr"},
        {Qt::Key_Q, Qt::GroupSwitchModifier, "AltGr+Q"},
        {Qt::Key_X, Qt::AltModifier | Qt::ControlModifier, "Ctrl+Alt+X"},
        {Qt::Key_Control, Qt::AltModifier, "Ctrl while Alt is held"},
        {Qt::Key_F10, Qt::ControlModifier, "Ctrl+F10"},
    };
    for (const auto& c : cases) {
        Form.reset();
        Create({"/s"});
        Form->show();
        QKeyEvent e(QEvent::KeyPress, c.key, c.held);
        Send(Form->windowHandle(), e);
        EXPECT_EQ(Form->SlideShow(), nullptr) << c.what << " kept the saver running";
    }
}

// Calls the filter method directly with the application object as receiver. Activation must leave
// the show running, and handled stays false so that the deactivation still reaches others.
TEST_F(MainFormTest, LosingTheActivationToAnotherProgramCloses) {
    Create({"/s"});
    bool handled = false;
    QEvent activate(QEvent::ApplicationActivate);
    Form->DeactivateScrnSaver(qApp, &activate, handled);
    EXPECT_NE(Form->SlideShow(), nullptr);
    QEvent deactivate(QEvent::ApplicationDeactivate);
    Form->DeactivateScrnSaver(qApp, &deactivate, handled);
    EXPECT_FALSE(handled);
    EXPECT_EQ(Form->SlideShow(), nullptr);
}

TEST_F(MainFormTest, PreviewStartsOnFirstShowWithoutFilter) {
    Create({"/p", "99"});
    EXPECT_EQ(Form->SlideShow(), nullptr);
    Form->show();
    ASSERT_NE(Form->SlideShow(), nullptr);
    EXPECT_FALSE(Form->FilterInstalled());
    EXPECT_EQ(System->Log, std::vector<std::string>{"embed"});
    // The slideshow has the width set by the embedding, so it must be built after EmbedForm has
    // resized the form.
    EXPECT_EQ(Form->SlideShow()->Width(), 152);
    // The dialog's show handler ran first: its caption is on the form.
    EXPECT_EQ(Form->windowTitle(), QString("Lumadeck 2.1 Optionen"));
}

TEST(QtUiBridge, MessageBoxFromAWorkerShowsOnTheUiThreadAndShutdownClosesIt) {
    QtUiBridge bridge;
    std::atomic<int> result{-1};
    std::atomic<bool> done{false};
    // The worker stays inside ShowMessageBox until the box is closed. It writes to locals of this
    // test by reference, so it must be joined before they go.
    std::thread worker([&] {
        result = bridge.ShowMessageBox("Es konnten keine Bilder gefunden werden.", "Fehler",
                                       TMsgIcon::Error);
        done = true;
    });
    // The box runs its own loop on this thread; look at it from there and end the program.
    QString text, title;
    QMessageBox::Icon icon = QMessageBox::NoIcon;
    QTimer probe;
    // Runs on the thread that shows the box, so text, title and icon need no lock. Shutdown closes
    // the box, which lets the worker's call return 1; a box asked for after Shutdown gets 0 at
    // once.
    QObject::connect(&probe, &QTimer::timeout, [&] {
        if (QMessageBox* box = bridge.ShowingBox()) {
            text = box->text();
            title = box->windowTitle();
            icon = box->icon();
            bridge.Shutdown();
        }
    });
    probe.start(10);
    QTimer finished;
    QObject::connect(&finished, &QTimer::timeout, [&] {
        if (done) QCoreApplication::exit(0);
    });
    finished.start(10);
    QTimer::singleShot(10000, [] { QCoreApplication::exit(1); });
    // The application's loop (the forms closed above have ended earlier loops).
    QCoreApplication::exec();
    worker.join();
    EXPECT_EQ(text, QString("Es konnten keine Bilder gefunden werden."));
    EXPECT_EQ(title, QString("Fehler"));
    EXPECT_EQ(icon, QMessageBox::Critical);
    EXPECT_EQ(result, 1);
    EXPECT_FALSE(bridge.ShowMessageBox("x", "y", TMsgIcon::Error));
}

TEST(DefaultErrorDisplay, TitleIconAndFullStop) {
    EXPECT_EQ(ErrorBoxText("Konnte Daten für 'Folder' nicht setzen"),
              "Konnte Daten für 'Folder' nicht setzen.");
    EXPECT_EQ(ErrorBoxText("Schon mit Punkt."), "Schon mit Punkt.");
    // Static, so that the runner can fill them without capturing anything.
    static QString title, text;
    static QMessageBox::Icon icon;
    // Takes the place of running the box, so the test does not wait for a click.
    SetExceptionBoxRunner([](QMessageBox& box) {
        title = box.windowTitle();
        text = box.text();
        icon = box.icon();
        return 0;
    });
    ShowException(Error("Etwas ging schief"));
    SetExceptionBoxRunner(nullptr);
    EXPECT_EQ(title, QString("Lumadeck"));
    EXPECT_EQ(text, QString("Etwas ging schief."));
    EXPECT_EQ(icon, QMessageBox::Critical);
}
