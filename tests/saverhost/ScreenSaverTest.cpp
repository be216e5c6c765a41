// The host's rules on a recording form and desktop: no toolkit, no window.
#include "saverhost/ScreenSaver.h"

#include <algorithm>
#include <gtest/gtest.h>
#include <map>

using namespace lumadeck;

namespace {

// Any nonzero value would do, since 0 means that no window was found. The expected log entries
// spell out 77, so they have to change along with it.
constexpr TWindowHandle DisplayWindow = 77;

// One log for the form and the desktop, so the order of their steps shows.
struct Log {
    std::vector<std::string> Entries;
    void Add(std::string entry) { Entries.push_back(std::move(entry)); }
    int Count(const std::string& entry) const {
        return static_cast<int>(std::count(Entries.begin(), Entries.end(), entry));
    }
    // The search is pinned to position 0, which makes it a starts-with test. Any("enable")
    // therefore matches "enable 77 off" and also the form's own "enabled", but not "disabled".
    bool Any(const std::string& prefix) const {
        return std::any_of(Entries.begin(), Entries.end(),
                           [&](const std::string& e) { return e.rfind(prefix, 0) == 0; });
    }
    // Position of the first entry, or -1.
    int IndexOf(const std::string& entry) const {
        auto it = std::find(Entries.begin(), Entries.end(), entry);
        return it == Entries.end() ? -1 : static_cast<int>(it - Entries.begin());
    }
};

// Records what the host asks of the desktop.
class FakeSystem final : public SaverSystem {
public:
    explicit FakeSystem(std::shared_ptr<Log> log) : L(std::move(log)) {}
    std::shared_ptr<Log> L;
    TWindowHandle Display = DisplayWindow; // the window titled "Display Properties"
    // Set to false to play a preview parent that no longer exists; the attempt is logged either
    // way.
    bool EmbedResult = true;
    // Runs inside ShowInformation, so a test can look at the form while the box would be on
    // screen.
    std::function<void()> DuringInformation;

    // The lookup is logged even when it finds nothing, so a test can prove that the display window
    // was never searched for.
    TWindowHandle FindWindow(const std::string& title) override {
        L->Add("find " + title);
        return title == DisplayPropertiesTitle ? Display : 0;
    }
    void EnableWindow(TWindowHandle w, bool enable) override {
        L->Add("enable " + std::to_string(w) + (enable ? " on" : " off"));
    }
    void SetForegroundWindow(TWindowHandle w) override {
        L->Add("foreground " + std::to_string(w));
    }
    void SetScreenSaverRunning(bool running) override {
        L->Add(std::string("running ") + (running ? "on" : "off"));
    }
    void ShowCursor(bool show) override { L->Add(show ? "cursor on" : "cursor off"); }
    bool EmbedForm(TWindowHandle parent) override {
        L->Add("embed " + std::to_string(parent));
        return EmbedResult;
    }
    void ChangePassword(TWindowHandle owner) override {
        L->Add("password dialog " + std::to_string(owner));
    }
    void ShowInformation(const std::string& text) override {
        L->Add("info " + text);
        if (DuringInformation) DuringInformation();
    }
    // Only logs, so control returns to the host and the test can inspect what happened before and
    // after the request to end.
    void Terminate() override { L->Add("terminate"); }
};

// A form as the program's: a configuration panel with an inner panel, and one more panel.
class FakeForm final : public THostForm {
public:
    explicit FakeForm(std::shared_ptr<Log> log) : L(std::move(log)) {}
    std::shared_ptr<Log> L;

    static constexpr TPanelHandle Options = 1, Inner = 2, Other = 3;
    // The names are data rather than constants so that a test can give two panels the same name.
    std::map<TPanelHandle, std::string> Names{
        {Options, "Options"}, {Inner, "FolderPanel"}, {Other, "ExtraPanel"}};
    std::map<TPanelHandle, bool> Visible{{Options, true}, {Inner, true}, {Other, true}};
    TWindowState State = wsNormal;
    int32_t FormLeft = 40, FormWidth = 400;
    bool Enabled = true;
    // False plays a form that has no window to hook yet.
    bool CanHook = true;
    std::function<void(bool)> ShowWindow; // the installed hook

