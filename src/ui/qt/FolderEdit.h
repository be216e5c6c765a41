#pragma once
// The folder box of the options dialog: a directory box whose button opens the browse-for-
// folder dialog at the top of the file system instead of the toolkit's folder dialog.
#include "ui/qt/DirectoryEdit.h"

#include <functional>
#include <memory>

namespace lumadeck {

class TBrowseDirectoryDlg;

class TFolderEdit : public TDirectoryEdit {
    Q_OBJECT
public:
    explicit TFolderEdit(QWidget* parent = nullptr);
    ~TFolderEdit() override;

    // Window caption and instruction text of the browse dialog.
    QString Caption() const { return FDialogCaption; }
    void SetCaption(const QString& caption) { FDialogCaption = caption; }
    QString Title() const { return FDialogTitle; }
    void SetTitle(const QString& title) { FDialogTitle = title; }

    void ButtonClick() override;

    // The dialog of the latest button click (kept until the next one); nullptr before.
    TBrowseDirectoryDlg* BrowseDialog() const { return FBrowseDialog.get(); }

    // Runs the prepared dialog; the default is its Execute. Tests replace it.
    std::function<bool(TBrowseDirectoryDlg&)> RunDialog;

private:
    std::unique_ptr<TBrowseDirectoryDlg> FBrowseDialog;
    QString FDialogCaption;
    QString FDialogTitle;
};

} // namespace lumadeck
