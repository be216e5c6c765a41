#include "ui/qt/HTMLhelpRouter.h"

#include "../../util/XdgOpenStandIn.h"
#include "ui/qt/ApplicationHelp.h"
#include "util/Errors.h"
#include "util/WebUtils.h"

#include <QApplication>
#include <QWidget>
#include <gtest/gtest.h>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace lumadeck {
namespace {

// The help engines as a recorder: an HTML Help library that can be there or not, with or without
// its entry point, and a WinHelp, both answering as told.
class FakeHelpEngine : public THelpEngine {
public:
    struct HtmlCall {
        WindowHandle window;
        std::optional<std::string> file; // nullopt: no file argument
        unsigned command;
        std::uintptr_t data;
    };
    struct WinHelpCall {
        WindowHandle window;
        std::string file;
        unsigned command;
        HelpData data;
    };

    bool libraryPresent = true;
    bool entryPresent = true;
    WindowHandle htmlResult = 0x1234; // a help window
    bool winHelpResult = true;

    std::vector<std::string> loads, lookups;
    int frees = 0;
    std::vector<HtmlCall> htmlCalls;
    std::vector<WinHelpCall> winHelpCalls;

    void* LoadLibrary(const std::string& name) override {
        loads.push_back(name);
        return libraryPresent ? this : nullptr;
    }
    HtmlHelpFunc GetProcAddress(void*, const std::string& name) override {
        lookups.push_back(name);
        if (!entryPresent) return {};
        return [this](WindowHandle w, const char* file, unsigned command, std::uintptr_t data) {
            htmlCalls.push_back(
                {w, file ? std::optional<std::string>(file) : std::nullopt, command, data});
            return htmlResult;
        };
    }
    void FreeLibrary(void*) override { ++frees; }
    bool WinHelp(WindowHandle w, const std::string& file, unsigned command,
                 HelpData data) override {
        winHelpCalls.push_back({w, file, command, data});
        return winHelpResult;
    }
};

constexpr WindowHandle AppWindow = 0x42;

class HelpRouterTest : public ::testing::Test {
protected:
    void SetUp() override {
        engine = std::make_shared<FakeHelpEngine>();
        SetHelpEngine(engine);
        SetApplicationOnHelp({});
        SetApplicationHelpFile("Lumadeck.chm");
        SetApplicationWindow(AppWindow);
        QApplication::setActiveWindow(nullptr);
    }
    void TearDown() override {
        SetHelpEngine(nullptr);
        SetApplicationOnHelp({});
        SetApplicationHelpFile("");
        SetApplicationWindow(0);
    }
    // A router set up as the main form has it, on `form`.
    std::unique_ptr<THTMLhelpRouter> ProgramRouter(QObject* owner, const std::string& helpfile) {
        auto router = std::make_unique<THTMLhelpRouter>(owner);
        router->SetHelpType(htHTMLhelp);
        router->SetHelpfile(helpfile);
        return router;
    }

