#include "ui/qt/DirectoryEdit.h"

#include <QFileDialog>
#include <QFileInfo>
#include <QLineEdit>

namespace lumadeck {

TDirectoryEdit::TDirectoryEdit(QWidget* parent) : TButtonEdit(parent) {}

bool TDirectoryEdit::DirectInput() const {
    return !Edit()->isReadOnly();
}

void TDirectoryEdit::SetDirectInput(bool on) {
    Edit()->setReadOnly(!on);
}

void TDirectoryEdit::ButtonClick() {
    QString folder = Text();
    bool go = true;
    if (OnBeforeDialog) OnBeforeDialog(folder, go);
    if (!go) return;
    if (folder.isEmpty()) folder = FInitialDir;
    const QString chosen = QFileDialog::getExistingDirectory(window(), QString(), folder);
    setFocus();
    FinishDialog(chosen.isEmpty() ? folder : chosen, !chosen.isEmpty());
}

void TDirectoryEdit::FinishDialog(QString folder, bool go) {
    if (OnAfterDialog) OnAfterDialog(folder, go);
    if (!go) return;
    SetText(folder);
    if (!folder.isEmpty() && QFileInfo(folder).isDir()) FInitialDir = folder;
}

} // namespace lumadeck
