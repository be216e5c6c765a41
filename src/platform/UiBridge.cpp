#include "platform/UiBridge.h"

#include <algorithm>
#include <condition_variable>
#include <exception>

namespace lumadeck {

// One Synchronize call. Queued until the UI thread picks it up; Running while the function
// runs there; Done or Cancelled at the end. The waiting thread leaves on Done or Cancelled.
struct UiBridge::Call {
    enum class Status { Queued, Running, Done, Cancelled };
    std::function<void()> Fn;
    Status St = Status::Queued;
    std::exception_ptr Failure;
};

// Shared with the tasks on the UI thread's queue, so a task that runs after the bridge is gone
// still finds valid state (and a cancelled call).
struct UiBridge::State {
    std::mutex Mutex;
    std::condition_variable Changed;
    bool ShutDown = false;
    std::vector<std::shared_ptr<Call>> Queued;

    static void Run(const std::shared_ptr<State>& state, const std::shared_ptr<Call>& call) {
        {
            std::lock_guard lock(state->Mutex);
            if (call->St != Call::Status::Queued) return; // cancelled meanwhile
            call->St = Call::Status::Running;
            std::erase(state->Queued, call);
        }
        try {
            call->Fn();
        } catch (...) {
            call->Failure = std::current_exception();
        }
        {
            std::lock_guard lock(state->Mutex);
            call->St = Call::Status::Done;
        }
        state->Changed.notify_all();
    }

    // Ends the bridge: calls not yet running are cancelled and their callers released.
    void ShutDownAndCancelQueued() {
        {
            std::lock_guard lock(Mutex);
            ShutDown = true;
            for (auto& c : Queued)
                c->St = Call::Status::Cancelled;
            Queued.clear();
        }
        Changed.notify_all();
    }
};

UiBridge::UiBridge() : FState(std::make_shared<State>()) {}

UiBridge::~UiBridge() {
    // Release anyone still waiting; a derived bridge has already closed its message box.
    FState->ShutDownAndCancelQueued();
}

bool UiBridge::Synchronize(std::function<void()> fn) {
    auto call = std::make_shared<Call>();
    call->Fn = std::move(fn);
    {
        std::lock_guard lock(FState->Mutex);
        if (FState->ShutDown) return false;
        FState->Queued.push_back(call);
    }
    bool posted = false;
    try {
        posted = PostToUiThread([state = FState, call] { State::Run(state, call); });
    } catch (...) {
        posted = false;
    }
    std::unique_lock lock(FState->Mutex);
    if (!posted && call->St == Call::Status::Queued) {
        call->St = Call::Status::Cancelled;
        std::erase(FState->Queued, call);
    }
    FState->Changed.wait(lock, [&] {
        return call->St == Call::Status::Done || call->St == Call::Status::Cancelled;
    });
    if (call->St == Call::Status::Cancelled) return false;
    if (call->Failure) std::rethrow_exception(call->Failure);
    return true;
}

bool UiBridge::ShowMessageBox(const std::string& text, const std::string& title, TMsgIcon icon) {
    return Synchronize([this, text, title, icon] {
        // Shutdown may have come between queueing and running; then nothing is shown.
        if (!IsShutDown()) ExecMessageBox(text, title, icon);
    });
}

void UiBridge::Shutdown() {
    FState->ShutDownAndCancelQueued();
    CloseMessageBox();
}

bool UiBridge::IsShutDown() const {
    std::lock_guard lock(FState->Mutex);
    return FState->ShutDown;
}

// --- ImmediateUiBridge ----------------------------------------------------------------------

ImmediateUiBridge::ImmediateUiBridge(bool waitInMessageBox) : FWait(waitInMessageBox) {}

ImmediateUiBridge::~ImmediateUiBridge() {
    Shutdown();
}

bool ImmediateUiBridge::PostToUiThread(std::function<void()> task) {
    task();
    return true;
}

void ImmediateUiBridge::ExecMessageBox(const std::string& text, const std::string& title,
                                       TMsgIcon icon) {
    std::unique_lock lock(FMutex);
    FMessages.push_back(Message{text, title, icon});
    if (!FWait) return;
    FShowing = true;
    FCloseRequested = false;
    // Shutdown sets its flag before it calls CloseMessageBox, so checking it here under the
    // lock cannot miss a close that came before the box was up.
    FClosed.wait(lock, [&] { return FCloseRequested || IsShutDown(); });
    FShowing = false;
    FCloseRequested = false;
}

std::vector<ImmediateUiBridge::Message> ImmediateUiBridge::Messages() const {
    std::lock_guard lock(FMutex);
    return FMessages;
}

bool ImmediateUiBridge::MessageBoxShowing() const {
    std::lock_guard lock(FMutex);
    return FShowing;
}

void ImmediateUiBridge::CloseMessageBox() {
    {
        std::lock_guard lock(FMutex);
        if (!FShowing) return;
        FCloseRequested = true;
    }
    FClosed.notify_all();
}

} // namespace lumadeck
