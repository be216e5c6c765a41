#pragma once
// SIGTERM, SIGINT and SIGHUP brought into the Qt event loop: the handler only writes one byte
// into a pipe, and the UI thread reads it there and runs the given action (closing the main
// form), so the program ends the same way as when the user ends it. Before the first event loop
// runs, the handler ends the program itself (EndAtOnceUntilEventLoop).
#include <functional>
#include <memory>

class QSocketNotifier;

namespace lumadeck {

class SignalPipe {
public:
    // Until an event loop runs, nothing could take a byte out of the pipe: call this first
    // thing in main, so that SIGTERM, SIGINT and SIGHUP end the program at once (status 0) during
    // start-up, wherever it is (Qt's start, reading the settings, making the windows). Nothing
    // is to be restored yet then: the display server drops a grab and a cursor of a client
    // that is gone, and the settings store is only ever replaced in one rename.
    static void EndAtOnceUntilEventLoop();

    // Installs the handlers; onSignal runs on the UI thread for each signal that arrives.
    explicit SignalPipe(std::function<void(int signal)> onSignal);
    // Puts the previous handlers back.
    ~SignalPipe();
    SignalPipe(const SignalPipe&) = delete;
    SignalPipe& operator=(const SignalPipe&) = delete;

private:
    std::function<void(int)> FOnSignal;
    std::unique_ptr<QSocketNotifier> FNotifier;
};

} // namespace lumadeck
