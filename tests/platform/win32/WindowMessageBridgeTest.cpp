// The Windows UI bridge: a worker's call runs on the thread that made the bridge, when that
// thread's message loop dispatches it; after Shutdown nothing waits for the loop any more.
#include "platform/win32/WindowMessageBridge.h"

#include <atomic>
#include <chrono>
#include <gtest/gtest.h>
#include <thread>
#include <windows.h>

namespace lumadeck {
namespace {

// Pumps this thread's messages until done() or the 10-second guard runs out.
template <typename Done> bool PumpUntil(Done done) {
    const auto guard = std::chrono::steady_clock::now() + std::chrono::seconds(10);
    while (!done()) {
        if (std::chrono::steady_clock::now() > guard) return false;
        // Wakes for posted messages; the timeout only lets the guard be looked at.
        MsgWaitForMultipleObjects(0, nullptr, FALSE, 50, QS_ALLINPUT);
        MSG message;
        while (PeekMessageW(&message, nullptr, 0, 0, PM_REMOVE))
            DispatchMessageW(&message);
    }
    return true;
}

TEST(WindowMessageBridge, SynchronizeRunsOnTheUiThroughItsMessageLoop) {
    WindowMessageBridge bridge;
    const DWORD uiThread = GetCurrentThreadId();
    std::atomic<DWORD> ranOn{0};
    std::atomic<bool> returned{false}, result{false};
    std::thread worker([&] {
        result = bridge.Synchronize([&] { ranOn = GetCurrentThreadId(); });
        returned = true;
    });
    EXPECT_TRUE(PumpUntil([&] { return returned.load(); }));
    worker.join();
    EXPECT_TRUE(result);
    EXPECT_EQ(ranOn.load(), uiThread);
}

TEST(WindowMessageBridge, ExceptionsReachTheWorker) {
    WindowMessageBridge bridge;
    std::atomic<bool> caught{false}, returned{false};
    std::thread worker([&] {
        try {
            bridge.Synchronize([] { throw std::runtime_error("from the UI thread"); });
        } catch (const std::runtime_error&) {
            caught = true;
        }
        returned = true;
    });
    EXPECT_TRUE(PumpUntil([&] { return returned.load(); }));
    worker.join();
    EXPECT_TRUE(caught);
}

TEST(WindowMessageBridge, AfterShutdownACallIsCancelledWithoutTheLoop) {
    auto bridge = std::make_unique<WindowMessageBridge>();
    std::atomic<bool> ran{false};
    std::atomic<int> posted{0};
    // A call queued while the loop does not run, then the program ends: the worker is released
    // and the function never runs, also when the queued message is dispatched later.
    std::thread worker([&] {
        ++posted;
        EXPECT_FALSE(bridge->Synchronize([&] { ran = true; }));
    });
    while (posted == 0)
        std::this_thread::yield();
    bridge->Shutdown();
    worker.join();
    EXPECT_FALSE(bridge->Synchronize([&] { ran = true; }));
    bridge.reset(); // dispatches what is still queued
    EXPECT_FALSE(ran);
}

} // namespace
} // namespace lumadeck
