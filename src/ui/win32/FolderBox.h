#pragma once
// The folder box: an edit with a browse button that opens the system's browse-for-folder
// dialog, its tree starting at the computer's drives, folders only. The chosen folder becomes
// the box's text.
#include "ui/win32/BrowseBox.h"

#include <functional>
#include <string>

namespace lumadeck {

// What the browse-for-folder dialog is asked to show, and what it answered.
struct TFolderDialogRequest {
    std::string Caption;   // the dialog window's caption
    std::string Title;     // the instruction text above the folder tree
    std::string Selection; // the folder selected at first (empty: none); the chosen one after
};

class TFolderBox : public TBrowseBox {
public:
    TFolderBox(HWND parent, int id, const RECT& rect, HFONT font);

    void SetCaption(std::string caption) { FDialogCaption = std::move(caption); }
    const std::string& Caption() const { return FDialogCaption; }
    void SetTitle(std::string title) { FDialogTitle = std::move(title); }
    const std::string& Title() const { return FDialogTitle; }
    // The folder the dialog starts at when the box is empty; the latest chosen folder.
    const std::string& InitialDir() const { return FInitialDir; }
    void SetInitialDir(std::string folder) { FInitialDir = std::move(folder); }

    void ButtonClick() override;

    // Runs the browse-for-folder dialog; true when the user confirmed. The default is the
    // system's (SHBrowseForFolderW). Tests put their own in.
    std::function<bool(HWND owner, TFolderDialogRequest&)> RunDialog;

    // The system's dialog, centred on the screen.
    static bool BrowseForFolder(HWND owner, TFolderDialogRequest& request);

private:
    std::string FDialogCaption;
    std::string FDialogTitle;
    std::string FInitialDir;
};

} // namespace lumadeck