    // The list is flat: the nested panel appears beside its parent, as the host has to hide it by
    // itself.
    std::vector<TPanelHandle> Panels() const override { return {Options, Inner, Other}; }
    // An unknown handle gives an empty name instead of adding an entry, which operator[] would do
    // and which a const method could not.
    std::string PanelName(TPanelHandle p) const override {
        auto it = Names.find(p);
        return it == Names.end() ? "" : it->second;
    }
    void SetPanelVisible(TPanelHandle p, bool visible) override {
        Visible[p] = visible;
        L->Add((visible ? "show panel " : "hide panel ") + PanelName(p));
    }
    // Fronting also makes the panel visible. The configuration run depends on this: the panel is
    // hidden on load and no "show panel" step follows.
    void BringPanelToFront(TPanelHandle p) override {
        Visible[p] = true;
        L->Add("front panel " + PanelName(p));
    }
    // The sizes differ so that "dialog 300x200" proves the dialog took its size from the
    // configuration panel.
    TSize PanelSize(TPanelHandle p) const override {
        return p == Options ? TSize{300, 200} : TSize{10, 10};
    }
    TWindowState WindowState() const override { return State; }
    // The state is logged as the number of the enum value, which is why the tests compare with
    // "state 0" and "state 1".
    void SetWindowState(TWindowState s) override {
        State = s;
        L->Add("state " + std::to_string(s));
    }
    void BecomeDialog(TSize client) override {
        L->Add("dialog " + std::to_string(client.Width) + "x" + std::to_string(client.Height));
    }
    int32_t Left() const override { return FormLeft; }
    int32_t Width() const override { return FormWidth; }
    void SetLeft(int32_t left) override {
        FormLeft = left;
        L->Add("left " + std::to_string(left));
    }
    void SetEnabled(bool enabled) override {
        Enabled = enabled;
        L->Add(enabled ? "enabled" : "disabled");
    }
    void MakeFullScreen(bool maximize, bool borderLess, bool onTop) override {
        L->Add(std::string("full screen") + (maximize ? " maximised" : "") +
               (borderLess ? " borderless" : "") + (onTop ? " on top" : ""));
    }
    // A refusal leaves ShowWindow empty and logs nothing. After success the test plays the window
    // system by calling ShowWindow with true or false.
    bool HookWindowProc(std::function<void(bool)> onShowWindow) override {
        if (!CanHook) return false;
        ShowWindow = std::move(onShowWindow);
        L->Add("hook");
        return true;
    }
    // Calling an empty std::function throws, so tests assert that ShowWindow is set before they
    // call it.
    void UnhookWindowProc() override {
        ShowWindow = nullptr;
        L->Add("unhook");
    }
};

struct Events {
    std::vector<std::string> Fired;
    // The handlers keep a reference to the saver and a pointer to this object, so neither may move
    // or go away while events can fire.
    void Wire(TScreenSaver& s) {
        s.OnPreviewActive = [this, &s](TScreenSaver* sender) {
            // The question mark makes a wrong sender visible in the failure message instead of
            // hiding it behind the right event name.
            Fired.push_back(sender == &s ? "preview" : "preview?");
        };
        s.OnMainSaverActive = [this, &s](TScreenSaver* sender) {
            Fired.push_back(sender == &s ? "main" : "main?");
        };
        s.OnConfigBoxActive = [this](TScreenSaver*) { Fired.push_back("config"); };
        s.OnPasswordSet = [this](TScreenSaver*) { Fired.push_back("password"); };
    }
};

// A form, its desktop and their common log.
struct Rig {
    // Has to be declared first: members are initialised in this order, and the system and the form
    // both copy this pointer.
    std::shared_ptr<Log> L = std::make_shared<Log>();
    std::shared_ptr<FakeSystem> System = std::make_shared<FakeSystem>(L);
    FakeForm Form{L};
    Events Ev;

    // Loaded is left to the caller, so that a test can change properties between construction and
    // the start of the run mode. The saver keeps using the form and logs during its destruction,
    // so a Rig has to outlive what it makes.
    std::unique_ptr<TScreenSaver> Make(std::vector<std::string> args) {
        auto s = std::make_unique<TScreenSaver>(&Form, std::move(args), System);
        Ev.Wire(*s);
        return s;
    }
};

} // namespace

