#include "saverhost/ScreenSaver.h"

#include <QGuiApplication>
#include <QScreen>
#include <QWidget>
#include <QWindow>
#include <gtest/gtest.h>

using namespace lumadeck;

namespace {

constexpr TWindowId DisplayWindow = 77;

// Records what the host asks of the desktop.
class FakeSystem final : public SaverSystem {
public:
    std::vector<std::string> Log;
    TWindowId Display = DisplayWindow; // the window titled "Display Properties"
    bool EmbedResult = true;

    TWindowId FindWindow(const std::string& title) override {
        Log.push_back("find " + title);
        return title == DisplayPropertiesTitle ? Display : 0;
    }
    void EnableWindow(TWindowId w, bool enable) override {
        Log.push_back("enable " + std::to_string(w) + (enable ? " on" : " off"));
    }
    void SetForegroundWindow(TWindowId w) override {
        Log.push_back("foreground " + std::to_string(w));
    }
    void SetScreenSaverRunning(QWidget* form, bool running) override {
        Log.push_back(std::string("running ") + (running ? "on" : "off") + (form ? " form" : ""));
    }
    void ShowCursor(bool show) override { Log.push_back(show ? "cursor on" : "cursor off"); }
    bool EmbedForm(QWidget* form, TWindowId parent) override {
        Log.push_back("embed " + std::to_string(parent) + (form->isEnabled() ? "" : " disabled"));
        return EmbedResult;
    }
    void ShowInformation(QWidget* form, const std::string& text) override {
        Log.push_back("info " + text + " at " + std::to_string(form->x()));
    }
    void Terminate() override { Log.push_back("terminate"); }

    int Count(const std::string& entry) const {
        return static_cast<int>(std::count(Log.begin(), Log.end(), entry));
    }
};

// A form as the program's: a configuration panel with inner panels, and one more panel.
struct TestForm {
    std::unique_ptr<QWidget> Form = std::make_unique<QWidget>();
    QWidget* Options;
    QWidget* Inner;
    QWidget* Other;
    QWidget* Control; // a plain control, not a panel

    TestForm() {
        Form->resize(400, 460);
        Options = new QWidget(Form.get());
        Options->setObjectName("Options");
        Options->setGeometry(10, 20, 300, 200);
        Inner = new QWidget(Options);
        Inner->setObjectName("FolderPanel");
        Other = new QWidget(Form.get());
        Other->setObjectName("ExtraPanel");
        Control = new QWidget(Inner); // no name: not a panel of the design
    }
};

struct Events {
    std::vector<std::string> Fired;
    void Wire(TScreenSaver& s) {
        s.OnPreviewActive = [this, &s](TScreenSaver* sender) {
            Fired.push_back(sender == &s ? "preview" : "preview?");
        };
        s.OnMainSaverActive = [this, &s](TScreenSaver* sender) {
            Fired.push_back(sender == &s ? "main" : "main?");
        };
        s.OnConfigBoxActive = [this](TScreenSaver*) { Fired.push_back("config"); };
        s.OnPasswordSet = [this](TScreenSaver*) { Fired.push_back("password"); };
    }
};

} // namespace

TEST(ScreenSaver, DefaultsOfThePublishedProperties) {
    QWidget form;
    TScreenSaver s(&form, {}, std::make_shared<FakeSystem>());
    EXPECT_TRUE(s.AutoEnable && s.AutoMaximize && s.AutoBorderLess && s.AutoOnTop &&
                s.AutoMouseHide && s.AutoPanelHide && s.PreviewWindow && s.MainScreenSaver &&
                s.ConfigurationBox && s.SystemKeysDisabled && s.PasswordSetting);
    EXPECT_EQ(s.ConfigurationBoxStyle, cbsMessageDlg);
    EXPECT_EQ(s.ConfigurationBoxPanel, nullptr);
    EXPECT_FALSE(s.ConfigurationBoxMessage.empty());
    EXPECT_EQ(TScreenSaver::HostForm(), &form);
}

