#pragma once
// The directory box: a text box with a browse button for a folder, an initial folder for the
// dialog and two events around the dialog that may change the folder or stop the dialog.
#include "ui/qt/ButtonEdit.h"

#include <functional>

namespace lumadeck {

class TDirectoryEdit : public TButtonEdit {
    Q_OBJECT
public:
    // Folder is the folder the dialog starts with (before) or returned (after); Go false stops
    // the dialog (before) or drops its result (after).
    using TDialogEvent = std::function<void(QString& Folder, bool& Go)>;

    explicit TDirectoryEdit(QWidget* parent = nullptr);

    QString InitialDir() const { return FInitialDir; }
    void SetInitialDir(const QString& dir) { FInitialDir = dir; }

    // Off: only the button changes the text.
    bool DirectInput() const;
    void SetDirectInput(bool on);

    TDialogEvent OnBeforeDialog;
    TDialogEvent OnAfterDialog;

    // The plain folder dialog of the toolkit.
    void ButtonClick() override;

protected:
    // The end of every button action: the after-dialog event and, when confirmed, the new text.
    void FinishDialog(QString folder, bool go);

private:
    QString FInitialDir;
};

} // namespace lumadeck