TEST(ScreenSaver, DefaultsOfThePublishedProperties) {
    Rig r;
    auto s = r.Make({});
    EXPECT_TRUE(s->AutoEnable && s->AutoMaximize && s->AutoBorderLess && s->AutoOnTop &&
                s->AutoMouseHide && s->AutoPanelHide && s->PreviewWindow && s->MainScreenSaver &&
                s->ConfigurationBox && s->SystemKeysDisabled && s->PasswordSetting);
    EXPECT_EQ(s->ConfigurationBoxStyle, cbsMessageDlg);
    EXPECT_EQ(s->ConfigurationBoxPanel, 0u);
    EXPECT_FALSE(s->ConfigurationBoxMessage.empty());
    EXPECT_EQ(TScreenSaver::HostForm(), &r.Form);
    // HostForm is static, so it must be cleared with the component or it would point at a form
    // that may be gone.
    s.reset();
    EXPECT_EQ(TScreenSaver::HostForm(), nullptr);
}

// Loaded is not called here: both values can be read as soon as the component is constructed.
TEST(ScreenSaver, RunModeLetterAndWindowHandleOfTheCommandLine) {
    const struct {
        std::vector<std::string> args;
        std::string letter;
        std::optional<TWindowHandle> handle;
    } cases[] = {
        {{"/s"}, "S", std::nullopt},
        {{"-S"}, "S", std::nullopt},
        {{"xs"}, "S", std::nullopt},
        {{"s"}, "", std::nullopt},
        {{}, "", std::nullopt},
        {{"/c:1234"}, "C", std::nullopt},
        {{"/p", "1234"}, "P", 1234},
        {{"/p:1234"}, "P", std::nullopt},
        {{"/p", "-1"}, "P", std::nullopt},
        {{"/a", "junk"}, "A", std::nullopt},
    };
    for (const auto& c : cases) {
        Rig r;
        auto s = r.Make(c.args);
        EXPECT_EQ(s->RunModeLetter(), c.letter) << (c.args.empty() ? "" : c.args[0]);
        EXPECT_EQ(s->WindowHandle(), c.handle) << (c.args.empty() ? "" : c.args[0]);
    }
}

TEST(ScreenSaver, FullScreenPreparesFormAndDesktopAndDestructionRestores) {
    for (const char* arg : {"/s", "-S", "xs"}) {
        Rig r;
        auto s = r.Make({arg});
        s->Loaded();
        EXPECT_EQ(r.Ev.Fired, std::vector<std::string>{"main"}) << arg;
        // The system keys first, then the form, then the pointer.
        EXPECT_EQ(r.L->Entries,
                  (std::vector<std::string>{"running on", "full screen maximised borderless on top",
                                            "cursor off"}))
            << arg;
        // Cleared so that the next comparison sees only what destruction does. The form itself is
        // not put back.
        r.L->Entries.clear();
        s.reset();
        EXPECT_EQ(r.L->Entries, (std::vector<std::string>{"running off", "cursor on"})) << arg;
    }
}

TEST(ScreenSaver, FullScreenSwitchesChooseWhatIsPrepared) {
    Rig r;
    auto s = r.Make({"/s"});
    s->AutoMaximize = false;
    s->AutoOnTop = false;
    // This switch and AutoMouseHide cover the two desktop changes that destruction would undo, so
    // with both off the log stays empty at the end.
    s->SystemKeysDisabled = false;
    s->AutoMouseHide = false;
    s->Loaded();
    EXPECT_EQ(r.L->Entries, std::vector<std::string>{"full screen borderless"});
    r.L->Entries.clear();
    s.reset();
    EXPECT_TRUE(r.L->Entries.empty()); // nothing to restore
}

// MainScreenSaver gates the preparation, not the event, so a program can do all of its own set-up
// in OnMainSaverActive.
TEST(ScreenSaver, SwitchedOffFullScreenStillFiresItsEvent) {
    Rig r;
    auto s = r.Make({"/s"});
    s->MainScreenSaver = false;
    s->Loaded();
    EXPECT_EQ(r.Ev.Fired, std::vector<std::string>{"main"});
    EXPECT_TRUE(r.L->Entries.empty());
}

