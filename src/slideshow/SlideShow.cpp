#include "slideshow/SlideShow.h"

#include "platform/Clock.h"
#include "platform/Surface.h"
#include "platform/UiBridge.h"
#include "slideshow/SlideShowThread.h"

#include <atomic>
#include <condition_variable>
#include <mutex>
#include <thread>
#include <utility>
#include <vector>

namespace lumadeck {

namespace {

// Counts the workers alive in the process, so the program can wait for them before it ends.
// Never destroyed: a worker that ends while the process is tearing down still finds it.
// The threads are kept and joined once their run has ended: a thread's own clean-up (the
// thread-local data of the libraries it used, such as the font cache of the text drawing) runs
// after its run, and must be over before the process tears those libraries down.
struct WorkerCount {
    std::mutex Mutex;
    std::condition_variable Changed;
    int Alive = 0;
    std::vector<std::pair<std::shared_ptr<std::atomic<bool>>, std::thread>> Threads;
};

WorkerCount& Workers() {
    static WorkerCount* counts = new WorkerCount;
    return *counts;
}

// Joins the kept threads whose run has ended (all of them when everyEnded is true, which the
// caller has made sure of), outside the lock that their last step takes.
void JoinEndedThreads(bool everyEnded) {
    WorkerCount& w = Workers();
    std::vector<std::thread> ended;
    {
        std::lock_guard lock(w.Mutex);
        auto& threads = w.Threads;
        for (auto it = threads.begin(); it != threads.end();) {
            if (everyEnded || it->first->load(std::memory_order_acquire)) {
                ended.push_back(std::move(it->second));
                it = threads.erase(it);
            } else {
                ++it;
            }
        }
    }
    for (std::thread& t : ended) {
        if (t.joinable()) t.join();
    }
}

} // namespace

struct TSlideShow::WorkerLink {
    std::shared_ptr<StopSignal> Stop = std::make_shared<StopSignal>();
    std::shared_ptr<std::atomic<bool>> Ended = std::make_shared<std::atomic<bool>>(false);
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
    JoinEndedThreads(false);
    auto link = std::make_shared<WorkerLink>();
    auto thread = std::make_unique<TSlideShowThread>(
        *this, TSlideShowThread::Parts{FSurface, FClock, FBridge, link->Stop});
    thread->OnTerminate = OnTerminate;
    {
        std::lock_guard lock(Workers().Mutex);
        ++Workers().Alive;
    }
    try {
        std::thread worker = TSlideShowThread::Resume(std::move(thread), [link] {
            WorkerCount& w = Workers();
            std::lock_guard lock(w.Mutex);
            link->Ended->store(true, std::memory_order_release);
            --w.Alive;
            w.Changed.notify_all();
        });
        std::lock_guard lock(Workers().Mutex);
        Workers().Threads.emplace_back(link->Ended, std::move(worker));
    } catch (...) {
        std::lock_guard lock(Workers().Mutex);
        --Workers().Alive;
        throw;
    }
    FThread = std::move(link);
}

void TSlideShow::Stop() {
    if (FThread && !FThread->Ended->load(std::memory_order_acquire)) FThread->Stop->Request();
}

bool TSlideShow::Running() const {
    return FThread && !FThread->Ended->load(std::memory_order_acquire);
}

bool TSlideShow::WaitForWorkers(std::chrono::milliseconds timeout) {
    WorkerCount& w = Workers();
    {
        std::unique_lock lock(w.Mutex);
        if (!w.Changed.wait_for(lock, timeout, [&] { return w.Alive == 0; })) return false;
    }
    JoinEndedThreads(true);
    return true;
}

} // namespace lumadeck
