// The options dialog's way to the Info dialog and to the help.
#include "ui/HTMLhelpRouter.h"
#include "ui/InfoDialog.h"
#include "ui/OptionsPanel.h"
#include "util/CoreUtils.h"
#include "util/WebUtils.h"

namespace lumadeck {

void TOptionsPanel::SetHelpFile() {
    if (THTMLhelpRouter* router = THTMLhelpRouter::Instance())
        router->SetHelpfile(AppPath() + "Lumadeck.chm");
}

void TOptionsPanel::InfoClick() {
    // A new dialog for every showing; the options dialog stays open behind it.
    TdlgInfo dialog(FForm ? FForm : window());
    dialog.exec();
}

void TOptionsPanel::HelpClick() {
    bool shown = false;
    try {
        if (THTMLhelpRouter* router = THTMLhelpRouter::Instance())
            shown = router->ShowHelpContents();
    } catch (...) {
        // Whatever went wrong with the help engine, the page in the browser still helps.
        shown = false;
    }
    if (!shown) {
        QWidget* form = FForm ? FForm : window();
        OpenURL(AppPath() + "Lumadeck.htm", static_cast<WindowHandle>(form->internalWinId()));
    }
}

} // namespace lumadeck