TEST(ScreenSaver, ConfigurationPanelHidesEveryOtherPanelAndDisablesDisplayWindowForC) {
    Rig r;
    {
        // The number glued to the switch plays no part: the window that gets disabled is 77, found
        // by its title.
        auto s = r.Make({"/c:1234"});
        s->ConfigurationBoxStyle = cbsPanel;
        s->ConfigurationBoxPanel = FakeForm::Options;
        s->Loaded();
        EXPECT_EQ(r.Ev.Fired, std::vector<std::string>{"config"});
        EXPECT_EQ(r.L->Entries,
                  (std::vector<std::string>{
                      "hide panel Options",                              // AutoPanelHide on load
                      "hide panel FolderPanel", "hide panel ExtraPanel", // nested ones too
                      "front panel Options", "state 0", "dialog 300x200", "find Display Properties",
                      "enable 77 off", "foreground 77"}));
        EXPECT_TRUE(r.Form.Visible[FakeForm::Options]);
        EXPECT_FALSE(r.Form.Visible[FakeForm::Inner]);
        // The inner scope ends right after this, so the entry checked below can only come from the
        // saver's destruction.
        r.L->Entries.clear();
    }
    EXPECT_EQ(r.L->Count("enable 77 on"), 1);
}

TEST(ScreenSaver, PanelsAreToldApartByName) {
    // A panel named like the configuration panel stays as it is.
    Rig r;
    r.Form.Names[FakeForm::Other] = "Options";
    auto s = r.Make({"/c"});
    s->ConfigurationBoxStyle = cbsPanel;
    s->ConfigurationBoxPanel = FakeForm::Options;
    // Switched off so that the hiding done for the configuration box is tested alone, without the
    // one on load.
    s->AutoPanelHide = false;
    s->Loaded();
    EXPECT_TRUE(r.Form.Visible[FakeForm::Other]);
    EXPECT_FALSE(r.Form.Visible[FakeForm::Inner]);
}

TEST(ScreenSaver, NoArgumentIsConfigurationWithoutTouchingTheDisplayWindow) {
    Rig r;
    {
        auto s = r.Make({});
        s->ConfigurationBoxStyle = cbsPanel;
        s->ConfigurationBoxPanel = FakeForm::Options;
        s->Loaded();
        EXPECT_EQ(r.Ev.Fired, std::vector<std::string>{"config"});
        EXPECT_TRUE(r.Form.Visible[FakeForm::Options]);
    }
    EXPECT_FALSE(r.L->Any("enable"));
    EXPECT_FALSE(r.L->Any("find"));
    // A configuration run still shows the cursor and clears the running flag at the end.
    EXPECT_EQ(r.L->Count("cursor on"), 1);
    // This run neither hid the cursor nor set the flag, so the clean-up does not depend on having
    // done either.
    EXPECT_EQ(r.L->Count("running off"), 1);
}

// An unknown panel resets both style and panel, and no panel is hidden. The maximised form is set
// to normal before it is moved away.
TEST(ScreenSaver, PanelThatIsNotOnTheFormFallsBackToTheMessageBox) {
    Rig r;
    r.Form.State = wsMaximized;
    auto s = r.Make({"/c"});
    s->ConfigurationBoxStyle = cbsPanel;
    s->ConfigurationBoxPanel = 99; // no panel of this form
    s->ConfigurationBoxMessage = "Lumadeck";
    int32_t leftWhileShown = 0;
    // Sampled during the call, because a check after Loaded could not tell whether the form had
    // moved before the box appeared.
    r.System->DuringInformation = [&] { leftWhileShown = r.Form.FormLeft; };
    s->Loaded();
    EXPECT_EQ(s->ConfigurationBoxStyle, cbsMessageDlg);
    EXPECT_EQ(s->ConfigurationBoxPanel, 0u);
    // Out of sight while the box shows: right edge 100 pixels left of the screen.
    EXPECT_EQ(leftWhileShown, -400 - 100);
    EXPECT_EQ(r.L->Entries,
              (std::vector<std::string>{"find Display Properties", "enable 77 off", "foreground 77",
                                        "state 0", "left -500", "info Lumadeck",
                                        "find Display Properties", "foreground 77", "terminate"}));
    EXPECT_EQ(r.Ev.Fired, std::vector<std::string>{"config"});
}

