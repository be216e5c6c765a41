// Lumadeck: start-up and shut-down of the program.
#include "Application.h"
#include "ApplicationHelp.h"
#include "CoreUtils.h"
#include "GermanQtTexts.h"
#include "MainForm.h"
#include "PlatformChoice.h"
#include "QtUiBridge.h"
#include "SaverCommandLine.h"
#include "SignalPipe.h"
#include "SlideShow.h"

#include <QCoreApplication>
#include <QDir>
#include <X11/Xlib.h>
#include <chrono>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <string>
#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>
#include <vector>

using namespace lumadeck;

namespace {

// Whether an X display can be opened; name is $DISPLAY, for the message when it cannot.
bool XDisplayReachable(std::string& name) {
    const char* env = std::getenv("DISPLAY");
    name = env ? env : "";
    Display* d = XOpenDisplay(nullptr);
    if (!d) return false;
    XCloseDisplay(d);
    return true;
}

// Whether the Wayland compositor of $WAYLAND_DISPLAY takes connections (Qt would abort when it
// does not and no other platform is left to try).
bool WaylandDisplayReachable() {
    const char* name = std::getenv("WAYLAND_DISPLAY");
    if (!name || !*name) return false;
    std::string path = name;
    if (path.front() != '/') {
        const char* runtime = std::getenv("XDG_RUNTIME_DIR");
        if (!runtime || !*runtime) return false;
        path = std::string(runtime) + "/" + path;
    }
    sockaddr_un address{};
    if (path.size() >= sizeof address.sun_path) return false;
    address.sun_family = AF_UNIX;
    std::memcpy(address.sun_path, path.c_str(), path.size() + 1);
    int fd = socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
    if (fd < 0) return false;
    bool ok = connect(fd, reinterpret_cast<sockaddr*>(&address), sizeof address) == 0;
    close(fd);
    return ok;
}

// Whether Qt's Wayland platform plugin is installed (Debian: qt6-wayland); without it, and
// with no other platform left to try, Qt would abort.
bool WaylandPlatformInstalled() {
    for (const QString& path : QCoreApplication::libraryPaths()) {
        QDir platforms(path + QStringLiteral("/platforms"));
        if (!platforms.entryList({QStringLiteral("libqwayland*")}, QDir::Files).isEmpty())
            return true;
    }
    return false;
}

} // namespace

int main(int argc, char** argv) {
    // Hosts end savers with SIGTERM at any moment, start-up included.
    SignalPipe::EndAtOnceUntilEventLoop();

    // The command line as the system passes it, before Qt looks at it.
    std::vector<std::string> args(argv + 1, argv + argc);
    TSaverCommandLine cmd = ParseSaverCommandLine(args, std::getenv("XSCREENSAVER_WINDOW"));
    if (!cmd.Error.empty()) {
        std::fprintf(stderr, "lumadeck: %s\n", cmd.Error.c_str());
        return 1;
    }

    // The session decides the window system (tests choose the offscreen platform themselves).
    TPlatformChoice platform =
        ChoosePlatform(cmd.NeedsX11(), std::getenv("QT_QPA_PLATFORM"),
                       std::getenv("WAYLAND_DISPLAY"), std::getenv("DISPLAY"));
    std::vector<char*> qtArgs(argv, argv + argc);
    static char platformOption[] = "-platform";
    if (!platform.Platform.empty()) {
        qtArgs.push_back(platformOption);
        qtArgs.push_back(platform.Platform.data());
    }
    if (platform.UsesX11) {
        std::string display;
        if (!XDisplayReachable(display)) {
            std::string which = display.empty()
                                    ? std::string("there is no X display (DISPLAY is not set)")
                                    : "the X display \"" + display + "\" cannot be opened";
            if (cmd.NeedsX11())
                std::fprintf(stderr,
                             "lumadeck: the preview and hosted modes draw into X11 windows, but "
                             "%s.\n",
                             which.c_str());
            else
                std::fprintf(stderr,
                             "lumadeck: the saver needs an X11 or Wayland session (or Xvfb), but "
                             "%s.\n",
                             which.c_str());
            return 1;
        }
    } else if (platform.WaylandOnly) {
        if (!WaylandDisplayReachable()) {
            std::fprintf(stderr, "lumadeck: cannot connect to the Wayland display \"%s\".\n",
                         std::getenv("WAYLAND_DISPLAY") ? std::getenv("WAYLAND_DISPLAY") : "");
            return 1;
        }
        if (!WaylandPlatformInstalled()) {
            std::fprintf(stderr, "lumadeck: this Wayland session needs Qt's Wayland platform "
                                 "(Debian package qt6-wayland), which is not installed.\n");
            return 1;
        }
    }
    // xsecurelock sends its saver SIGUSR1 to ask for a fresh start after its password prompt
    // (when so configured); the show simply goes on instead of the process dying of it.
    if (cmd.Hosted()) std::signal(SIGUSR1, SIG_IGN);
    int qtArgc = static_cast<int>(qtArgs.size());
    qtArgs.push_back(nullptr);

    // Unit start-up: the program's folder is known from here on.
    (void)AppPath();

    TApplication app(qtArgc, qtArgs.data());
    QApplication::setApplicationName(QString::fromUtf8(ApplicationTitle));
    InstallGermanQtTexts(app);
    // The main form alone decides when the program ends (a form inside a foreign window
    // cannot "close" as Qt counts it).
    QApplication::setQuitOnLastWindowClosed(false);
    SetApplicationHelpFile(ApplicationHelpFileName);

    auto bridge = std::make_shared<QtUiBridge>();
    int status = 0;
    {
        std::unique_ptr<TMainForm> form;
        // Hosts end savers with SIGTERM; both signals close the form as the user would.
        SignalPipe signalPipe([](int) {
            if (MainForm)
                MainForm->close();
            else
                QCoreApplication::exit(0);
        });
        try {
            std::optional<TWindowId> host;
            if (cmd.Hosted()) host = HostedWindow(cmd, std::getenv("XSCREENSAVER_WINDOW"));
            form = std::make_unique<TMainForm>(cmd.Hosted() ? std::vector<std::string>{} : cmd.Args,
                                               bridge, nullptr, nullptr, host);
            bridge->SetOwner(form.get());
            if (host && !form->Hosting()) {
                std::fprintf(stderr, "lumadeck: there is no window 0x%lx to draw into.\n",
                             static_cast<unsigned long>(*host));
                status = 1;
            } else {
                // The message loop shows the main form first (a host's window is drawn into
                // directly instead).
                if (!host) form->show();
                status = QApplication::exec();
            }
        } catch (const std::exception& error) {
            ShowException(error);
            status = 1;
        }
        // Shut-down: nothing waits for the UI thread any more, the form and its components go
        // (the slideshow is stopped, the host restores the desktop), then the workers end.
        bridge->Shutdown();
        form.reset();
    }
    if (!TSlideShow::WaitForWorkers(std::chrono::milliseconds(1500))) {
        // A worker still busy in a long decode: leave without tearing down what it uses.
        std::fflush(nullptr);
        std::_Exit(status);
    }
    return status;
}
