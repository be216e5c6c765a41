/*
 * Decides the browse dialog's starting folder and applies its outcome to the box's state.
 */
#include "ui/FolderBoxRules.h"

#include "util/FileUtils.h"

namespace lumadeck {

std::string FolderDialogStart(const std::string& text, const std::string& initialDir) {
    const std::string& folder = text.empty() ? initialDir : text;
    return FolderExists(folder) ? folder : std::string();
}

TFolderBoxState FolderAfterDialog(TFolderBoxState box, const std::string& chosen, bool confirmed) {
    if (!confirmed) return box;
    box.Text = chosen;
    // A missing folder still becomes the text, but the earlier initial folder stays.
    if (!chosen.empty() && FolderExists(chosen)) box.InitialDir = chosen;
    return box;
}

} // namespace lumadeck