TEST(ScreenSaver, FullScreenPreparesFormAndDesktopAndDestructionRestores) {
    for (const char* arg : {"/s", "-S", "xs"}) {
        auto sys = std::make_shared<FakeSystem>();
        TestForm f;
        Events ev;
        {
            TScreenSaver s(f.Form.get(), {arg}, sys);
            ev.Wire(s);
            s.Loaded();
            EXPECT_EQ(ev.Fired, std::vector<std::string>{"main"}) << arg;
            Qt::WindowFlags flags = f.Form->windowFlags();
            EXPECT_TRUE(flags & Qt::FramelessWindowHint);
            EXPECT_TRUE(flags & Qt::WindowStaysOnTopHint);
            EXPECT_EQ(f.Form->geometry(), QGuiApplication::primaryScreen()->geometry());
            EXPECT_EQ(sys->Count("running on form"), 1);
            EXPECT_EQ(sys->Count("cursor off"), 1);
            EXPECT_EQ(sys->Count("cursor on"), 0);
        }
        EXPECT_EQ(sys->Count("cursor on"), 1);
        EXPECT_EQ(sys->Count("running off"), 1);
        EXPECT_EQ(sys->Count("enable 77 on"), 0); // only the letter C touches that window
    }
}

TEST(ScreenSaver, SwitchedOffFullScreenStillFiresItsEvent) {
    auto sys = std::make_shared<FakeSystem>();
    TestForm f;
    Events ev;
    const QRect before = f.Form->geometry();
    TScreenSaver s(f.Form.get(), {"/s"}, sys);
    ev.Wire(s);
    s.MainScreenSaver = false;
    s.Loaded();
    EXPECT_EQ(ev.Fired, std::vector<std::string>{"main"});
    EXPECT_EQ(f.Form->geometry(), before);
    EXPECT_EQ(sys->Count("cursor off"), 0);
    EXPECT_EQ(sys->Count("running on form"), 0);
}

TEST(ScreenSaver, ConfigurationPanelHidesEveryOtherPanelAndDisablesDisplayWindowForC) {
    auto sys = std::make_shared<FakeSystem>();
    TestForm f;
    Events ev;
    {
        TScreenSaver s(f.Form.get(), {"/c:1234"}, sys);
        ev.Wire(s);
        s.ConfigurationBoxStyle = cbsPanel;
        s.ConfigurationBoxPanel = f.Options;
        s.Loaded();
        EXPECT_EQ(ev.Fired, std::vector<std::string>{"config"});
        EXPECT_TRUE(f.Options->isVisibleTo(f.Form.get()));
        EXPECT_EQ(f.Options->pos(), QPoint(0, 0));
        EXPECT_FALSE(f.Inner->isVisibleTo(f.Form.get())); // nested panels hidden too
        EXPECT_FALSE(f.Other->isVisibleTo(f.Form.get()));
        EXPECT_FALSE(f.Control->isHidden()); // not a panel: left alone
        EXPECT_EQ(f.Form->size(), QSize(300, 200));
        EXPECT_EQ(sys->Count("enable 77 off"), 1);
        EXPECT_EQ(sys->Count("foreground 77"), 1);
        EXPECT_EQ(sys->Count("terminate"), 0);
    }
    EXPECT_EQ(sys->Count("enable 77 on"), 1);
}

TEST(ScreenSaver, NoArgumentIsConfigurationWithoutTouchingTheDisplayWindow) {
    auto sys = std::make_shared<FakeSystem>();
    TestForm f;
    Events ev;
    {
        TScreenSaver s(f.Form.get(), {}, sys);
        ev.Wire(s);
        s.ConfigurationBoxStyle = cbsPanel;
        s.ConfigurationBoxPanel = f.Options;
        s.Loaded();
        EXPECT_EQ(ev.Fired, std::vector<std::string>{"config"});
        EXPECT_TRUE(f.Options->isVisibleTo(f.Form.get()));
    }
    for (const auto& entry : sys->Log)
        EXPECT_EQ(entry.rfind("enable", 0), std::string::npos);
    // A configuration run still shows the cursor and clears the running flag at the end.
    EXPECT_EQ(sys->Count("cursor on"), 1);
    EXPECT_EQ(sys->Count("running off"), 1);
}

