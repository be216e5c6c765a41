#pragma once
// The folder box's rules around its browse-for-folder dialog, apart from any toolkit: where the
// dialog starts, and what a confirmed choice does to the box. The Qt and the Win32 folder boxes
// both follow them.
#include <string>

namespace lumadeck {

// The folder the dialog starts at, from the box's text: the box's initial folder when the text
// is empty, and nothing (no folder selected) when that is not an existing folder. A drive root
// such as C:\ exists when the drive is there.
std::string FolderDialogStart(const std::string& text, const std::string& initialDir);

// What a confirmed choice sets: the box's text, and its initial folder, which becomes the chosen
// folder when that is an existing one (so an emptied box starts there the next time).
struct TFolderBoxState {
    std::string Text;
    std::string InitialDir;
};
TFolderBoxState FolderAfterDialog(TFolderBoxState box, const std::string& chosen, bool confirmed);

} // namespace lumadeck
