// The host's rules on a real Qt form: panels, the shapes of the run modes and the show hook.
#include "saverhost/qt/QtHostForm.h"

#include "saverhost/ScreenSaver.h"

#include <QFrame>
#include <QGuiApplication>
#include <QLabel>
#include <QScreen>
#include <QWidget>
#include <QWindow>
#include <gtest/gtest.h>

using namespace lumadeck;

namespace {

// A desktop that has nothing: no display settings window, embedding works, the end is noted.
class QuietSystem final : public SaverSystem {
public:
    std::vector<std::string> Log;
    TWindowHandle FindWindow(const std::string&) override { return 0; }
    void EnableWindow(TWindowHandle, bool) override {}
    void SetForegroundWindow(TWindowHandle) override {}
    void SetScreenSaverRunning(bool) override {}
    void ShowCursor(bool) override {}
    bool EmbedForm(TWindowHandle parent) override {
        Log.push_back("embed " + std::to_string(parent));
        return true;
    }
    void ChangePassword(TWindowHandle) override {}
    void ShowInformation(const std::string& text) override {
        Log.push_back("info " + text + " at " + std::to_string(FormLeft ? FormLeft() : 0));
    }
    void Terminate() override { Log.push_back("terminate"); }
    std::function<int()> FormLeft;
};

// A form as the program's: a configuration panel with inner panels, and one more panel.
struct TestForm {
    std::unique_ptr<QWidget> Form = std::make_unique<QWidget>();
    QWidget* Options;
    QFrame* Inner;
    QWidget* Other;
    QWidget* Control; // a plain control, not a panel
    QLabel* Label;    // named, but a control built on a frame: not a panel
    QWidget* Marked;  // any widget marked as a panel
    QtHostForm Host{Form.get()};

    TestForm() {
        Form->resize(400, 460);
        Options = new QWidget(Form.get());
        Options->setObjectName("Options");
        Options->setGeometry(10, 20, 300, 200);
        Inner = new QFrame(Options);
        Inner->setObjectName("FolderPanel");
        Other = new QWidget(Form.get());
        Other->setObjectName("ExtraPanel");
        Control = new QWidget(Inner); // no name: not a panel of the design
        Label = new QLabel(Form.get());
        Label->setObjectName("Caption");
        Marked = new QLabel(Form.get());
        Marked->setProperty("panel", true);
        Marked->setObjectName("MarkedPanel");
    }
};

} // namespace

TEST(QtHostForm, PanelsArePlainNamedContainersOrMarkedWidgets) {
    TestForm f;
    std::vector<TPanelHandle> panels = f.Host.Panels();
    std::sort(panels.begin(), panels.end());
    std::vector<TPanelHandle> want{QtHostForm::HandleOf(f.Options), QtHostForm::HandleOf(f.Inner),
                                   QtHostForm::HandleOf(f.Other), QtHostForm::HandleOf(f.Marked)};
    std::sort(want.begin(), want.end());
    EXPECT_EQ(panels, want);
    EXPECT_EQ(f.Host.PanelName(QtHostForm::HandleOf(f.Inner)), "FolderPanel");
    EXPECT_EQ(f.Host.PanelSize(QtHostForm::HandleOf(f.Options)), (TSize{300, 200}));
    // A handle that names no panel of the form reaches nothing.
    QWidget otherForm;
    auto* elsewhere = new QWidget(&otherForm);
    elsewhere->setObjectName("Options");
    const TPanelHandle stranger = QtHostForm::HandleOf(elsewhere);
    EXPECT_EQ(f.Host.PanelName(stranger), "");
    f.Host.SetPanelVisible(stranger, false);
    EXPECT_FALSE(elsewhere->isHidden());
    f.Host.SetPanelVisible(QtHostForm::HandleOf(f.Label), false);
    EXPECT_FALSE(f.Label->isHidden());
}

TEST(QtHostForm, ConfigurationPanelBecomesTheDialog) {
    auto sys = std::make_shared<QuietSystem>();
    TestForm f;
    TScreenSaver s(&f.Host, {"/c"}, sys);
    s.ConfigurationBoxStyle = cbsPanel;
    s.ConfigurationBoxPanel = QtHostForm::HandleOf(f.Options);
    s.Loaded();
    EXPECT_TRUE(f.Options->isVisibleTo(f.Form.get()));
    EXPECT_EQ(f.Options->pos(), QPoint(0, 0));
    EXPECT_FALSE(f.Inner->isVisibleTo(f.Form.get())); // nested panels hidden too
    EXPECT_FALSE(f.Other->isVisibleTo(f.Form.get()));
    EXPECT_FALSE(f.Control->isHidden()); // not a panel: left alone
    EXPECT_FALSE(f.Label->isHidden());
    EXPECT_EQ(f.Form->size(), QSize(300, 200));
    EXPECT_TRUE(f.Form->windowFlags() & Qt::Dialog);
    EXPECT_TRUE(sys->Log.empty());
}

TEST(QtHostForm, MessageBoxShowsWithTheFormOutOfSight) {
    auto sys = std::make_shared<QuietSystem>();
    TestForm f;
    sys->FormLeft = [&] { return f.Form->x(); };
    TScreenSaver s(&f.Host, {"/c"}, sys);
    s.ConfigurationBoxMessage = "Lumadeck";
    s.Loaded();
    EXPECT_EQ(sys->Log, (std::vector<std::string>{"info Lumadeck at -500", "terminate"}));
}

TEST(QtHostForm, FullScreenCoversThePrimaryScreenFramelessAndOnTop) {
    auto sys = std::make_shared<QuietSystem>();
    TestForm f;
    TScreenSaver s(&f.Host, {"/s"}, sys);
    s.Loaded();
    const Qt::WindowFlags flags = f.Form->windowFlags();
    EXPECT_TRUE(flags & Qt::FramelessWindowHint);
    EXPECT_TRUE(flags & Qt::WindowStaysOnTopHint);
    EXPECT_EQ(f.Form->geometry(), QGuiApplication::primaryScreen()->geometry());
    // One screen here: nothing else to cover.
    EXPECT_TRUE(f.Host.ScreenCovers().empty());
}

TEST(QtHostForm, PreviewStartsWhenTheFormsWindowIsShown) {
    auto sys = std::make_shared<QuietSystem>();
    TestForm f;
    std::vector<std::string> fired;
    TScreenSaver s(&f.Host, {"/p", "1234"}, sys);
    s.OnPreviewActive = [&](TScreenSaver*) { fired.push_back("preview"); };
    s.Loaded();
    EXPECT_TRUE(s.Hooked());
    EXPECT_TRUE(fired.empty());
    f.Form->show();
    EXPECT_EQ(fired, std::vector<std::string>{"preview"});
    EXPECT_EQ(sys->Log, std::vector<std::string>{"embed 1234"});
    EXPECT_FALSE(f.Form->isEnabled());
    f.Form->hide(); // a hide runs no set-up
    EXPECT_EQ(fired.size(), 1u);
}

TEST(QtHostForm, PasswordModeMinimisesTheForm) {
    auto sys = std::make_shared<QuietSystem>();
    TestForm f;
    TScreenSaver s(&f.Host, {"/a"}, sys);
    s.Loaded();
    EXPECT_TRUE(f.Form->windowState() & Qt::WindowMinimized);
    EXPECT_EQ(f.Host.WindowState(), wsMinimized);
    EXPECT_EQ(sys->Log, std::vector<std::string>{"terminate"});
}
