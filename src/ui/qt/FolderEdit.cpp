/*
 * Overrides the browse button to run TBrowseDirectoryDlg, while the before and after events and
 * the storing of the result stay with TDirectoryEdit. The new dialog replaces the previous one
 * before OnBeforeDialog runs, so even a stopped click leaves a fresh dialog behind BrowseDialog().
 */
#include "ui/qt/FolderEdit.h"

#include "ui/FolderBoxRules.h"
#include "ui/qt/BrowseDirectoryDlg.h"

namespace lumadeck {

TFolderEdit::TFolderEdit(QWidget* parent) : TDirectoryEdit(parent) {}

TFolderEdit::~TFolderEdit() = default;

void TFolderEdit::ButtonClick() {
    // A dialog without an owner, kept until the next click.
    FBrowseDialog = std::make_unique<TBrowseDirectoryDlg>();
    QString folder = Text();
    bool go = true;
    if (OnBeforeDialog) OnBeforeDialog(folder, go);
    if (!go) return;
    folder =
        QString::fromStdString(FolderDialogStart(folder.toStdString(), InitialDir().toStdString()));

    TBrowseDirectoryDlg& dialog = *FBrowseDialog;
    dialog.SetCaption(FDialogCaption);
    dialog.SetTitle(FDialogTitle);
    dialog.SetCenter(true);
    dialog.SetSelection(folder);
    go = RunDialog ? RunDialog(dialog) : dialog.Execute();
    folder = dialog.Selection();

    setFocus();
    FinishDialog(folder, go);
}

} // namespace lumadeck
