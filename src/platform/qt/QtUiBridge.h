#pragma once
// The UI bridge on Qt: calls from the slideshow's worker run on the Qt UI thread through the
// event loop, and its message boxes are QMessageBoxes that Shutdown can close.
#include "platform/UiBridge.h"

class QMessageBox;
class QWidget;

namespace lumadeck {

class QtUiBridge final : public UiBridge {
public:
    QtUiBridge() = default;
    ~QtUiBridge() override;

    // The window the message boxes belong to (kept above it); may be null.
    void SetOwner(QWidget* owner);
    // The box being shown, or null (UI thread only).
    QMessageBox* ShowingBox() const { return FBox; }

protected:
    bool PostToUiThread(std::function<void()> task) override;
    void ExecMessageBox(const std::string& text, const std::string& title, TMsgIcon icon) override;
    void CloseMessageBox() override;

private:
    QWidget* FOwner = nullptr;
    QMessageBox* FBox = nullptr;
};

} // namespace lumadeck
