#include "ui/win32/OptionsDialogEntry.h"

#include "ui/win32/OptionsWindow.h"

#include <commctrl.h>
#include <objbase.h>

namespace lumadeck {

bool ShowOptionsDialog(HWND owner) {
    // The up-down controls of the spin boxes, and COM (single-threaded) for the shell's folder
    // browser and the imaging component that draws the Info dialog's logo.
    INITCOMMONCONTROLSEX controls{sizeof controls, ICC_STANDARD_CLASSES | ICC_UPDOWN_CLASS};
    InitCommonControlsEx(&controls);
    const HRESULT com = OleInitialize(nullptr);
    bool stored = false;
    {
        TOptionsWindow dialog(owner);
        dialog.Show();
        stored = dialog.RunUntilClosed();
    }
    if (SUCCEEDED(com)) OleUninitialize();
    return stored;
}

} // namespace lumadeck
