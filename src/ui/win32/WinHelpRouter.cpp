/*
 * Connects the shared help routing to the Win32 help functions. The router loads the HTML Help
 * library through its engine and keeps both the library handle and the callable entry point;
 * RouteHelp then settles whether HTML Help is used, picks the window and file, and hands
 * everything to RouteToHelpEngines. File names are converted from UTF-8 just before each system
 * call.
 */
#include "ui/win32/WinHelpRouter.h"

#include "util/win32/WideText.h"

namespace lumadeck {

namespace {

// The application's own help file, without a folder; the router's file overrides it.
constexpr char ApplicationHelpFile[] = "Lumadeck.chm";

// A UTF-8 text in the system's code page, which the "A" entry points take.
std::string SystemCodePage(const char* text) {
    const std::wstring wide = WideFromUtf8(text);
    // A length of -1 includes the terminating zero in the count: "abc" gives 4, and the resize
    // below brings the result back to 3.
    const int size = WideCharToMultiByte(CP_ACP, 0, wide.c_str(), -1, nullptr, 0, nullptr, nullptr);
    if (size <= 0) return {};
    std::string result(static_cast<std::size_t>(size), '\0');
    WideCharToMultiByte(CP_ACP, 0, wide.c_str(), -1, result.data(), size, nullptr, nullptr);
    result.resize(static_cast<std::size_t>(size - 1));
    return result;
}

} // namespace

void* TWin32HelpEngine::LoadLibrary(const std::string& name) {
    return reinterpret_cast<void*>(::LoadLibraryA(name.c_str()));
}

HtmlHelpFunc TWin32HelpEngine::GetProcAddress(void* library, const std::string& name) {
    using HtmlHelpAFunc = HWND(WINAPI*)(HWND, LPCSTR, UINT, DWORD_PTR);
    const auto entry = reinterpret_cast<HtmlHelpAFunc>(
        reinterpret_cast<void*>(::GetProcAddress(static_cast<HMODULE>(library), name.c_str())));
    // An empty function is what makes HtmlHelpAvailable answer false.
    if (!entry) return {};
    // The function holds only the bare entry address, so it may be called only while the library
    // stays loaded.
    return [entry](WindowHandle window, const char* file, unsigned command, std::uintptr_t data) {
        // A null file stays null in the call below instead of becoming an empty name.
        const std::string name = file ? SystemCodePage(file) : std::string();
        return reinterpret_cast<WindowHandle>(entry(reinterpret_cast<HWND>(window),
                                                    file ? name.c_str() : nullptr, command,
                                                    static_cast<DWORD_PTR>(data)));
    };
}

void TWin32HelpEngine::FreeLibrary(void* library) {
    if (library) ::FreeLibrary(static_cast<HMODULE>(library));
}

bool TWin32HelpEngine::WinHelp(WindowHandle window, const std::string& file, unsigned command,
                               HelpData data) {
    return ::WinHelpA(reinterpret_cast<HWND>(window), SystemCodePage(file.c_str()).c_str(), command,
                      static_cast<ULONG_PTR>(data)) != FALSE;
}

TWinHelpRouter::TWinHelpRouter(HWND application, std::shared_ptr<THelpEngine> engine)
    : FApplication(application),
      FEngine(engine ? std::move(engine) : std::make_shared<TWin32HelpEngine>()) {
    // FHelpType starts as htAuto, so this counts as a change and loads the library at once.
    SetHelpType(htHTMLhelp);
}

TWinHelpRouter::~TWinHelpRouter() {
    // The entry point lies inside the library, so it is dropped before the library is freed.
    FHtmlHelp = {};
    FEngine->FreeLibrary(FLibrary);
}

void TWinHelpRouter::SetHelpType(THelpType type) {
    if (type == FHelpType) return;
    FHelpType = type;
    if (type == htAuto || type == htHTMLhelp) LoadHtmlHelp();
}

bool TWinHelpRouter::LoadHtmlHelp() {
    if (!FLibrary) {
        FHtmlHelp = {};
        FLibrary = FEngine->LoadLibrary("HHCTRL.OCX");
        // If the entry point is missing the library stays loaded: LoadHtmlHelp returns true while
        // HtmlHelpAvailable returns false.
        if (FLibrary) FHtmlHelp = FEngine->GetProcAddress(FLibrary, "HtmlHelpA");
    }
    return FLibrary != nullptr;
}

bool TWinHelpRouter::HtmlHelpAvailable() {
    if (!FLibrary) LoadHtmlHelp();
    return static_cast<bool>(FHtmlHelp);
}

bool TWinHelpRouter::ShowHelpContents() {
    return RouteHelp(HELP_FINDER, 0);
}

bool TWinHelpRouter::RouteHelp(std::uint16_t command, HelpData data) {
    // Passed as a function, so the library is tried only if the decision asks for it.
    const bool useHtml = UseHtmlHelp(FHelpType, [this] { return HtmlHelpAvailable(); });
    const WindowHandle window = reinterpret_cast<WindowHandle>(FApplication);
    const THelpTarget target =
        ChooseHelpTarget(THelpTarget{window, ApplicationHelpFile}, std::nullopt, FHelpfile);
    return RouteToHelpEngines(command, data, FHelpType, FShowType, useHtml, target, FHtmlHelp,
                              *FEngine);
}

} // namespace lumadeck
