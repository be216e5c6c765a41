// The Win32 help router: HTML Help found in the system's HHCTRL.OCX, and the calls a help
// request becomes.
#include "ui/win32/WinHelpRouter.h"

#include "Win32DialogTestSupport.h"

#include <vector>

namespace lumadeck {
namespace {

TEST(Win32HelpEngine, FindsHtmlHelpAInTheSystemsLibrary) {
    TWin32HelpEngine engine;
    void* library = engine.LoadLibrary("HHCTRL.OCX");
    ASSERT_NE(library, nullptr);
    EXPECT_TRUE(static_cast<bool>(engine.GetProcAddress(library, "HtmlHelpA")));
    EXPECT_FALSE(static_cast<bool>(engine.GetProcAddress(library, "NoSuchEntry")));
    engine.FreeLibrary(library);
    EXPECT_EQ(engine.LoadLibrary("NOSUCHHELP.OCX"), nullptr);
}

// An engine whose library loads (or not) and whose HtmlHelpA answers as told.
class ScriptedHelp : public THelpEngine {
public:
    bool HasLibrary = true;
    WindowHandle Answer = 0;
    struct Call {
        std::string File;
        unsigned Command;
        std::uintptr_t Data;
    };
    std::vector<Call> Calls;
    int WinHelpCalls = 0;

    void* LoadLibrary(const std::string&) override { return HasLibrary ? this : nullptr; }
    HtmlHelpFunc GetProcAddress(void*, const std::string&) override {
        return [this](WindowHandle, const char* file, unsigned command, std::uintptr_t data) {
            Calls.push_back({file ? file : "", command, data});
            return Answer;
        };
    }
    bool WinHelp(WindowHandle, const std::string&, unsigned, HelpData) override {
        ++WinHelpCalls;
        return true;
    }
};

TEST(WinHelpRouter, ContentsGoToTheCompiledHelpAndReportWhatHtmlHelpAnswered) {
    auto engine = std::make_shared<ScriptedHelp>();
    TWinHelpRouter router(nullptr, engine);
    EXPECT_EQ(router.HelpType(), htHTMLhelp);
    router.SetHelpfile("C:\\Programme\\Lumadeck\\Lumadeck.chm");
    EXPECT_FALSE(router.ShowHelpContents()); // no help window
    engine->Answer = 42;
    EXPECT_TRUE(router.ShowHelpContents());
    ASSERT_EQ(engine->Calls.size(), 2u);
    EXPECT_EQ(engine->Calls[1].File, "C:\\Programme\\Lumadeck\\Lumadeck.chm");
    EXPECT_EQ(engine->Calls[1].Command, HH_DISPLAY_TOC);
    EXPECT_EQ(engine->WinHelpCalls, 0); // HTML Help only
    // Another extension is still opened as the compiled help.
    router.SetHelpfile("C:\\Hilfe\\Lumadeck.hlp");
    router.RouteHelp(HELP_CONTEXT, 7);
    EXPECT_EQ(engine->Calls.back().File, "C:\\Hilfe\\Lumadeck.chm");
    EXPECT_EQ(engine->Calls.back().Command, HH_HELP_CONTEXT);
    EXPECT_EQ(engine->Calls.back().Data, 7u);
}

TEST(WinHelpRouter, WithoutTheLibraryTheContentsFailWithoutACall) {
    auto engine = std::make_shared<ScriptedHelp>();
    engine->HasLibrary = false;
    TWinHelpRouter router(nullptr, engine);
    router.SetHelpfile("Lumadeck.chm");
    EXPECT_FALSE(router.ShowHelpContents());
    EXPECT_TRUE(engine->Calls.empty());
    // A failed load is tried again when the library is asked for.
    engine->HasLibrary = true;
    engine->Answer = 1;
    EXPECT_TRUE(router.HtmlHelpAvailable());
    EXPECT_TRUE(router.ShowHelpContents());
}

TEST(WinHelpRouter, WinHelpTypeTakesTheWinHelpFallback) {
    auto engine = std::make_shared<ScriptedHelp>();
    TWinHelpRouter router(nullptr, engine);
    router.SetHelpType(htWinhelp);
    router.SetShowType(stMain);
    EXPECT_TRUE(router.RouteHelp(HELP_SETPOPUP_POS, 0)); // done without a call
    EXPECT_EQ(engine->WinHelpCalls, 0);
    EXPECT_TRUE(router.RouteHelp(HELP_CONTEXTPOPUP, 3));
    EXPECT_EQ(engine->WinHelpCalls, 1);
    EXPECT_TRUE(engine->Calls.empty());
}

} // namespace
} // namespace lumadeck
