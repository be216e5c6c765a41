#pragma once
// The help router of the Win32 dialog: every help request goes to HTML Help ("HHCTRL.OCX",
// loaded at run time with the system's normal library search, entry point "HtmlHelpA"), and to
// WinHelp only where the help type allows. The decisions are the shared ones of HelpRouting;
// this class feeds them the system's engines, the application's help file and its window.
#include "ui/HelpRouting.h"

#include <memory>
#include <string>
#include <windows.h>

namespace lumadeck {

// The system's help engines: LoadLibraryA, GetProcAddress, FreeLibrary and WinHelpA.
class TWin32HelpEngine : public THelpEngine {
public:
    void* LoadLibrary(const std::string& name) override;
    HtmlHelpFunc GetProcAddress(void* library, const std::string& name) override;
    void FreeLibrary(void* library) override;
    bool WinHelp(WindowHandle window, const std::string& file, unsigned command,
                 HelpData data) override;
};

class TWinHelpRouter {
public:
    // `application`: the program's main window, the owner of the help window. The help type
    // is HTML Help only, and the library is loaded at once.
    explicit TWinHelpRouter(HWND application, std::shared_ptr<THelpEngine> engine = nullptr);
    ~TWinHelpRouter();

    THelpType HelpType() const { return FHelpType; }
    // Changing it to htAuto or htHTMLhelp loads the library.
    void SetHelpType(THelpType type);
    TShowType ShowType() const { return FShowType; }
    void SetShowType(TShowType type) { FShowType = type; }
    const std::string& Helpfile() const { return FHelpfile; }
    void SetHelpfile(std::string file) { FHelpfile = std::move(file); }

    // HELP_FINDER with data 0: the table of contents of the help file.
    bool ShowHelpContents();
    // One help request; true when it was done.
    bool RouteHelp(std::uint16_t command, HelpData data);
    // Loads the library unless it is loaded; true when it is. A failed load is retried.
    bool LoadHtmlHelp();
    bool HtmlHelpAvailable();

private:
    HWND FApplication;
    std::shared_ptr<THelpEngine> FEngine;
    THelpType FHelpType = htAuto;
    TShowType FShowType = stDefault;
    std::string FHelpfile;
    void* FLibrary = nullptr;
    HtmlHelpFunc FHtmlHelp;
};

} // namespace lumadeck
