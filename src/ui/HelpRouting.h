#pragma once
// The decisions of the help router (THTMLhelpRouter), apart from any toolkit: which engine a
// help request may use, which window and file it goes to, which HTML Help call a WinHelp command
// becomes, and the WinHelp fallback. The router of each platform feeds them its forms and its
// help engines.
#include "util/WebUtils.h"

#include <cstdint>
#ifdef _WIN32
#include <windows.h>
#endif
#include <functional>
#include <optional>
#include <string>

namespace lumadeck {

// WinHelp commands. Windows' own headers define them as macros, with these values.
#ifndef HELP_CONTEXT
inline constexpr std::uint16_t HELP_CONTEXT = 1;
inline constexpr std::uint16_t HELP_QUIT = 2;
inline constexpr std::uint16_t HELP_INDEX = 3; // contents
inline constexpr std::uint16_t HELP_CONTEXTPOPUP = 8;
inline constexpr std::uint16_t HELP_FINDER = 11;
inline constexpr std::uint16_t HELP_SETPOPUP_POS = 13;
inline constexpr std::uint16_t HELP_KEY = 257;
#endif

// HTML Help commands.
inline constexpr unsigned HH_DISPLAY_TOC = 1;
inline constexpr unsigned HH_DISPLAY_INDEX = 2;
inline constexpr unsigned HH_HELP_CONTEXT = 15;
inline constexpr unsigned HH_CLOSE_ALL = 18;

// The data value of a request: a number, or the address of a keyword (HELP_KEY), so it is as wide
// as a pointer.
using HelpData = std::uintptr_t;

// A help handler: returns whether the request succeeded; sets callHelp to false when it has dealt
// with the request (callHelp is true on entry).
using HelpHandler = std::function<bool(std::uint16_t command, HelpData data, bool& callHelp)>;

enum THelpType { htAuto, htWinhelp, htHTMLhelp };
enum TShowType { stDefault, stMain, stPopup };

// The library's entry point "HtmlHelpA": owner window, help file (may be null), command, data;
// returns the help window, 0 on failure.
using HtmlHelpFunc = std::function<WindowHandle(WindowHandle window, const char* file,
                                                unsigned command, std::uintptr_t data)>;

// What the router needs of the system's help engines. The default one has neither the HTML Help
// library nor WinHelp, so every load and every WinHelp call fails (the case on Linux). Tests put
// their own in to see the calls; a system with the engines puts in the real ones.
class THelpEngine {
public:
    virtual ~THelpEngine() = default;
    // The library, loaded with the system's normal search, or nullptr.
    virtual void* LoadLibrary(const std::string& name);
    // The library's entry point of that name, or an empty function.
    virtual HtmlHelpFunc GetProcAddress(void* library, const std::string& name);
    virtual void FreeLibrary(void* library);
    // WinHelp with the help file, command and data; true when it succeeded.
    virtual bool WinHelp(WindowHandle window, const std::string& file, unsigned command,
                         HelpData data);
};

// The owner window and the help file a request goes to.
struct THelpTarget {
    WindowHandle Window = 0;
    std::string File;
};

// Whether HTML Help is to be tried: htAuto asks whether the library is available, htWinhelp
// never, htHTMLhelp always.
bool UseHtmlHelp(THelpType type, const std::function<bool()>& htmlHelpAvailable);

// The application's file and window; a form's (when it has a window and a help file of its own)
// overrides them; the router's own help file, when set, overrides the file and takes the
// application's window again.
THelpTarget ChooseHelpTarget(const THelpTarget& application, const std::optional<THelpTarget>& form,
                             const std::string& routerHelpfile);

// The HTML Help call a WinHelp command becomes; nothing for a command without one.
struct THtmlHelpCall {
    unsigned Command;
    bool PassFile; // else no file argument
    bool PassData; // else data 0
};
std::optional<THtmlHelpCall> HtmlHelpCallFor(std::uint16_t command);

// The command WinHelp gets in the fallback: with stMain a pop-up goes to the main help window
// and a pop-up position request needs no call (0: done without a call).
std::uint16_t WinHelpCommandFor(std::uint16_t command, TShowType showType);

// The file name with its extension replaced (".chm" for HTML Help, ".hlp" for WinHelp).
std::string WithHelpExtension(const std::string& file, const char* extension);

// Steps 3 to 5 of routing one request, after the user's and the earlier handler: one HTML Help
// call when `useHtml` (and the entry point `htmlHelp` is there), else, or when it failed and the
// help type allows, WinHelp. Returns whether the request was done.
bool RouteToHelpEngines(std::uint16_t command, HelpData data, THelpType helpType,
                        TShowType showType, bool useHtml, const THelpTarget& target,
                        const HtmlHelpFunc& htmlHelp, THelpEngine& engine);

} // namespace lumadeck