TEST(ScreenSaver, PanelThatIsNotOnTheFormFallsBackToTheMessageBox) {
    auto sys = std::make_shared<FakeSystem>();
    TestForm f;
    QWidget elsewhere;
    elsewhere.setObjectName("Options");
    Events ev;
    TScreenSaver s(f.Form.get(), {"/c"}, sys);
    ev.Wire(s);
    s.ConfigurationBoxStyle = cbsPanel;
    s.ConfigurationBoxPanel = &elsewhere;
    s.ConfigurationBoxMessage = "Lumadeck";
    s.Loaded();
    EXPECT_EQ(s.ConfigurationBoxStyle, cbsMessageDlg);
    EXPECT_EQ(s.ConfigurationBoxPanel, nullptr);
    // Out of sight while the box shows: right edge 100 pixels left of the screen.
    const std::string expected = "info Lumadeck at " + std::to_string(-f.Form->width() - 100);
    EXPECT_EQ(sys->Count(expected), 1);
    ASSERT_FALSE(sys->Log.empty());
    EXPECT_EQ(sys->Log.back(), "terminate");
    EXPECT_EQ(sys->Count("enable 77 off"), 1);
    EXPECT_EQ(ev.Fired, std::vector<std::string>{"config"});
}

TEST(ScreenSaver, AutoPanelHideHidesTheConfigurationPanelOnLoad) {
    auto sys = std::make_shared<FakeSystem>();
    TestForm f;
    TScreenSaver s(f.Form.get(), {"/s"}, sys);
    s.ConfigurationBoxStyle = cbsPanel;
    s.ConfigurationBoxPanel = f.Options;
    s.MainScreenSaver = false;
    s.Loaded();
    EXPECT_TRUE(f.Options->isHidden());
    EXPECT_EQ(s.ConfigurationBoxStyle, cbsPanel);
}

TEST(ScreenSaver, PreviewSetsUpWhenTheFormIsFirstShown) {
    auto sys = std::make_shared<FakeSystem>();
    TestForm f;
    Events ev;
    TScreenSaver s(f.Form.get(), {"/p", "1234"}, sys);
    ev.Wire(s);
    s.Loaded();
    EXPECT_TRUE(s.Hooked());
    EXPECT_TRUE(ev.Fired.empty());
    EXPECT_EQ(sys->Count("embed 1234 disabled"), 0);
    f.Form->show();
    EXPECT_EQ(ev.Fired, std::vector<std::string>{"preview"});
    EXPECT_EQ(sys->Count("embed 1234 disabled"), 1);
    EXPECT_EQ(sys->Count("foreground 77"), 1);
    EXPECT_FALSE(f.Form->isEnabled());
}

TEST(ScreenSaver, PreviewWithoutUsableHandleStaysTopLevelButFires) {
    for (std::vector<std::string> args :
         {std::vector<std::string>{"/p:1234"}, std::vector<std::string>{"/p", "-1"}}) {
        auto sys = std::make_shared<FakeSystem>();
        TestForm f;
        Events ev;
        TScreenSaver s(f.Form.get(), args, sys);
        ev.Wire(s);
        s.Loaded();
        f.Form->show();
        EXPECT_EQ(ev.Fired, std::vector<std::string>{"preview"}) << args[0];
        for (const auto& entry : sys->Log)
            EXPECT_EQ(entry.rfind("embed", 0), std::string::npos);
        EXPECT_TRUE(f.Form->isEnabled());
    }
}