// X is no known run mode, yet it takes the message box path to the end, as a configuration run
// does.
TEST(ScreenSaver, MessageBoxLeavesANormalFormsStateAlone) {
    Rig r;
    auto s = r.Make({"/x"});
    s->Loaded();
    EXPECT_FALSE(r.L->Any("state"));
    EXPECT_FALSE(r.L->Any("enable")); // only the letter C touches the display window
    EXPECT_EQ(r.L->Entries.back(), "terminate");
}

// The hiding on load does not depend on the run mode: it happens for S too, and a panel that is on
// the form keeps its style setting.
TEST(ScreenSaver, AutoPanelHideHidesTheConfigurationPanelOnLoad) {
    Rig r;
    auto s = r.Make({"/s"});
    s->ConfigurationBoxStyle = cbsPanel;
    s->ConfigurationBoxPanel = FakeForm::Options;
    s->MainScreenSaver = false;
    s->Loaded();
    EXPECT_FALSE(r.Form.Visible[FakeForm::Options]);
    EXPECT_EQ(s->ConfigurationBoxStyle, cbsPanel);
}

// Loaded only installs the hook, because embedding has to wait for the form's window. On show, the
// form is disabled before it is embedded in window 1234.
TEST(ScreenSaver, PreviewSetsUpWhenTheFormIsFirstShown) {
    Rig r;
    auto s = r.Make({"/p", "1234"});
    s->Loaded();
    EXPECT_TRUE(s->Hooked());
    EXPECT_TRUE(r.Ev.Fired.empty());
    EXPECT_EQ(r.L->Entries, std::vector<std::string>{"hook"});
    ASSERT_TRUE(r.Form.ShowWindow);
    r.Form.ShowWindow(false); // hiding runs no set-up
    EXPECT_TRUE(r.Ev.Fired.empty());
    r.Form.ShowWindow(true);
    EXPECT_EQ(r.Ev.Fired, std::vector<std::string>{"preview"});
    EXPECT_EQ(r.L->Entries, (std::vector<std::string>{"hook", "find Display Properties",
                                                      "foreground 77", "disabled", "embed 1234"}));
    r.L->Entries.clear();
    s.reset();
    // Without this step the form would keep a callback into a destroyed saver.
    EXPECT_EQ(r.L->Count("unhook"), 1);
}

// A glued number, minus one and a missing argument all count as no handle. The form is then
// neither embedded nor disabled.
TEST(ScreenSaver, PreviewWithoutUsableHandleStaysTopLevelButFires) {
    for (std::vector<std::string> args :
         {std::vector<std::string>{"/p:1234"}, std::vector<std::string>{"/p", "-1"},
          std::vector<std::string>{"/p"}}) {
        Rig r;
        auto s = r.Make(args);
        s->Loaded();
        ASSERT_TRUE(r.Form.ShowWindow);
        r.Form.ShowWindow(true);
        EXPECT_EQ(r.Ev.Fired, std::vector<std::string>{"preview"}) << args[0];
        EXPECT_FALSE(r.L->Any("embed"));
        EXPECT_TRUE(r.Form.Enabled);
    }
}

// The event fires even though embedding failed, so a handler cannot take it as proof that the form
// sits in the preview window.
TEST(ScreenSaver, PreviewWhoseWindowIsGoneEndsTheProgram) {
    Rig r;
    r.System->EmbedResult = false;
    auto s = r.Make({"/p", "5"});
    s->Loaded();
    r.Form.ShowWindow(true);
    EXPECT_EQ(r.L->Count("terminate"), 1);
    EXPECT_EQ(r.Ev.Fired, std::vector<std::string>{"preview"});
}

// Without a hook, Loaded does not fall back to running the set-up at once; ActivateRunMode runs it
// directly.
TEST(ScreenSaver, PreviewWithoutAFormWindowToHookNeverStarts) {
    Rig r;
    r.Form.CanHook = false;
    auto s = r.Make({"/p", "5"});
    s->Loaded();
    EXPECT_FALSE(s->Hooked());
    EXPECT_TRUE(r.Ev.Fired.empty());
    // The set-up can still be run by hand.
    s->ActivateRunMode();
    EXPECT_EQ(r.Ev.Fired, std::vector<std::string>{"preview"});
}

