#pragma once
// The host form in Qt: a top-level widget whose panels are plain container widgets. Panel
// handles are the widgets' addresses, taken back only for widgets that are panels of the form.
#include "saverhost/HostForm.h"

#include <QObject>
#include <memory>
#include <vector>

class QWidget;

namespace lumadeck {

class QtHostForm final : public QObject, public THostForm {
public:
    explicit QtHostForm(QWidget* form);
    ~QtHostForm() override;

    QWidget* Form() const { return FForm; }
    static TPanelHandle HandleOf(const QWidget* panel);

    std::vector<TPanelHandle> Panels() const override;
    std::string PanelName(TPanelHandle panel) const override;
    void SetPanelVisible(TPanelHandle panel, bool visible) override;
    void BringPanelToFront(TPanelHandle panel) override;
    TSize PanelSize(TPanelHandle panel) const override;
    TWindowState WindowState() const override;
    void SetWindowState(TWindowState state) override;
    void BecomeDialog(TSize clientSize) override;
    int32_t Left() const override;
    int32_t Width() const override;
    void SetLeft(int32_t left) override;
    void SetEnabled(bool enabled) override;
    void MakeFullScreen(bool maximize, bool borderLess, bool onTop) override;
    bool HookWindowProc(std::function<void(bool shown)> onShowWindow) override;
    void UnhookWindowProc() override;

    // The black windows over the monitors other than the form's in full-screen mode.
    const std::vector<std::unique_ptr<QWidget>>& ScreenCovers() const { return FScreenCovers; }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    // The panel widget behind a handle; null when the handle names no panel of the form.
    QWidget* PanelOf(TPanelHandle panel) const;
    void CoverOtherScreens();

    QWidget* FForm;
    std::function<void(bool)> FOnShowWindow;
    bool FHooked = false;
    bool FCoversFollowForm = false; // watching the form's show and hide in full-screen mode
    std::vector<std::unique_ptr<QWidget>> FScreenCovers;
};

// A panel of a form: a plain container widget (QWidget or QFrame itself, not a control built
// on them) with a name, or any widget marked with the dynamic property "panel" = true.
bool IsPanel(const QObject* object);

} // namespace lumadeck
