/*
 * Holds the help router's decisions as functions that keep no state: what they need comes in as
 * arguments. The caller first settles the engine with UseHtmlHelp and the target with
 * ChooseHelpTarget, then hands both to RouteToHelpEngines. That function translates the command
 * for HTML Help, and turns to WinHelp if no HTML Help call succeeded and the help type permits it.
 */
#include "ui/HelpRouting.h"

#include "util/FileUtils.h"

namespace lumadeck {

// No HTML Help library and no WinHelp: loading always fails, so the router reports failure and
// the caller falls back to the help page in the browser.
void* THelpEngine::LoadLibrary(const std::string&) {
    return nullptr;
}

HtmlHelpFunc THelpEngine::GetProcAddress(void*, const std::string&) {
    return {};
}

void THelpEngine::FreeLibrary(void*) {}

bool THelpEngine::WinHelp(WindowHandle, const std::string&, unsigned, HelpData) {
    return false;
}

// The callback runs for htAuto alone, so a check that loads the library costs nothing with the
// other types.
bool UseHtmlHelp(THelpType type, const std::function<bool()>& htmlHelpAvailable) {
    switch (type) {
    case htAuto:
        return htmlHelpAvailable();
    case htWinhelp:
        return false;
    case htHTMLhelp:
        return true;
    }
    return false;
}

// With application {1, "a.hlp"}, form {2, "f.hlp"} and router file "r.hlp" the result is {1,
// "r.hlp"}; without the router file it is {2, "f.hlp"}.
THelpTarget ChooseHelpTarget(const THelpTarget& application, const std::optional<THelpTarget>& form,
                             const std::string& routerHelpfile) {
    THelpTarget target = application;
    if (form && !form->File.empty()) target = *form;
    if (!routerHelpfile.empty()) target = {application.Window, routerHelpfile};
    return target;
}

std::optional<THtmlHelpCall> HtmlHelpCallFor(std::uint16_t command) {
    switch (command) {
    case HELP_CONTEXT:
    case HELP_CONTEXTPOPUP:
        return THtmlHelpCall{HH_HELP_CONTEXT, true, true};
    case HELP_QUIT:
        return THtmlHelpCall{HH_CLOSE_ALL, false, false};
    case HELP_INDEX:
    case HELP_FINDER:
        return THtmlHelpCall{HH_DISPLAY_TOC, true, false};
    case HELP_KEY:
        return THtmlHelpCall{HH_DISPLAY_INDEX, true, true};
    default:
        // HELP_SETPOPUP_POS, for one, ends here, which leaves the request to WinHelp.
        return std::nullopt;
    }
}

std::uint16_t WinHelpCommandFor(std::uint16_t command, TShowType showType) {
    if (command == HELP_CONTEXTPOPUP && showType == stMain) return HELP_CONTEXT;
    if (command == HELP_SETPOPUP_POS && showType == stMain) return 0;
    return command;
}

std::string WithHelpExtension(const std::string& file, const char* extension) {
    // For "guide.hlp" with the extension ".hlp", 9 - 4 = 5 characters stay, and ".chm" makes
    // "guide.chm".
    return file.substr(0, file.size() - FileExtension(file).size()) + extension;
}

bool RouteToHelpEngines(std::uint16_t command, HelpData data, THelpType helpType,
                        TShowType showType, bool useHtml, const THelpTarget& target,
                        const HtmlHelpFunc& htmlHelp, THelpEngine& engine) {
    bool done = false;
    if (useHtml && htmlHelp) {
        if (const auto call = HtmlHelpCallFor(command)) {
            // A named string, so the pointer from c_str() stays valid during the call.
            const std::string chm = WithHelpExtension(target.File, ".chm");
            done = htmlHelp(target.Window, call->PassFile ? chm.c_str() : nullptr, call->Command,
                            call->PassData ? data : 0) != 0;
        }
    }
    if (!done && helpType != htHTMLhelp) {
        const std::uint16_t winHelpCommand = WinHelpCommandFor(command, showType);
        if (winHelpCommand == 0)
            done = true;
        else
            done = engine.WinHelp(target.Window, WithHelpExtension(target.File, ".hlp"),
                                  winHelpCommand, data);
    }
    return done;
}

} // namespace lumadeck
