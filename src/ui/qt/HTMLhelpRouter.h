#pragma once
// THTMLhelpRouter: the application's help handler. It sits on the main form and routes every
// help request of the application (a WinHelp command with a data value) to HTML Help, and to
// WinHelp only where its settings allow. The HTML Help library ("HHCTRL.OCX") is looked up at
// run time, so the program runs where it is missing, which on Linux is always: there the router
// reports failure and the caller falls back to the HTML page in the browser.
//
// Only one router may exist at a time. UI thread only.
#include "ui/HelpRouting.h"
#include "ui/qt/ApplicationHelp.h"

#include <QObject>
#include <cstdint>
#include <memory>
#include <string>

class QWidget;

namespace lumadeck {

// Replaces the engine (nullptr: the default one). A library loaded through the previous engine
// is freed first, so the next need loads it again. Returns the previous engine.
std::shared_ptr<THelpEngine> SetHelpEngine(std::shared_ptr<THelpEngine> engine);

class THTMLhelpRouter : public QObject {
public:
    // Installs the router as the application's help handler, remembering the handler it
    // replaces. Throws Error "Multiple instances of THTMLhelpRouter are not allowed" when a
    // router is installed already; that one stays installed.
    explicit THTMLhelpRouter(QObject* owner);
    // Puts the remembered handler back (or none) and lets a new router be created.
    ~THTMLhelpRouter() override;

    THTMLhelpRouter(const THTMLhelpRouter&) = delete;
    THTMLhelpRouter& operator=(const THTMLhelpRouter&) = delete;

    // Which engine may be used. Changing it to htAuto or htHTMLhelp loads the library at once.
    THelpType HelpType() const { return FHelpType; }
    void SetHelpType(THelpType value);
    // Only stMain has an effect: WinHelp pop-up requests go to the main help window.
    TShowType ShowType() const { return FShowType; }
    void SetShowType(TShowType value) { FShowType = value; }
    // Overrides the application's and the active form's help file when not empty.
    const std::string& Helpfile() const { return FHelpfile; }
    void SetHelpfile(std::string value) { FHelpfile = std::move(value); }
    // Always "2.02"; setting it changes nothing.
    std::string Version() const { return "2.02"; }
    void SetVersion(const std::string&) {}

    // The user's own handler, asked first.
    HelpHandler OnHelp;

    // Sends HELP_FINDER with data 0 through the application's help dispatch.
    bool ShowHelpContents();
    // The application's help handler.
    bool RouteHelp(std::uint16_t Command, HelpData Data, bool& CallHelp);
    // Chooses owner window and help file; returns whether HTML Help is to be tried.
    bool GetHelpTarget(WindowHandle& Window, std::string& File);
    // The active form, else the owner. Throws Error when there is no active form and the owner
    // is something other than a form.
    QWidget* GetHelpForm() const;

    static bool HtmlHelpAvailable();
    // Loads the library unless it is loaded; true when it is. A failed load is retried next time.
    static bool LoadHtmlHelp();
    // The installed router, or nullptr.
    static THTMLhelpRouter* Instance();

private:
    static void CheckSingleInstance();

    HelpHandler FOldOnHelp;
    THelpType FHelpType = htAuto;
    TShowType FShowType = stDefault;
    std::string FHelpfile;
};

} // namespace lumadeck