TEST(ScreenSaver, HookRunsSetUpOnlyForShowingAndDropsTheScreenSaveCommand) {
    auto sys = std::make_shared<FakeSystem>();
    TestForm f;
    Events ev;
    TScreenSaver s(f.Form.get(), {"/p", "5"}, sys);
    ev.Wire(s);
    s.Loaded();
    TMessage hide{WM_SHOWWINDOW, 0, 0, 0};
    EXPECT_TRUE(s.FormWindowProcHook(hide));
    EXPECT_TRUE(ev.Fired.empty());
    TMessage other{0x0112, SC_SCREENSAVE, 0, 42};
    EXPECT_FALSE(s.FormWindowProcHook(other));
    EXPECT_EQ(other.Result, 42);
    TMessage any{0x1234, SC_SCREENSAVE, 0, 0};
    EXPECT_FALSE(s.FormWindowProcHook(any));
    TMessage show{WM_SHOWWINDOW, 1, 0, 0};
    EXPECT_TRUE(s.FormWindowProcHook(show));
    EXPECT_EQ(ev.Fired, std::vector<std::string>{"preview"});
}

TEST(ScreenSaver, PasswordModeOnTheProgramsFormChangesNothing) {
    auto sys = std::make_shared<FakeSystem>();
    TestForm f;
    Events ev;
    TScreenSaver s(f.Form.get(), {"/a", "1234"}, sys);
    ev.Wire(s);
    s.PasswordSetting = false;
    s.Loaded();
    EXPECT_EQ(ev.Fired, std::vector<std::string>{"password"});
    EXPECT_EQ(sys->Count("terminate"), 0);
    EXPECT_EQ(f.Form->windowState(), Qt::WindowNoState);
}

TEST(ScreenSaver, PasswordModeWithoutProviderFiresAndEnds) {
    auto sys = std::make_shared<FakeSystem>();
    TestForm f;
    Events ev;
    TScreenSaver s(f.Form.get(), {"/a", "junk"}, sys);
    ev.Wire(s);
    s.OnPasswordSet = [&](TScreenSaver*) {
        ev.Fired.push_back("password");
        EXPECT_EQ(sys->Count("terminate"), 0); // the event comes before the end
    };
    s.Loaded();
    EXPECT_EQ(ev.Fired, std::vector<std::string>{"password"});
    EXPECT_EQ(sys->Count("terminate"), 1);
    EXPECT_TRUE(f.Form->windowState() & Qt::WindowMinimized);
}

TEST(ScreenSaver, AutoEnableOffLeavesTheRunModeAlone) {
    auto sys = std::make_shared<FakeSystem>();
    TestForm f;
    Events ev;
    TScreenSaver s(f.Form.get(), {"/s"}, sys);
    ev.Wire(s);
    s.AutoEnable = false;
    s.Loaded();
    EXPECT_TRUE(ev.Fired.empty());
    EXPECT_TRUE(sys->Log.empty());
}

TEST(ScreenSaver, DesignTimeChecksOwnerAndDuplicates) {
    QObject notAForm;
    try {
        TScreenSaver s(&notAForm, {}, std::make_shared<FakeSystem>(), true);
        FAIL() << "no TFormNotOwner";
    } catch (const TFormNotOwner& e) {
        EXPECT_STREQ(e.what(), "The TScreenSaver Component does not appear to be on a TForm. "
                               "What are you trying to do?");
    }
    QWidget form;
    auto sys = std::make_shared<FakeSystem>();
    TScreenSaver first(&form, {"/s"}, sys, true);
    try {
        TScreenSaver second(&form, {}, sys, true);
        FAIL() << "no TDuplicateComponent";
    } catch (const TDuplicateComponent& e) {
        EXPECT_STREQ(e.what(), "Why would you want more than 1 TScreenSaver component on a Form?");
    }
    // While designing, nothing of the run mode happens.
    first.Loaded();
    EXPECT_TRUE(sys->Log.empty());
}
