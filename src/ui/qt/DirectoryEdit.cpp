/*
 * Runs the toolkit's folder dialog between two optional hooks, then stores the confirmed folder as
 * both the text and the next initial folder, as FolderAfterDialog decides.
 */
#include "ui/qt/DirectoryEdit.h"

#include "ui/FolderBoxRules.h"

#include <QFileDialog>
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
    // A cancelled dialog also comes through here, with the starting folder and go false, so
    // OnAfterDialog hears of it and can still set go to true to accept that folder.
    FinishDialog(chosen.isEmpty() ? folder : chosen, !chosen.isEmpty());
}

void TDirectoryEdit::FinishDialog(QString folder, bool go) {
    if (OnAfterDialog) OnAfterDialog(folder, go);
    if (!go) return;
    const TFolderBoxState after = FolderAfterDialog(
        TFolderBoxState{Text().toStdString(), FInitialDir.toStdString()}, folder.toStdString(), go);
    SetText(QString::fromStdString(after.Text));
    FInitialDir = QString::fromStdString(after.InitialDir);
}

} // namespace lumadeck
