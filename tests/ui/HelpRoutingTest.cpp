// The help router's decisions: the engine, the target, the HTML Help call of each WinHelp
// command and the WinHelp fallback.
#include "ui/HelpRouting.h"

#include "util/PathDelim.h"

#include <gtest/gtest.h>
#include <string>
#include <vector>

namespace lumadeck::test {
namespace {

TEST(HelpRouting, TheHelpTypeChoosesTheEngine) {
    // Counts how often the availability is looked up, to show that only htAuto depends on it.
    int asked = 0;
    const auto available = [&] {
        ++asked;
        return true;
    };
    EXPECT_TRUE(UseHtmlHelp(htAuto, available));
    EXPECT_EQ(asked, 1);
    EXPECT_FALSE(UseHtmlHelp(htAuto, [] { return false; }));
    EXPECT_FALSE(UseHtmlHelp(htWinhelp, available));
    EXPECT_TRUE(UseHtmlHelp(htHTMLhelp, [] { return false; })); // tried even without
    // Still one: htWinhelp decided without asking.
    EXPECT_EQ(asked, 1);
}

// The arguments are the application's target, the form's target if there is one, and the router's
// own file, which is empty when not set.
TEST(HelpRouting, RouterFileThenFormFileThenApplicationFile) {
    const THelpTarget app{1, "Lumadeck.chm"};
    const THelpTarget form{2, "form.chm"};
    const THelpTarget noFile{3, ""};
    EXPECT_EQ(ChooseHelpTarget(app, std::nullopt, "").File, "Lumadeck.chm");
    // A form without a help file is passed over as a whole: the window is the application's too,
    // not 3.
    EXPECT_EQ(ChooseHelpTarget(app, noFile, "").Window, 1u);
    EXPECT_EQ(ChooseHelpTarget(app, form, "").Window, 2u);
    EXPECT_EQ(ChooseHelpTarget(app, form, "").File, "form.chm");
    // The router's file wins over the form's, but it does not go with the form's window.
    const THelpTarget router = ChooseHelpTarget(app, form, "/opt/x/Lumadeck.chm");
    EXPECT_EQ(router.Window, 1u); // the application's window again
    EXPECT_EQ(router.File, "/opt/x/Lumadeck.chm");
}

// Records what the engines were asked.
class RecordingEngine : public THelpEngine {
public:
    // Stores the call before answering, so refused calls are in the list as well.
    bool WinHelp(WindowHandle window, const std::string& file, unsigned command,
                 HelpData data) override {
        Calls.push_back({window, file, command, data});
        return Answer;
    }
    struct Call {
        WindowHandle Window;
        std::string File;
        unsigned Command;
        HelpData Data;
    };
    std::vector<Call> Calls;
    // Tests set this to false to play a WinHelp that fails.
    bool Answer = true;
};

TEST(HelpRouting, EachWinHelpCommandBecomesItsHtmlHelpCall) {
    // Called says whether HTML Help is reached at all, and WithFile whether it gets a file name or
    // a null pointer. HtmlCommand and Data are compared inside the fake function, so they play no
    // part in rows where it is not called.
    struct Case {
        std::uint16_t Command;
        bool Called;
        unsigned HtmlCommand;
        bool WithFile;
        HelpData Data;
    };
    // The router is given 42 each time. Rows with 42 expect it to be passed through, and the
    // called rows with 0 expect it to be replaced, as for HELP_INDEX, which just opens the
    // contents.
    const Case cases[] = {
        {HELP_CONTEXT, true, HH_HELP_CONTEXT, true, 42},
        {HELP_QUIT, true, HH_CLOSE_ALL, false, 0},
        {HELP_INDEX, true, HH_DISPLAY_TOC, true, 0},
        {HELP_CONTEXTPOPUP, true, HH_HELP_CONTEXT, true, 42},
        {HELP_FINDER, true, HH_DISPLAY_TOC, true, 0},
        {HELP_KEY, true, HH_DISPLAY_INDEX, true, 42},
        {HELP_SETPOPUP_POS, false, 0, false, 0},
        {9, false, 0, false, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.Command);
        std::vector<std::string> seen;
        const HtmlHelpFunc htmlHelp = [&](WindowHandle window, const char* file, unsigned command,
                                          std::uintptr_t data) -> WindowHandle {
            EXPECT_EQ(window, 7u);
            EXPECT_EQ(command, c.HtmlCommand);
            EXPECT_EQ(file != nullptr, c.WithFile);
            EXPECT_EQ(data, c.Data);
            seen.push_back(file ? file : "");
            // Any window handle other than zero counts as success, so the router has no reason to
            // look further.
            return 99;
        };
        RecordingEngine engine;
        // The target names a ".hlp" file on purpose: the check below expects the ".chm" name, so
        // the router has to swap the extension itself.
        const bool done = RouteToHelpEngines(c.Command, 42, htHTMLhelp, stDefault, true,
                                             {7, "/opt/help/Lumadeck.hlp"}, htmlHelp, engine);
        // A command without an HTML Help call is reported as not done, although the recording
        // engine would have answered true.
        EXPECT_EQ(done, c.Called);
        // Without this count a router that called nothing would pass, as the checks in the fake
        // function would never run.
        EXPECT_EQ(seen.size(), c.Called ? 1u : 0u);
        if (c.WithFile) {
            EXPECT_EQ(seen.at(0), "/opt/help/Lumadeck.chm");
        }
        EXPECT_TRUE(engine.Calls.empty()); // htHTMLhelp: never WinHelp
    }
}

// One engine serves all the steps, so its list grows from step to step and each count includes the
// earlier calls.
TEST(HelpRouting, WinHelpTakesOverWhereTheSettingsAllow) {
    // A zero window handle is how HTML Help reports failure.
    const HtmlHelpFunc failing = [](WindowHandle, const char*, unsigned, std::uintptr_t) {
        return WindowHandle{0};
    };
    RecordingEngine engine;
    // HTML Help failed, htAuto: WinHelp with the ".hlp" file.
    EXPECT_TRUE(RouteToHelpEngines(HELP_CONTEXT, 5, htAuto, stDefault, true, {3, "a/b.chm"},
                                   failing, engine));
    ASSERT_EQ(engine.Calls.size(), 1u);
    EXPECT_EQ(engine.Calls[0].File, "a/b.hlp");
    EXPECT_EQ(engine.Calls[0].Command, HELP_CONTEXT);
    // stMain: a pop-up goes to the main window; a pop-up position needs no call.
    EXPECT_TRUE(RouteToHelpEngines(HELP_CONTEXTPOPUP, 5, htWinhelp, stMain, false, {3, "x"},
                                   nullptr, engine));
    // The pop-up command has been turned into the plain context command.
    EXPECT_EQ(engine.Calls.back().Command, HELP_CONTEXT);
    EXPECT_TRUE(RouteToHelpEngines(HELP_SETPOPUP_POS, 5, htWinhelp, stMain, false, {3, "x"},
                                   nullptr, engine));
    // The position command was reported as done, yet the count stays at two because WinHelp was
    // not asked.
    EXPECT_EQ(engine.Calls.size(), 2u);
    // stDefault keeps the pop-up; WinHelp's answer is the result.
    engine.Answer = false;
    EXPECT_FALSE(RouteToHelpEngines(HELP_CONTEXTPOPUP, 5, htWinhelp, stDefault, false, {3, "x"},
                                    nullptr, engine));
    // Here the command arrives unchanged, and the false result above is the engine's own answer.
    EXPECT_EQ(engine.Calls.back().Command, HELP_CONTEXTPOPUP);
    // htHTMLhelp without the entry point: no call at all, not done.
    EXPECT_FALSE(
        RouteToHelpEngines(HELP_FINDER, 0, htHTMLhelp, stDefault, true, {3, "x"}, nullptr, engine));
    // The third call was the pop-up before; the last request added none, so WinHelp is no fallback
    // for htHTMLhelp.
    EXPECT_EQ(engine.Calls.size(), 3u);
}

// A path written with '/', in the system's own folder separator.
std::string SystemPath(std::string path) {
    // Where the separator is '/' already, this changes nothing.
    for (char& c : path)
        if (c == '/') c = PathDelim;
    return path;
}

// The paths cover an extension that is replaced and a missing one that is added.
TEST(HelpRouting, TheExtensionIsReplacedWhateverItWas) {
    EXPECT_EQ(WithHelpExtension(SystemPath("/opt/Lumadeck.hlp"), ".chm"),
              SystemPath("/opt/Lumadeck.chm"));
    EXPECT_EQ(WithHelpExtension(SystemPath("/opt/Lumadeck"), ".chm"),
              SystemPath("/opt/Lumadeck.chm"));
    // The dot belongs to a folder, so it starts no extension: the name gets ".hlp" added and "a.b"
    // stays whole.
    EXPECT_EQ(WithHelpExtension(SystemPath("/opt/a.b/help"), ".hlp"),
              SystemPath("/opt/a.b/help.hlp"));
    // An empty path gives the bare extension, not an empty result.
    EXPECT_EQ(WithHelpExtension("", ".chm"), ".chm");
}

// The base class can be used as it is: loading gives no module, the lookup in a null module finds
// no function and WinHelp declines. An engine overrides just what it offers, as the recording one
// does with WinHelp.
TEST(HelpRouting, TheDefaultEngineHasNeitherHtmlHelpNorWinHelp) {
    THelpEngine engine;
    EXPECT_EQ(engine.LoadLibrary("HHCTRL.OCX"), nullptr);
    EXPECT_FALSE(engine.GetProcAddress(nullptr, "HtmlHelpA"));
    EXPECT_FALSE(engine.WinHelp(0, "x.hlp", HELP_CONTEXT, 1));
}

} // namespace
} // namespace lumadeck::test
