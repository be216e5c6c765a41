/*
 * Routes the application's help requests to HTML Help or WinHelp. The router's constructor
 * installs RouteHelp as the application's help handler, and its destructor puts the earlier
 * handler back. A request passes the router's own OnHelp, then that earlier handler, then the
 * engines, with GetHelpTarget choosing window and file. The engine, the loaded library and its
 * entry point live in one HelpUnit that outlasts the router, so a later router finds the library
 * still loaded.
 */
#include "ui/HTMLhelpRouter.h"

#include "util/Errors.h"
#include "util/FileUtils.h"

#include <QWidget>

namespace lumadeck {
namespace {

// State shared by all routers (of which there is at most one).
struct HelpUnit {
    std::shared_ptr<THelpEngine> engine = std::make_shared<THelpEngine>();
    THTMLhelpRouter* routerInstance = nullptr;
    void* htmlHelpLib = nullptr;
    HtmlHelpFunc htmlHelpProc;

    void FreeLibrary() {
        if (htmlHelpLib) engine->FreeLibrary(htmlHelpLib);
        htmlHelpLib = nullptr;
        // The entry point goes with the handle, since it must not be called once the library is
        // unloaded. With both null, a second call frees nothing.
        htmlHelpProc = nullptr;
    }
    // The library stays loaded until the program ends.
    ~HelpUnit() { FreeLibrary(); }
};

HelpUnit& Unit() {
    static HelpUnit unit;
    return unit;
}

std::string WithExtension(const std::string& file, const char* extension) {
    return file.substr(0, file.size() - FileExtension(file).size()) + extension;
}

} // namespace

// This system has no HTML Help library: loading it always fails, so the router reports failure
// and the caller falls back to the help page in the browser.
void* THelpEngine::LoadLibrary(const std::string&) {
    return nullptr;
}

HtmlHelpFunc THelpEngine::GetProcAddress(void*, const std::string&) {
    return {};
}

void THelpEngine::FreeLibrary(void*) {}

bool THelpEngine::WinHelp(WindowHandle, const std::string&, unsigned, HelpData) {
    return false; // no WinHelp on this system
}

// Frees the library through the outgoing engine before the swap, so no handle reaches an engine
// that did not load it. Returns the previous engine so the caller can put it back; null selects
// the default one.
std::shared_ptr<THelpEngine> SetHelpEngine(std::shared_ptr<THelpEngine> engine) {
    auto& unit = Unit();
    unit.FreeLibrary();
    if (!engine) engine = std::make_shared<THelpEngine>();
    std::swap(unit.engine, engine);
    return engine;
}

THTMLhelpRouter::THTMLhelpRouter(QObject* owner) : QObject(owner) {
    // Runs before the handler is touched: if it throws, the existing router's handler stays
    // installed.
    CheckSingleInstance();
    FOldOnHelp = ApplicationOnHelp();
    SetApplicationOnHelp([this](std::uint16_t command, HelpData data, bool& callHelp) {
        return RouteHelp(command, data, callHelp);
    });
    Unit().routerInstance = this;
    FShowType = stDefault;
}

THTMLhelpRouter::~THTMLhelpRouter() {
    auto& unit = Unit();
    if (unit.routerInstance != this) return;
    SetApplicationOnHelp(FOldOnHelp);
    unit.routerInstance = nullptr;
}

void THTMLhelpRouter::CheckSingleInstance() {
    if (Unit().routerInstance) throw Error("Multiple instances of THTMLhelpRouter are not allowed");
}

THTMLhelpRouter* THTMLhelpRouter::Instance() {
    return Unit().routerInstance;
}

void THTMLhelpRouter::SetHelpType(THelpType value) {
    if (value == FHelpType) return;
    FHelpType = value;
    if (value == htAuto || value == htHTMLhelp) LoadHtmlHelp();
}

// A failed load leaves the handle null, so the next call tries again; a loaded library is kept.
// True means only that the library loaded, not that HtmlHelpA was found in it, which is what
// HtmlHelpAvailable() reports.
bool THTMLhelpRouter::LoadHtmlHelp() {
    auto& unit = Unit();
    if (!unit.htmlHelpLib) {
        unit.htmlHelpProc = nullptr;
        unit.htmlHelpLib = unit.engine->LoadLibrary("HHCTRL.OCX");
        if (unit.htmlHelpLib)
            unit.htmlHelpProc = unit.engine->GetProcAddress(unit.htmlHelpLib, "HtmlHelpA");
    }
    return unit.htmlHelpLib != nullptr;
}

bool THTMLhelpRouter::HtmlHelpAvailable() {
    if (!Unit().htmlHelpLib) LoadHtmlHelp();
    return static_cast<bool>(Unit().htmlHelpProc);
}

// The active form wins. Without one the router's owner stands in, and it must then be a top-level
// widget or the call throws; with no owner the result is null and the application's target stands.
QWidget* THTMLhelpRouter::GetHelpForm() const {
    if (QWidget* active = ActiveForm()) return active;
    QObject* owner = parent();
    if (!owner) return nullptr;
    auto* form = qobject_cast<QWidget*>(owner);
    if (!form || !form->isWindow()) throw Error("Ungültige Typumwandlung");
    return form;
}

// Later sources overwrite earlier ones: application, form, then FHelpfile. Window and File are
// filled in even when the result is false, because RouteHelp needs them for WinHelp too.
bool THTMLhelpRouter::GetHelpTarget(WindowHandle& Window, std::string& File) {
    bool useHtml = false;
    switch (FHelpType) {
    case htAuto:
        useHtml = HtmlHelpAvailable();
        break;
    case htWinhelp:
        useHtml = false;
        break;
    case htHTMLhelp:
        useHtml = true;
        break;
    }
    File = ApplicationHelpFile();
    Window = ApplicationWindow();
    // The created test comes before winId(), which would otherwise force a native window into
    // being.
    if (QWidget* form = GetHelpForm();
        form && form->testAttribute(Qt::WA_WState_Created) && !FormHelpFile(form).empty()) {
        Window = static_cast<WindowHandle>(form->winId());
        File = FormHelpFile(form);
    }
    if (!FHelpfile.empty()) {
        File = FHelpfile;
        Window = ApplicationWindow();
    }
    return useHtml;
}

bool THTMLhelpRouter::RouteHelp(std::uint16_t Command, HelpData Data, bool& CallHelp) {
    bool result = false;
    if (OnHelp) {
        result = OnHelp(Command, Data, CallHelp);
        // A handler that leaves CallHelp true passes the request on, and its result is dropped.
        if (!CallHelp) return result;
    }
    if (FOldOnHelp) {
        result = FOldOnHelp(Command, Data, CallHelp);
        if (!CallHelp) return result;
    }

    bool done = false;
    WindowHandle window = 0;
    std::string file;
    if (GetHelpTarget(window, file)) {
        const std::string chm = WithExtension(file, ".chm");
        const HtmlHelpFunc proc = Unit().htmlHelpProc;
        if (proc) {
            switch (Command) {
            case HELP_CONTEXT:
            case HELP_CONTEXTPOPUP:
                done = proc(window, chm.c_str(), HH_HELP_CONTEXT, Data) != 0;
                break;
            case HELP_QUIT:
                done = proc(window, nullptr, HH_CLOSE_ALL, 0) != 0;
                break;
            case HELP_INDEX:
            case HELP_FINDER:
                done = proc(window, chm.c_str(), HH_DISPLAY_TOC, 0) != 0;
                break;
            case HELP_KEY:
                done = proc(window, chm.c_str(), HH_DISPLAY_INDEX, Data) != 0;
                break;
            default:
                break; // no HTML Help counterpart
            }
        }
    }

    if (!done && FHelpType != htHTMLhelp) {
        // WinHelp fallback; with stMain, pop-ups go to the main help window.
        std::uint16_t command = Command;
        if (command == HELP_CONTEXTPOPUP && FShowType == stMain) command = HELP_CONTEXT;
        if (command == HELP_SETPOPUP_POS && FShowType == stMain) command = 0;
        if (command == 0)
            done = true;
        else
            done = Unit().engine->WinHelp(window, WithExtension(file, ".hlp"), command, Data);
    }

    // Cleared even when nothing worked, so only the return value tells of a failure.
    CallHelp = false;
    return done;
}

bool THTMLhelpRouter::ShowHelpContents() {
    return ApplicationHelpCommand(HELP_FINDER, 0);
}

} // namespace lumadeck
