// Lumadeck.scr: start-up and shut-down of the screen saver on Windows.
#include "app/win32/ExceptionBox.h"
#include "app/win32/SaverForm.h"
#include "platform/win32/WindowMessageBridge.h"
#include "slideshow/SlideShow.h"
#include "util/CoreUtils.h"
#include "util/win32/WideText.h"

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <shellapi.h>
#include <string>
#include <vector>
#include <windows.h>

using namespace lumadeck;

namespace {

// The arguments as the system splits the command line (blanks separate, double quotes
// group), without the program's name, in UTF-8.
std::vector<std::string> CommandLineArguments() {
    std::vector<std::string> args;
    int count = 0;
    LPWSTR* list = CommandLineToArgvW(GetCommandLineW(), &count);
    if (!list) return args;
    for (int i = 1; i < count; ++i)
        args.push_back(Utf8FromWide(list[i]));
    LocalFree(list);
    return args;
}

} // namespace

int WINAPI WinMain(HINSTANCE, HINSTANCE, LPSTR, int) {
    const std::vector<std::string> args = CommandLineArguments();
    // Unit start-up: the program's folder is known from here on.
    (void)AppPath();

    int status = 0;
    {
        auto bridge = std::make_shared<WindowMessageBridge>();
        try {
            TSaverForm form(args, bridge);
            status = form.Run();
            // Shut-down: nothing waits for this thread any more, then the form goes (the show
            // is stopped, the host restores the system).
            bridge->Shutdown();
        } catch (const std::exception& error) {
            bridge->Shutdown();
            ShowExceptionBox(error);
            status = 1;
        }
    }
    // Every long step of a worker gives up at the stop, so this wait is short; the limit only
    // guards against a worker that hangs (in a network folder that does not answer, say).
    if (!TSlideShow::WaitForWorkers(std::chrono::seconds(5))) {
        std::fflush(nullptr);
        std::_Exit(status);
    }
    return status;
}
