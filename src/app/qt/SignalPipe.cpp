#include "app/qt/SignalPipe.h"

#include <QSocketNotifier>
#include <QTimer>
#include <cerrno>
#include <csignal>
#include <fcntl.h>
#include <unistd.h>

namespace lumadeck {

namespace {

int GPipe[2] = {-1, -1};
struct sigaction GOldTerm, GOldInt, GOldHup;
// Set once an event loop has taken its first event; until then a signal ends the program.
volatile sig_atomic_t GLoopRunning = 0;

void EndNow(int) {
    _exit(0);
}

void OnSignal(int sig) {
    if (!GLoopRunning) _exit(0);
    int saved = errno;
    unsigned char byte = static_cast<unsigned char>(sig);
    if (GPipe[1] >= 0) {
        ssize_t ignored = write(GPipe[1], &byte, 1);
        (void)ignored;
    }
    errno = saved;
}

} // namespace

void SignalPipe::EndAtOnceUntilEventLoop() {
    struct sigaction sa {};
    sa.sa_handler = EndNow;
    sigemptyset(&sa.sa_mask);
    sigaction(SIGTERM, &sa, nullptr);
    sigaction(SIGINT, &sa, nullptr);
    sigaction(SIGHUP, &sa, nullptr);
}

SignalPipe::SignalPipe(std::function<void(int)> onSignal) : FOnSignal(std::move(onSignal)) {
    // The first event any loop takes: from then on the pipe is read.
    QTimer::singleShot(0, [] { GLoopRunning = 1; });
    if (pipe2(GPipe, O_CLOEXEC | O_NONBLOCK) != 0) return;
    FNotifier = std::make_unique<QSocketNotifier>(GPipe[0], QSocketNotifier::Read);
    QObject::connect(FNotifier.get(), &QSocketNotifier::activated, [this] {
        unsigned char byte;
        while (read(GPipe[0], &byte, 1) == 1)
            if (FOnSignal) FOnSignal(byte);
    });
    struct sigaction sa {};
    sa.sa_handler = OnSignal;
    sigemptyset(&sa.sa_mask);
    sa.sa_flags = SA_RESTART;
    sigaction(SIGTERM, &sa, &GOldTerm);
    sigaction(SIGINT, &sa, &GOldInt);
    sigaction(SIGHUP, &sa, &GOldHup); // the terminal or session went away
}

SignalPipe::~SignalPipe() {
    if (GPipe[0] < 0) return;
    sigaction(SIGTERM, &GOldTerm, nullptr);
    sigaction(SIGINT, &GOldInt, nullptr);
    sigaction(SIGHUP, &GOldHup, nullptr);
    FNotifier.reset();
    close(GPipe[0]);
    close(GPipe[1]);
    GPipe[0] = GPipe[1] = -1;
}

} // namespace lumadeck
