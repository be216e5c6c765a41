#pragma once
// The browse-for-folder dialog: an instruction text above a tree of folders that starts at the
// top of the file system, with OK and Cancel. Only folders can be chosen.
#include <QDialog>

class QDialogButtonBox;
class QFileSystemModel;
class QLabel;
class QTreeView;

namespace lumadeck {

class TBrowseDirectoryDlg : public QDialog {
    Q_OBJECT
public:
    explicit TBrowseDirectoryDlg(QWidget* parent = nullptr);

    // Window caption and the instruction text above the tree.
    QString Caption() const { return FCaption; }
    void SetCaption(const QString& caption) { FCaption = caption; }
    QString Title() const { return FTitle; }
    void SetTitle(const QString& title) { FTitle = title; }
    // Centred on the screen (the default) or placed by the window system.
    bool Center() const { return FCenter; }
    void SetCenter(bool on) { FCenter = on; }
    // The folder selected when the dialog opens, and after Execute the chosen one; empty for
    // none. Paths have no trailing delimiter except the root "/".
    QString Selection() const { return FSelection; }
    void SetSelection(const QString& folder) { FSelection = folder; }
    // The top of the tree.
    QString Root() const { return FRoot; }

    // Shows the dialog modally; true when the user confirmed a folder.
    bool Execute();

    // Builds the tree from the settings above; Execute does this itself. Tests use it to look
    // at the dialog without running it.
    void Prepare();
    QTreeView* Tree() const { return FTree; }
    QString CurrentFolder() const;

    // Confirms the folder selected in the tree; does nothing while none is selected.
    void accept() override;

protected:
    void showEvent(QShowEvent* event) override;

private:
    void UpdateButtons();
    void RevealCurrent(); // the selected folder's parents open and the folder in view

    QString FCaption;
    QString FTitle;
    bool FCenter = true;
    QString FSelection;
    QString FRoot = QStringLiteral("/");
    bool FReveal = false; // keep the selection in view until the user moves in the tree
    QLabel* FTitleLabel;
    QTreeView* FTree;
    QFileSystemModel* FModel;
    QDialogButtonBox* FButtons;
};

} // namespace lumadeck
