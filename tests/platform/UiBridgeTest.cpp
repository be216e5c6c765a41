#include "platform/UiBridge.h"

#include <atomic>
#include <condition_variable>
#include <deque>
#include <gtest/gtest.h>
#include <mutex>
#include <stdexcept>
#include <thread>

namespace lumadeck {
namespace {

// A bridge with a "UI thread" that the test drives by hand: posted tasks wait in a queue until
// the test runs them, the way events wait for an event loop.
class QueuedBridge final : public UiBridge {
public:
    ~QueuedBridge() override { Shutdown(); }

    // Runs the queued tasks; returns how many ran.
    int ProcessEvents() {
        int n = 0;
        for (;;) {
            std::function<void()> task;
            {
                std::lock_guard lock(FMutex);
                if (FQueue.empty()) return n;
                task = std::move(FQueue.front());
                FQueue.pop_front();
            }
            task();
            ++n;
        }
    }
    void WaitForPost() {
        std::unique_lock lock(FMutex);
        FPosted.wait(lock, [&] { return !FQueue.empty(); });
    }
    int BoxesShown = 0;
    int BoxesClosed = 0;
    bool RefusePosts = false;

protected:
    bool PostToUiThread(std::function<void()> task) override {
        if (RefusePosts) return false;
        {
            std::lock_guard lock(FMutex);
            FQueue.push_back(std::move(task));
        }
        FPosted.notify_all();
        return true;
    }
    void ExecMessageBox(const std::string&, const std::string&, TMsgIcon) override {
        ++BoxesShown;
        // A modal box runs a nested event loop; here the program ends while it is up.
        Shutdown();
    }
    void CloseMessageBox() override { ++BoxesClosed; }

private:
    std::mutex FMutex;
    std::condition_variable FPosted;
    std::deque<std::function<void()>> FQueue;
};

TEST(UiBridge, SynchronizeRunsOnTheUiThreadAndWaits) {
    QueuedBridge bridge;
    std::atomic<bool> returned{false};
    std::thread::id ranOn;
    std::thread worker([&] {
        EXPECT_TRUE(bridge.Synchronize([&] { ranOn = std::this_thread::get_id(); }));
        returned = true;
    });
    bridge.WaitForPost();
    EXPECT_FALSE(returned.load()); // still waiting for the UI thread
    EXPECT_EQ(bridge.ProcessEvents(), 1);
    worker.join();
    EXPECT_TRUE(returned.load());
    EXPECT_EQ(ranOn, std::this_thread::get_id());
}

TEST(UiBridge, ShutdownCancelsAQueuedCallWhichThenNeverRuns) {
    QueuedBridge bridge;
    bool ran = false;
    bool result = true;
    std::thread worker([&] { result = bridge.Synchronize([&] { ran = true; }); });
    bridge.WaitForPost();
    bridge.Shutdown();
    worker.join(); // released without the UI thread serving it
    EXPECT_FALSE(result);
    bridge.ProcessEvents(); // the stale task finds its call cancelled
    EXPECT_FALSE(ran);
    // Later calls do not wait at all.
    EXPECT_FALSE(bridge.Synchronize([&] { ran = true; }));
    EXPECT_FALSE(bridge.ShowMessageBox("x", "y", TMsgIcon::Error));
    EXPECT_FALSE(ran);
}

TEST(UiBridge, ShutdownClosesTheMessageBoxThatIsUp) {
    QueuedBridge bridge;
    bool shown = false;
    std::thread worker([&] { shown = bridge.ShowMessageBox("Text", "Fehler", TMsgIcon::Error); });
    bridge.WaitForPost();
    bridge.ProcessEvents(); // the box comes up, and the program ends while it is up
    worker.join();
    EXPECT_TRUE(shown);
    EXPECT_EQ(bridge.BoxesShown, 1);
    EXPECT_EQ(bridge.BoxesClosed, 1);
}

TEST(UiBridge, ExceptionOfTheFunctionReachesTheCaller) {
    QueuedBridge bridge;
    std::thread worker([&] {
        EXPECT_THROW(bridge.Synchronize([] { throw std::runtime_error("handler failed"); }),
                     std::runtime_error);
    });
    bridge.WaitForPost();
    bridge.ProcessEvents();
    worker.join();
}

TEST(UiBridge, APostThatCannotBeQueuedIsCancelled) {
    QueuedBridge bridge;
    bridge.RefusePosts = true;
    bool ran = false;
    EXPECT_FALSE(bridge.Synchronize([&] { ran = true; }));
    EXPECT_FALSE(ran);
}

TEST(ImmediateUiBridge, RecordsMessagesAndRunsCallsAtOnce) {
    ImmediateUiBridge bridge;
    int calls = 0;
    EXPECT_TRUE(bridge.Synchronize([&] { ++calls; }));
    EXPECT_TRUE(bridge.ShowMessageBox("Es konnten keine Bilder gefunden werden.", "Fehler",
                                      TMsgIcon::Error));
    EXPECT_EQ(calls, 1);
    ASSERT_EQ(bridge.Messages().size(), 1u);
    EXPECT_EQ(bridge.Messages()[0].Title, "Fehler");
    EXPECT_EQ(bridge.Messages()[0].Icon, TMsgIcon::Error);
}

TEST(ImmediateUiBridge, AWaitingBoxIsReleasedByShutdown) {
    auto bridge = std::make_shared<ImmediateUiBridge>(true);
    std::thread worker([&] { bridge->ShowMessageBox("Text", "Fehler", TMsgIcon::Error); });
    while (!bridge->MessageBoxShowing())
        std::this_thread::yield();
    bridge->Shutdown();
    worker.join();
    EXPECT_FALSE(bridge->MessageBoxShowing());
}

} // namespace
} // namespace lumadeck
