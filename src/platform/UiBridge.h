#pragma once
// The worker threads' way to the user-interface thread: run a function there and wait until it
// has returned (the component library's Synchronize), and show a message box there and wait
// until the user has closed it.
//
// Ending the program: once Shutdown() has been called, nothing waits for the UI thread any
// more. Calls that are queued but have not started are cancelled (the waiting thread is
// released at once and the function never runs), a message box that is showing is closed, and
// every later call returns false at once without running anything. A call that is already
// running on the UI thread (an OnTerminate handler, say) is still waited for until it returns.
// So a worker never hangs on a UI thread that has stopped serving it, and the UI thread may
// wait for the workers after Shutdown without a deadlock.
//
// Implementing a bridge for a toolkit takes three operations (all other logic is here):
//   - PostToUiThread(task): queue task to run on the UI thread's event loop and return true;
//     return false when that is not possible (no event loop any more).
//   - ExecMessageBox(text, title, icon): called on the UI thread; show a modal box with one
//     OK button and return when it is closed (the box is remembered while it runs).
//   - CloseMessageBox(): called by Shutdown() on the UI thread; close the box that
//     ExecMessageBox is showing, if any, so that ExecMessageBox returns.
// A derived class must call Shutdown() in its destructor (tasks still queued on the event loop
// then find their call cancelled and do nothing; they hold no pointer to the bridge).
#include <condition_variable>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

namespace lumadeck {

enum class TMsgIcon { None, Information, Warning, Error, Question };

class UiBridge {
public:
    UiBridge();
    UiBridge(const UiBridge&) = delete;
    UiBridge& operator=(const UiBridge&) = delete;
    virtual ~UiBridge();

    // Runs fn on the UI thread and waits until it has returned. Returns true when fn ran to its
    // end, false when the call was cancelled because the program is ending (fn did not run).
    // An exception thrown by fn is passed on to the caller.
    bool Synchronize(std::function<void()> fn);

    // Shows a modal message box (text, title, icon, one OK button) on the UI thread and waits
    // until it is closed, by the user or by Shutdown. Returns false when it was not shown
    // because the program is ending.
    bool ShowMessageBox(const std::string& text, const std::string& title, TMsgIcon icon);

    // Called on the UI thread when the program starts ending; see above. Idempotent.
    void Shutdown();
    bool IsShutDown() const;

protected:
    virtual bool PostToUiThread(std::function<void()> task) = 0;
    virtual void ExecMessageBox(const std::string& text, const std::string& title,
                                TMsgIcon icon) = 0;
    virtual void CloseMessageBox() = 0;

private:
    struct State;
    struct Call;
    std::shared_ptr<State> FState;
};

// A bridge whose "UI thread" is the calling thread: Synchronize runs the function at once.
// For tests and benchmarks. Message boxes are recorded; with WaitInMessageBox set, a message
// box blocks its caller until CloseMessageBox() (or Shutdown) releases it, as a box waiting for
// its user would.
class ImmediateUiBridge final : public UiBridge {
public:
    struct Message {
        std::string Text;
        std::string Title;
        TMsgIcon Icon = TMsgIcon::None;
    };

    explicit ImmediateUiBridge(bool waitInMessageBox = false);
    ~ImmediateUiBridge() override;

    std::vector<Message> Messages() const;
    // True while a waiting message box is up.
    bool MessageBoxShowing() const;
    void CloseMessageBox() override;

protected:
    bool PostToUiThread(std::function<void()> task) override;
    void ExecMessageBox(const std::string& text, const std::string& title, TMsgIcon icon) override;

private:
    const bool FWait;
    mutable std::mutex FMutex;
    std::condition_variable FClosed;
    std::vector<Message> FMessages;
    bool FShowing = false;
    bool FCloseRequested = false;
};

} // namespace lumadeck
