#pragma once
// SIGTERM, SIGINT and SIGHUP brought into the Qt event loop: the handler only writes one byte into
// a pipe, and the UI thread reads it there and runs the given action (closing the main form), so
// the program ends the same way as when the user ends it.
#include <functional>
#include <memory>

class QSocketNotifier;

namespace lumadeck {

class SignalPipe {
public:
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
