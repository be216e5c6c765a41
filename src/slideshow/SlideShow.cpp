#include "SlideShow.h"

#include "Clock.h"
#include "SlideShowThread.h"
#include "Surface.h"
#include "UiBridge.h"

#include <atomic>
#include <condition_variable>
#include <mutex>

namespace lumadeck {

namespace {

// Counts the workers alive in the process, so the program can wait for them before it ends.
// Never destroyed: a worker that ends while the process is tearing down still finds it.
struct WorkerCount {
    std::mutex Mutex;
    std::condition_variable Changed;
    int Alive = 0;
};

WorkerCount& Workers() {
    static WorkerCount* counts = new WorkerCount;
    return *counts;
}

} // namespace

std::string GetWindowsFolder() {
    return "/usr/share/backgrounds/";
}

struct TSlideShow::WorkerLink {
    std::shared_ptr<StopSignal> Stop = std::make_shared<StopSignal>();
    std::atomic<bool> Ended{false};
};

TSlideShow::TSlideShow(std::shared_ptr<Surface> surface, std::shared_ptr<Clock> clock,
                       std::shared_ptr<UiBridge> bridge)
    : FSurface(std::move(surface)), FClock(std::move(clock)), FBridge(std::move(bridge)) {
    if (!FClock) FClock = std::make_shared<SteadyClock>();
    if (!FBridge) FBridge = std::make_shared<ImmediateUiBridge>();
}

TSlideShow::~TSlideShow() = default;

int32_t TSlideShow::Width() const {
    return FSurface ? FSurface->Width() : 0;
}
int32_t TSlideShow::Height() const {
    return FSurface ? FSurface->Height() : 0;
}

void TSlideShow::Start() {
    if (FThread || !FSurface) return;
    auto link = std::make_shared<WorkerLink>();
    auto thread = std::make_unique<TSlideShowThread>(
        *this, TSlideShowThread::Parts{FSurface, FClock, FBridge, link->Stop});
    thread->OnTerminate = OnTerminate;
    {
        std::lock_guard lock(Workers().Mutex);
        ++Workers().Alive;
    }
    try {
        TSlideShowThread::Resume(std::move(thread), [link] {
            link->Ended.store(true, std::memory_order_release);
            WorkerCount& w = Workers();
            std::lock_guard lock(w.Mutex);
            --w.Alive;
            w.Changed.notify_all();
        });
    } catch (...) {
        std::lock_guard lock(Workers().Mutex);
        --Workers().Alive;
        throw;
    }
    FThread = std::move(link);
}

void TSlideShow::Stop() {
    if (FThread && !FThread->Ended.load(std::memory_order_acquire)) FThread->Stop->Request();
}

bool TSlideShow::Running() const {
    return FThread && !FThread->Ended.load(std::memory_order_acquire);
}

bool TSlideShow::WaitForWorkers(std::chrono::milliseconds timeout) {
    WorkerCount& w = Workers();
    std::unique_lock lock(w.Mutex);
    return w.Changed.wait_for(lock, timeout, [&] { return w.Alive == 0; });
}

} // namespace lumadeck