TEST(ScreenSaver, PreviewSetUpRunsForEveryShowAndNotWithAutoEnableOff) {
    Rig r;
    auto s = r.Make({"/p", "5"});
    s->Loaded();
    r.Form.ShowWindow(true);
    r.Form.ShowWindow(true);
    EXPECT_EQ(r.Ev.Fired, (std::vector<std::string>{"preview", "preview"}));
    // AutoEnable is read at each show, not just in Loaded, so turning it off silences a hook that
    // is already installed.
    s->AutoEnable = false;
    r.Form.ShowWindow(true);
    EXPECT_EQ(r.Ev.Fired.size(), 2u);
}

// With PasswordSetting off only the event remains: no minimising, no dialog and no request to end,
// which leaves all of that to the program.
TEST(ScreenSaver, PasswordModeOnTheProgramsFormChangesNothing) {
    Rig r;
    auto s = r.Make({"/a", "1234"});
    s->PasswordSetting = false;
    s->Loaded();
    EXPECT_EQ(r.Ev.Fired, std::vector<std::string>{"password"});
    EXPECT_TRUE(r.L->Entries.empty());
    EXPECT_EQ(r.Form.State, wsNormal);
}

TEST(ScreenSaver, PasswordModeRunsTheProvidersDialogThenFiresAndEnds) {
    // The owner is the handle from the second argument, and 0 when that is missing or not a
    // number.
    const struct {
        std::vector<std::string> args;
        TWindowHandle owner;
    } cases[] = {{{"/a", "junk"}, 0}, {{"/a", "1234"}, 1234}, {{"/a"}, 0}};
    for (const auto& c : cases) {
        Rig r;
        auto s = r.Make(c.args);
        // Replaces the handler that Make wired, so it has to record the event itself for the check
        // after Loaded.
        s->OnPasswordSet = [&](TScreenSaver*) {
            r.Ev.Fired.push_back("password");
            EXPECT_EQ(r.L->Count("terminate"), 0); // the event comes before the end
        };
        s->Loaded();
        EXPECT_EQ(r.Ev.Fired, std::vector<std::string>{"password"});
        EXPECT_EQ(r.L->Entries,
                  (std::vector<std::string>{"state 1", "password dialog " + std::to_string(c.owner),
                                            "terminate"}));
    }
}

// Unlike a switched-off MainScreenSaver, this suppresses the event as well.
TEST(ScreenSaver, AutoEnableOffLeavesTheRunModeAlone) {
    Rig r;
    auto s = r.Make({"/s"});
    s->AutoEnable = false;
    s->Loaded();
    EXPECT_TRUE(r.Ev.Fired.empty());
    EXPECT_TRUE(r.L->Entries.empty());
}

// The last constructor argument selects design time. Both checks throw from the constructor, so
// the FAIL lines are reached only when no exception comes.
TEST(ScreenSaver, DesignTimeChecksOwnerAndDuplicates) {
    auto log = std::make_shared<Log>();
    auto sys = std::make_shared<FakeSystem>(log);
    try {
        TScreenSaver s(nullptr, {}, sys, true);
        FAIL() << "no TFormNotOwner";
    } catch (const TFormNotOwner& e) {
        EXPECT_STREQ(e.what(), "The TScreenSaver Component does not appear to be on a TForm. "
                               "What are you trying to do?");
    }
    FakeForm form(log);
    // Has to stay alive while the second one is built, as the duplicate check concerns components
    // on the same form.
    TScreenSaver first(&form, {"/s"}, sys, true);
    try {
        TScreenSaver second(&form, {}, sys, true);
        FAIL() << "no TDuplicateComponent";
    } catch (const TDuplicateComponent& e) {
        EXPECT_STREQ(e.what(), "Why would you want more than 1 TScreenSaver component on a Form?");
    }
    // One on each of two forms is fine.
    FakeForm otherForm(log);
    TScreenSaver onOther(&otherForm, {}, sys, true);
    // While designing, nothing of the run mode happens, and nothing is restored.
    first.Loaded();
    // Both forms and the system write to this one log, so a single check covers them, although
    // "/s" would otherwise prepare a full screen.
    EXPECT_TRUE(log->Entries.empty());
}
