#pragma once
// The UI bridge on Windows: calls from the slideshow's worker reach the UI thread as messages
// posted to a message-only window that thread owns, and run when its message loop dispatches
// them. Message boxes are the system's MessageBoxW, which Shutdown closes by pressing its OK
// button. Create and destroy the bridge on the UI thread.
#include "platform/UiBridge.h"

#include <cstdint>

namespace lumadeck {

class WindowMessageBridge final : public UiBridge {
public:
    WindowMessageBridge();
    ~WindowMessageBridge() override;

    // The window the message boxes belong to (an HWND; 0 for none).
    void SetOwner(std::uintptr_t owner) { FOwner = owner; }

protected:
    bool PostToUiThread(std::function<void()> task) override;
    void ExecMessageBox(const std::string& text, const std::string& title, TMsgIcon icon) override;
    void CloseMessageBox() override;

private:
    std::uintptr_t FWindow = 0; // the message-only window (HWND)
    std::uintptr_t FOwner = 0;
    unsigned long FThreadId = 0;
    bool FBoxShowing = false;
};

} // namespace lumadeck
