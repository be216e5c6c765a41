#pragma once
// The options dialog in Qt: the panel "Options" of the main form, built from the layout table,
// with every control that edits the stored settings. It is the view of the dialog's rules
// (TOptionsDialog), which load, save, enable and answer the buttons; its handlers forward to
// them. The main form owns one panel and forwards its show, key and close handling to it.
#include "settings/Settings.h"
#include "ui/OptionsDialog.h"
#include "ui/OptionsView.h"

#include <QWidget>
#include <array>
#include <functional>
#include <memory>

class QCheckBox;
class QKeyEvent;
class QLabel;
class QMessageBox;
class QPushButton;
class QRadioButton;

namespace lumadeck {

class TColorButton;
class TFilenameEdit;
class TFolderEdit;
class TSpinEdit;

class TOptionsPanel : public QWidget, private TOptionsView {
    Q_OBJECT
public:
    explicit TOptionsPanel(QWidget* parent = nullptr);
    ~TOptionsPanel() override;

    // Handlers of the main form. `form` is the window whose title the dialog sets (the main form);
    // it is also the parent of the Info dialog and of the help browser.
    void FormShow(QWidget* form);
    void FormKeyDown(int key, Qt::KeyboardModifiers shift); // key: a Qt::Key; F1 runs HelpClick
    void FormKeyDown(QKeyEvent* event);                     // never accepts the event
    // The German captions on the controls and on `form`'s title (FormShow's first step).
    void ApplyGermanCaptions(QWidget* form);
    void CheckEnabled();
    void LoadSettings(); // stored values -> controls (clamped, radio rules)
    void SaveSettings(); // controls -> stored values; throws lumadeck::Error on a failed write
    void OKClick();      // SaveSettings, then CloseForm; a failed write shows the error box instead
    void CancelClick();  // CloseForm without storing
    void InfoClick();
    void HelpClick();

    // The 23 values as the controls hold them now (the saver run's hand-over).
    TSettingsValues ControlValues() const;

    // Set by the owner: closes the main form (OK and Cancel call it).
    std::function<void()> CloseForm;
    // Runs the error box of a failed OK; the default calls exec(). Tests replace it.
    std::function<int(QMessageBox&)> RunMessageBox;

    // Inner panels and labels of the panel, top to bottom.
    QLabel* FolderText = nullptr;
    QWidget* FolderPanel = nullptr;
    QLabel* ModeText1 = nullptr;
    QWidget* ModePanel = nullptr;
    QWidget* ButtonPanel = nullptr;

    // FolderPanel
    QLabel* FolderLabel = nullptr;
    TFolderEdit* Folder = nullptr;
    QRadioButton* UseTexture = nullptr;
    TFilenameEdit* Texture = nullptr;
    QRadioButton* UseColor = nullptr;
    TColorButton* Color = nullptr;
    QCheckBox* UseFrame = nullptr;
    QLabel* WidthText = nullptr;
    TSpinEdit* FrameWidth = nullptr;
    QLabel* PixelsText1 = nullptr;
    QLabel* ColorText = nullptr;
    TColorButton* FrameColor = nullptr;
    QCheckBox* UseShadow = nullptr;
    QLabel* SizeText = nullptr;
    TSpinEdit* Shadow = nullptr;
    QLabel* PixelsText2 = nullptr;
    QLabel* DisplayText = nullptr;
    TSpinEdit* Seconds = nullptr;
    QLabel* SecondsText = nullptr;
    QCheckBox* RandomOrder = nullptr;
    QCheckBox* FadeIn = nullptr;
    QCheckBox* FadeOut = nullptr;

    // ModePanel
    QLabel* ModeText2 = nullptr;
    QRadioButton* Stack = nullptr;
    QCheckBox* UseSize = nullptr;
    TSpinEdit* Size = nullptr;
    QLabel* PixelsText3 = nullptr;
    QCheckBox* UseClear = nullptr;
    TSpinEdit* Clear = nullptr;
    QLabel* PicturesText = nullptr;
    QLabel* GridText = nullptr;
    TSpinEdit* Rows = nullptr;
    QLabel* RowsText = nullptr;
    TSpinEdit* Columns = nullptr;
    QLabel* ColumnsText = nullptr;
    QRadioButton* Album = nullptr;
    QCheckBox* RandomPos = nullptr;

    // ButtonPanel
    QPushButton* Info = nullptr;
    QPushButton* Help = nullptr;
    QPushButton* OK = nullptr;
    QPushButton* Cancel = nullptr;

protected:
    void keyPressEvent(QKeyEvent* event) override; // Enter = OK, Escape = Cancel

private:
    QWidget* Control(TOptionsControl control) const {
        return FControls[static_cast<std::size_t>(control)];
    }
    QWidget* Form() const; // the form of the latest FormShow, else the panel's window

    // TOptionsView
    std::string ControlText(TOptionsControl control) const override;
    void SetControlText(TOptionsControl control, const std::string& text) override;
    bool Checked(TOptionsControl control) const override;
    void SetChecked(TOptionsControl control, bool checked) override;
    TColor ControlColor(TOptionsControl control) const override;
    void SetControlColor(TOptionsControl control, TColor color) override;
    void SetEnabled(TOptionsControl control, bool enabled, bool editLook) override;
    void SetCaption(TOptionsControl control, TCaptionProperty property,
                    const std::string& text) override;
    std::string FormCaption() const override;
    void SetFormCaption(const std::string& text) override;
    void ShowControl(TOptionsControl control) override;
    void ShowErrorBox(const std::string& title, const std::string& text) override;
    void ShowInfoDialog() override;
    void SetHelpFile(const std::string& path) override;
    bool ShowHelpContents() override;
    WindowHandle FormWindow() const override;
    void CloseMainForm() override;

    std::array<QWidget*, OptionsControlCount> FControls{};
    QWidget* FForm = nullptr; // the form of the latest FormShow
    std::unique_ptr<TOptionsDialog> FRules;
};

} // namespace lumadeck
