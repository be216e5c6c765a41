// Lumadeck: start-up and shut-down of the program.
#include "app/posix/SessionBus.h"
#include "app/qt/Application.h"
#include "app/qt/MainForm.h"
#include "app/qt/PlatformChoice.h"
#include "app/qt/SignalPipe.h"
#include "platform/qt/QtUiBridge.h"
#include "saverhost/SaverCommandLine.h"
#include "slideshow/SlideShow.h"
#include "ui/qt/ApplicationHelp.h"
#include "ui/qt/GermanQtTexts.h"
#include "util/CoreUtils.h"

#include <chrono>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#ifdef __GLIBC__
#include <malloc.h>
#endif
#include <memory>
#include <string>
#include <vector>

using namespace lumadeck;

namespace {

// Without its window system there is nothing to show on: Qt's platform then ends the program
// with a fatal message while the application starts. It is said in the program's words
// instead, in one line with status 1 (Qt itself would abort). Asking the display first would
// cost a connection of its own at every start.
// Qt's own messages while it starts are held back until it has started, so that a failure is
// that one line alone.
QtMessageHandler GQtMessages = nullptr;
std::string GNoPlatformMessage;
QStringList GHeldMessages;

void EndWithoutDisplay(QtMsgType type, const QMessageLogContext& context, const QString& text) {
    if (type == QtFatalMsg) {
        std::fprintf(stderr, "lumadeck: %s\n", GNoPlatformMessage.c_str());
        std::fflush(nullptr);
        std::_Exit(1);
    }
    GHeldMessages.append(qFormatLogMessage(type, context, text));
}

void ReleaseHeldMessages() {
    qInstallMessageHandler(GQtMessages);
    for (const QString& text : GHeldMessages)
        std::fprintf(stderr, "%s\n", text.toLocal8Bit().constData());
    GHeldMessages.clear();
}

// What is said when the chosen platform cannot start.
std::string NoPlatformMessage(const TPlatformChoice& platform, bool needsX11) {
    auto env = [](const char* name) {
        const char* value = std::getenv(name);
        return std::string(value ? value : "");
    };
    if (platform.UsesX11)
        return "cannot open the X display \"" + env("DISPLAY") + "\"; " +
               (needsX11 ? "the preview and hosted modes draw into X11 windows and need one."
                         : "the saver needs an X11 or Wayland session (or Xvfb).");
    if (platform.WaylandOnly)
        return "cannot connect to the Wayland display \"" + env("WAYLAND_DISPLAY") +
               "\" (Qt's Wayland platform is the Debian package qt6-wayland).";
    return {};
}

} // namespace

int main(int argc, char** argv) {
#ifdef __GLIBC__
    // Pictures and their rows are large blocks that come and go. glibc serves a block above a
    // threshold from memory of its own, given back when the block is freed, but raises that
    // threshold to the largest block freed so far, after which pictures stay in the heap when
    // freed; and each thread that allocates (drawing, decoding, decode-ahead, the index) gets
    // a heap of its own, which the others do not reuse. A fixed threshold and two heaps keep
    // the peak memory near what is in use (measured: 96 -> 85 MiB at 1920 x 1080 with 24 MP
    // HEIF pictures).
    mallopt(M_MMAP_THRESHOLD, 1 << 20);
    mallopt(M_ARENA_MAX, 2);
#endif
    // Hosts end savers with SIGTERM at any moment, start-up included.
    SignalPipe::EndAtOnceUntilEventLoop();

    // The command line as the system passes it, before Qt looks at it.
    std::vector<std::string> args(argv + 1, argv + argc);
    TSaverCommandLine cmd = ParseSaverCommandLine(args, std::getenv("XSCREENSAVER_WINDOW"));
    if (!cmd.Error.empty()) {
        std::fprintf(stderr, "lumadeck: %s\n", cmd.Error.c_str());
        return 1;
    }

    // The saver modes show pictures and start no other program: no session bus is started
    // for them (the options dialog keeps the desktop's way, its help opens a browser). They
    // draw with QPainter alone, so Qt's OpenGL integration for X11 is not loaded either, and
    // they take no text, so no input method is loaded and set up (values the user set stay).
    const std::string letter = RunModeLetter(cmd.Args);
    if (cmd.Hosted() || letter == "S" || letter == "P") {
        AvoidStartingASessionBus();
        setenv("QT_XCB_GL_INTEGRATION", "none", 0);
        setenv("QT_IM_MODULE", "none", 0);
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
    GNoPlatformMessage = NoPlatformMessage(platform, cmd.NeedsX11());
    // xsecurelock sends its saver SIGUSR1 to ask for a fresh start after its password prompt
    // (when so configured); the show simply goes on instead of the process dying of it.
    if (cmd.Hosted()) std::signal(SIGUSR1, SIG_IGN);
    int qtArgc = static_cast<int>(qtArgs.size());
    qtArgs.push_back(nullptr);

    // Unit start-up: the program's folder is known from here on.
    (void)AppPath();

    const bool sayNoPlatform = !GNoPlatformMessage.empty();
    if (sayNoPlatform) GQtMessages = qInstallMessageHandler(EndWithoutDisplay);
    TApplication app(qtArgc, qtArgs.data());
    if (sayNoPlatform) ReleaseHeldMessages();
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
        // Hosts end savers with SIGTERM; it, SIGINT and SIGHUP close the form as the user would.
        SignalPipe signalPipe([](int) {
            if (MainForm)
                MainForm->close();
            else
                QCoreApplication::exit(0);
        });
        try {
            std::optional<TWindowHandle> host;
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
    // Every long step of a worker gives up at the stop, so this wait is short; the limit only
    // guards against a worker that hangs (in a file system that does not answer, say).
    if (!TSlideShow::WaitForWorkers(std::chrono::seconds(5))) {
        // Leave without tearing down what the hanging worker uses.
        std::fflush(nullptr);
        std::_Exit(status);
    }
    return status;
}
