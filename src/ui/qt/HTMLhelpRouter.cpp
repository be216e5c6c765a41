/*
 * Puts a router in front of the application's help handler and sends each request through the
 * user's handler, then the replaced handler, then the help engines. A request moves on while
 * CallHelp stays true. The engine, the loaded library, its entry point and the installed router
 * live in one static unit, so they outlast any single router.
 */
#include "ui/qt/HTMLhelpRouter.h"

#include "util/Errors.h"

#include <QWidget>
#include <optional>

namespace lumadeck {
namespace {

// State shared by all routers (of which there is at most one).
struct HelpUnit {
    std::shared_ptr<THelpEngine> engine = std::make_shared<THelpEngine>();
    THTMLhelpRouter* routerInstance = nullptr;
    void* htmlHelpLib = nullptr;
    HtmlHelpFunc htmlHelpProc;

    // The handle must go back to the engine that loaded it, and the entry point is cleared with it
    // because it points into that library.
    void FreeLibrary() {
        if (htmlHelpLib) engine->FreeLibrary(htmlHelpLib);
        htmlHelpLib = nullptr;
        htmlHelpProc = nullptr;
    }
    // The library stays loaded until the program ends.
    ~HelpUnit() { FreeLibrary(); }
};

HelpUnit& Unit() {
    static HelpUnit unit;
    return unit;
}

} // namespace

std::shared_ptr<THelpEngine> SetHelpEngine(std::shared_ptr<THelpEngine> engine) {
    auto& unit = Unit();
    // Freed before the swap, while the engine that loaded the library is still in place.
    unit.FreeLibrary();
    if (!engine) engine = std::make_shared<THelpEngine>();
    std::swap(unit.engine, engine);
    return engine;
}

THTMLhelpRouter::THTMLhelpRouter(QObject* owner) : QObject(owner) {
    // Checked before anything is installed, so a throw leaves the existing router and handler
    // untouched. The handler installed below captures this, which is why the destructor has to
    // take it out again.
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

// True needs the entry point as well as the library, so a library that loads without HtmlHelpA
// does not count.
bool THTMLhelpRouter::HtmlHelpAvailable() {
    if (!Unit().htmlHelpLib) LoadHtmlHelp();
    return static_cast<bool>(Unit().htmlHelpProc);
}

QWidget* THTMLhelpRouter::GetHelpForm() const {
    if (QWidget* active = ActiveForm()) return active;
    QObject* owner = parent();
    if (!owner) return nullptr;
    auto* form = qobject_cast<QWidget*>(owner);
    if (!form || !form->isWindow()) throw Error("Ungültige Typumwandlung");
    return form;
}

bool THTMLhelpRouter::GetHelpTarget(WindowHandle& Window, std::string& File) {
    const bool useHtml = UseHtmlHelp(FHelpType, [] { return HtmlHelpAvailable(); });
    // winId() would create a native window for a form that has none yet, so such a form is left
    // out as a target.
    std::optional<THelpTarget> formTarget;
    if (QWidget* form = GetHelpForm(); form && form->testAttribute(Qt::WA_WState_Created))
        formTarget = THelpTarget{static_cast<WindowHandle>(form->winId()), FormHelpFile(form)};
    const THelpTarget target =
        ChooseHelpTarget({ApplicationWindow(), ApplicationHelpFile()}, formTarget, FHelpfile);
    Window = target.Window;
    File = target.File;
    return useHtml;
}

bool THTMLhelpRouter::RouteHelp(std::uint16_t Command, HelpData Data, bool& CallHelp) {
    bool result = false;
    // A handler ends the request by clearing CallHelp. If it leaves CallHelp true, its result is
    // replaced by that of the next stage.
    if (OnHelp) {
        result = OnHelp(Command, Data, CallHelp);
        if (!CallHelp) return result;
    }
    if (FOldOnHelp) {
        result = FOldOnHelp(Command, Data, CallHelp);
        if (!CallHelp) return result;
    }
    THelpTarget target;
    // Must come before the entry point is copied, since choosing the target may load the library
    // and set it.
    const bool useHtml = GetHelpTarget(target.Window, target.File);
    // Copies: an engine call may replace the engine.
    const HtmlHelpFunc proc = Unit().htmlHelpProc;
    const std::shared_ptr<THelpEngine> engine = Unit().engine;
    const bool done =
        RouteToHelpEngines(Command, Data, FHelpType, FShowType, useHtml, target, proc, *engine);
    // The request counts as dealt with even when no engine managed it; the result alone reports
    // success.
    CallHelp = false;
    return done;
}

bool THTMLhelpRouter::ShowHelpContents() {
    return ApplicationHelpCommand(HELP_FINDER, 0);
}

} // namespace lumadeck