    std::shared_ptr<FakeHelpEngine> engine;
    QWidget form;
};

TEST_F(HelpRouterTest, OnlyOneRouterAtATimeAndThePreviousHandlerComesBack) {
    int oldCalls = 0;
    SetApplicationOnHelp([&](std::uint16_t, HelpData, bool&) {
        ++oldCalls;
        return false;
    });
    auto first = std::make_unique<THTMLhelpRouter>(&form);
    EXPECT_EQ(THTMLhelpRouter::Instance(), first.get());
    try {
        THTMLhelpRouter second(&form);
        ADD_FAILURE() << "a second router was created";
    } catch (const Error& e) {
        EXPECT_STREQ(e.what(), "Multiple instances of THTMLhelpRouter are not allowed");
    }
    // The first router is still the one installed: a request runs through it (and from it to
    // the handler it replaced, which leaves the request to the router).
    EXPECT_EQ(THTMLhelpRouter::Instance(), first.get());
    first->SetHelpType(htWinhelp);
    EXPECT_TRUE(ApplicationHelpCommand(HELP_CONTEXT, 7));
    EXPECT_EQ(oldCalls, 1);
    ASSERT_EQ(engine->winHelpCalls.size(), 1u);

    first.reset();
    EXPECT_EQ(THTMLhelpRouter::Instance(), nullptr);
    // The old handler alone answers again; it leaves the request to WinHelp, which Linux lacks.
    EXPECT_FALSE(ApplicationHelpCommand(HELP_CONTEXT, 7));
    EXPECT_EQ(oldCalls, 2);
    EXPECT_EQ(engine->winHelpCalls.size(), 1u);

    // A new router may follow; without an earlier handler, none is left after it.
    SetApplicationOnHelp({});
    {
        THTMLhelpRouter again(&form);
        EXPECT_TRUE(static_cast<bool>(ApplicationOnHelp()));
    }
    EXPECT_FALSE(static_cast<bool>(ApplicationOnHelp()));
}

TEST_F(HelpRouterTest, TheLibraryIsLoadedWhenHtmlHelpIsChosenAndRetriedUntilItLoads) {
    engine->libraryPresent = false;
    THTMLhelpRouter router(&form);
    EXPECT_TRUE(engine->loads.empty()) << "the default htAuto loads nothing by itself";
    router.SetHelpType(htWinhelp);
    EXPECT_TRUE(engine->loads.empty());
    router.SetHelpType(htHTMLhelp);
    EXPECT_EQ(engine->loads, std::vector<std::string>{"HHCTRL.OCX"});
    router.SetHelpType(htHTMLhelp); // unchanged: no new attempt
    EXPECT_EQ(engine->loads.size(), 1u);
    EXPECT_FALSE(THTMLhelpRouter::HtmlHelpAvailable()); // a failed load is tried again
    EXPECT_EQ(engine->loads.size(), 2u);

    engine->libraryPresent = true;
    EXPECT_TRUE(THTMLhelpRouter::LoadHtmlHelp());
    EXPECT_EQ(engine->lookups, std::vector<std::string>{"HtmlHelpA"});
    EXPECT_TRUE(THTMLhelpRouter::HtmlHelpAvailable());
    router.SetHelpType(htAuto);
    EXPECT_EQ(engine->loads.size(), 3u) << "a loaded library stays loaded";

    // Replacing the engine frees the library.
    SetHelpEngine(std::make_shared<FakeHelpEngine>());
    EXPECT_EQ(engine->frees, 1);
}

TEST_F(HelpRouterTest, OnLinuxThereIsNoHtmlHelpLibrary) {
    SetHelpEngine(nullptr); // the real engine: this system has no "HHCTRL.OCX"
    EXPECT_FALSE(THTMLhelpRouter::LoadHtmlHelp());
    EXPECT_FALSE(THTMLhelpRouter::HtmlHelpAvailable());
    auto router = ProgramRouter(&form, "/opt/lumadeck/Lumadeck.chm");
    EXPECT_FALSE(router->ShowHelpContents());
}

TEST_F(HelpRouterTest, EachWinHelpCommandBecomesItsHtmlHelpCall) {
    static const char keyword[] = "Stapel";
    const auto keywordData = reinterpret_cast<HelpData>(keyword);
    struct Case {
        std::uint16_t command;
        HelpData data;
        bool called;
        unsigned hhCommand;
        bool withFile;
        std::uintptr_t hhData;
    };
    const Case cases[] = {
        {HELP_CONTEXT, 17, true, HH_HELP_CONTEXT, true, 17},
        {HELP_QUIT, 5, true, HH_CLOSE_ALL, false, 0},
        {HELP_INDEX, 5, true, HH_DISPLAY_TOC, true, 0},
        {HELP_CONTEXTPOPUP, 23, true, HH_HELP_CONTEXT, true, 23},
        {HELP_FINDER, 5, true, HH_DISPLAY_TOC, true, 0},
        {HELP_KEY, keywordData, true, HH_DISPLAY_INDEX, true, keywordData},
        // No row in the table: no call, and with htHTMLhelp no WinHelp either.
        {4, 1, false, 0, false, 0},
        {HELP_SETPOPUP_POS, 1, false, 0, false, 0},
        {0, 0, false, 0, false, 0},
    };
    // A help file named ".hlp" is still opened as ".chm".
    auto router = ProgramRouter(&form, "/opt/lumadeck/Lumadeck.hlp");
    for (const auto& c : cases) {
        engine->htmlCalls.clear();
        bool callHelp = true;
        const bool result = router->RouteHelp(c.command, c.data, callHelp);
        EXPECT_FALSE(callHelp) << c.command;
        EXPECT_EQ(result, c.called) << c.command;
        ASSERT_EQ(engine->htmlCalls.size(), c.called ? 1u : 0u) << c.command;
        if (!c.called) continue;
        const auto& call = engine->htmlCalls[0];
        EXPECT_EQ(call.window, AppWindow);
        EXPECT_EQ(call.command, c.hhCommand) << c.command;
        EXPECT_EQ(call.data, c.hhData) << c.command;
        if (c.withFile)
            EXPECT_EQ(call.file, std::optional<std::string>("/opt/lumadeck/Lumadeck.chm"));
        else
            EXPECT_EQ(call.file, std::nullopt);
    }
    EXPECT_TRUE(engine->winHelpCalls.empty());
    // HTML Help answering with no window is a failure.
    engine->htmlResult = 0;
    bool callHelp = true;
    EXPECT_FALSE(router->RouteHelp(HELP_FINDER, 0, callHelp));
    EXPECT_TRUE(engine->winHelpCalls.empty());
}

TEST_F(HelpRouterTest, WinHelpTakesOverWhereTheSettingsAllow) {
    struct Case {
        THelpType type;
        TShowType show;
        bool libraryPresent;
        bool entryPresent;
        WindowHandle htmlResult;
        std::uint16_t command;
        bool expectHtml;
        std::optional<unsigned> expectWinHelp; // the command WinHelp gets, if called
        bool expectResult;
    };
    const Case cases[] = {
        // Pop-ups go to the main help window with stMain; a pop-up position needs no call.
        {htWinhelp, stMain, true, true, 1, HELP_CONTEXTPOPUP, false, HELP_CONTEXT, true},
        {htWinhelp, stMain, true, true, 1, HELP_SETPOPUP_POS, false, std::nullopt, true},
        {htWinhelp, stDefault, true, true, 1, HELP_CONTEXTPOPUP, false, HELP_CONTEXTPOPUP, true},
        {htWinhelp, stDefault, true, true, 1, HELP_SETPOPUP_POS, false, HELP_SETPOPUP_POS, true},
        {htWinhelp, stPopup, true, true, 1, HELP_CONTEXTPOPUP, false, HELP_CONTEXTPOPUP, true},
        {htWinhelp, stDefault, true, true, 1, 0, false, std::nullopt, true},
        // htAuto: HTML Help first; WinHelp when it fails or is not there.
        {htAuto, stDefault, true, true, 1, HELP_FINDER, true, std::nullopt, true},
        {htAuto, stDefault, true, true, 0, HELP_FINDER, true, HELP_FINDER, true},
        {htAuto, stDefault, false, true, 1, HELP_FINDER, false, HELP_FINDER, true},
        {htAuto, stDefault, true, false, 1, HELP_FINDER, false, HELP_FINDER, true},
        {htAuto, stMain, true, true, 1, HELP_SETPOPUP_POS, false, std::nullopt, true},
        // htHTMLhelp never falls back.
        {htHTMLhelp, stMain, true, true, 0, HELP_CONTEXTPOPUP, true, std::nullopt, false},
        {htHTMLhelp, stDefault, false, true, 1, HELP_FINDER, false, std::nullopt, false},
    };
    for (const auto& c : cases) {
        auto fake = std::make_shared<FakeHelpEngine>();
        fake->libraryPresent = c.libraryPresent;
        fake->entryPresent = c.entryPresent;
        fake->htmlResult = c.htmlResult;
        SetHelpEngine(fake);
        THTMLhelpRouter router(&form);
        router.SetHelpType(c.type);
        router.SetShowType(c.show);
        router.SetHelpfile("/usr/share/doc/Hilfe.chm");
        bool callHelp = true;
        const bool result = router.RouteHelp(c.command, 99, callHelp);
        const std::string label = "type " + std::to_string(c.type) + ", show " +
                                  std::to_string(c.show) + ", command " + std::to_string(c.command);
        EXPECT_FALSE(callHelp) << label;
        EXPECT_EQ(result, c.expectResult) << label;
        EXPECT_EQ(fake->htmlCalls.size(), c.expectHtml ? 1u : 0u) << label;
        ASSERT_EQ(fake->winHelpCalls.size(), c.expectWinHelp ? 1u : 0u) << label;
        if (c.expectWinHelp) {
            EXPECT_EQ(fake->winHelpCalls[0].command, *c.expectWinHelp) << label;
            EXPECT_EQ(fake->winHelpCalls[0].file, "/usr/share/doc/Hilfe.hlp") << label;
            EXPECT_EQ(fake->winHelpCalls[0].data, 99u) << label;
            EXPECT_EQ(fake->winHelpCalls[0].window, AppWindow) << label;
        }
    }
    // WinHelp's own answer is the result.
    engine = std::make_shared<FakeHelpEngine>();
    engine->winHelpResult = false;
    SetHelpEngine(engine);
    THTMLhelpRouter router(&form);
    router.SetHelpType(htWinhelp);
    bool callHelp = true;
    EXPECT_FALSE(router.RouteHelp(HELP_CONTEXT, 1, callHelp));
    EXPECT_EQ(engine->winHelpCalls.size(), 1u);
}

TEST_F(HelpRouterTest, TheUsersHandlerAndThePreviousHandlerAreAskedFirst) {
    std::vector<std::string> order;
    bool oldTakes = false;
    SetApplicationOnHelp([&](std::uint16_t, HelpData, bool& callHelp) {
        order.push_back("old");
        if (oldTakes) callHelp = false;
        return oldTakes;
    });
    auto router = ProgramRouter(&form, "/opt/lumadeck/Lumadeck.chm");
    bool userTakes = true;
    router->OnHelp = [&](std::uint16_t, HelpData, bool& callHelp) {
        order.push_back("user");
        if (userTakes) callHelp = false;
        return true;
    };
    bool callHelp = true;
    EXPECT_TRUE(router->RouteHelp(HELP_FINDER, 0, callHelp));
    EXPECT_EQ(order, std::vector<std::string>{"user"});
    EXPECT_TRUE(engine->htmlCalls.empty());

    order.clear();
    userTakes = false;
    oldTakes = true;
    callHelp = true;
    EXPECT_TRUE(router->RouteHelp(HELP_FINDER, 0, callHelp));
    EXPECT_EQ(order, (std::vector<std::string>{"user", "old"}));
    EXPECT_TRUE(engine->htmlCalls.empty());

    // Neither deals with it: the router does.
    order.clear();
    oldTakes = false;
    callHelp = true;
    EXPECT_TRUE(router->RouteHelp(HELP_FINDER, 0, callHelp));
    EXPECT_FALSE(callHelp);
    EXPECT_EQ(order, (std::vector<std::string>{"user", "old"}));
    EXPECT_EQ(engine->htmlCalls.size(), 1u);
}

TEST_F(HelpRouterTest, HelpTargetPrefersRouterFileThenFormFileThenApplicationFile) {
    THTMLhelpRouter router(&form);
    WindowHandle window = 0;
    std::string file;

    // The owner has no help file of its own: the application's.
    router.GetHelpTarget(window, file);
    EXPECT_EQ(file, "Lumadeck.chm");
    EXPECT_EQ(window, AppWindow);

    // The owner's own help file counts once its window exists.
    SetFormHelpFile(&form, "/srv/Form.chm");
    router.GetHelpTarget(window, file);
    EXPECT_EQ(file, "Lumadeck.chm") << "no window yet";
    const auto formWindow = static_cast<WindowHandle>(form.winId());
    router.GetHelpTarget(window, file);
    EXPECT_EQ(file, "/srv/Form.chm");
    EXPECT_EQ(window, formWindow);

    // The active form wins over the owner.
    QWidget other;
    SetFormHelpFile(&other, "/srv/Other.chm");
    other.show();
    QApplication::setActiveWindow(&other);
    ASSERT_EQ(ActiveForm(), &other);
    router.GetHelpTarget(window, file);
    EXPECT_EQ(file, "/srv/Other.chm");
    EXPECT_EQ(window, static_cast<WindowHandle>(other.winId()));

    // The router's own file wins over all, with the application's window.
    router.SetHelpfile("/opt/lumadeck/Lumadeck.chm");
    router.GetHelpTarget(window, file);
    EXPECT_EQ(file, "/opt/lumadeck/Lumadeck.chm");
    EXPECT_EQ(window, AppWindow);
    other.hide();
    QApplication::setActiveWindow(nullptr);

    // Whether HTML Help is to be tried: with htAuto, when the library is there.
    engine = std::make_shared<FakeHelpEngine>();
    engine->libraryPresent = false;
    SetHelpEngine(engine); // drops the library loaded above
    router.SetHelpType(htWinhelp);
    EXPECT_FALSE(router.GetHelpTarget(window, file));
    router.SetHelpType(htAuto);
    EXPECT_FALSE(router.GetHelpTarget(window, file));
    router.SetHelpType(htHTMLhelp);
    EXPECT_TRUE(router.GetHelpTarget(window, file));
    engine->libraryPresent = true;
    router.SetHelpType(htAuto);
    EXPECT_TRUE(router.GetHelpTarget(window, file));
}

TEST_F(HelpRouterTest, AnOwnerThatIsNoFormFailsWithoutAnActiveForm) {
    QObject notAForm;
    THTMLhelpRouter router(&notAForm);
    WindowHandle window = 0;
    std::string file;
    try {
        router.GetHelpTarget(window, file);
        ADD_FAILURE() << "no error";
    } catch (const Error& e) {
        EXPECT_STREQ(e.what(), "Ungültige Typumwandlung");
    }
    // It reaches whoever asked for help.
    EXPECT_THROW(router.ShowHelpContents(), Error);
}

TEST_F(HelpRouterTest, VersionAlwaysReads202) {
    THTMLhelpRouter router(&form);
    router.SetVersion("9.9");
    EXPECT_EQ(router.Version(), "2.02");
}

TEST_F(HelpRouterTest, HelpContentsGoThroughTheApplicationDispatch) {
    auto router = ProgramRouter(&form, "/opt/lumadeck/Lumadeck.chm");
    EXPECT_TRUE(router->ShowHelpContents());
    ASSERT_EQ(engine->htmlCalls.size(), 1u);
    EXPECT_EQ(engine->htmlCalls[0].command, HH_DISPLAY_TOC);
    EXPECT_EQ(engine->htmlCalls[0].file, std::optional<std::string>("/opt/lumadeck/Lumadeck.chm"));
    EXPECT_EQ(engine->htmlCalls[0].data, 0u);
    EXPECT_EQ(engine->htmlCalls[0].window, AppWindow);

    // An active form with a help handler of its own gets the request instead.
    QWidget dialog;
    int formCalls = 0;
    SetFormOnHelp(&dialog, [&](std::uint16_t command, HelpData, bool& callHelp) {
        EXPECT_EQ(command, HELP_FINDER);
        ++formCalls;
        callHelp = false;
        return false;
    });
    dialog.show();
    QApplication::setActiveWindow(&dialog);
    EXPECT_FALSE(router->ShowHelpContents());
    EXPECT_EQ(formCalls, 1);
    EXPECT_EQ(engine->htmlCalls.size(), 1u);
    dialog.hide();
    QApplication::setActiveWindow(nullptr);
}

// The Help button's way on Linux: the router reports failure, and the page beside the program
// opens in the browser.
TEST_F(HelpRouterTest, WithoutHtmlHelpTheHelpPageOpensInTheBrowser) {
    testing::XdgOpenStandIn xdg;
    SetHelpEngine(nullptr);
    const std::string appPath = "/opt/lumadeck/";
    auto router = ProgramRouter(&form, appPath + "Lumadeck.chm");
    bool shown = false;
    try {
        shown = router->ShowHelpContents();
    } catch (const Error&) {
        shown = false;
    }
    ASSERT_FALSE(shown);
    ASSERT_TRUE(OpenURL(appPath + "Lumadeck.htm", 0));
    const auto calls = xdg.WaitForCalls(1);
    ASSERT_EQ(calls.size(), 1u);
    EXPECT_EQ(calls[0], std::vector<std::string>{"file:/opt/lumadeck/Lumadeck.htm"});
}

} // namespace
} // namespace lumadeck
