// The options panel's way to the Info dialog and to the help.
#include "ui/qt/HTMLhelpRouter.h"
#include "ui/qt/InfoDialog.h"
#include "ui/qt/OptionsPanel.h"

namespace lumadeck {

void TOptionsPanel::SetHelpFile(const std::string& path) {
    if (THTMLhelpRouter* router = THTMLhelpRouter::Instance()) router->SetHelpfile(path);
}

bool TOptionsPanel::ShowHelpContents() {
    THTMLhelpRouter* router = THTMLhelpRouter::Instance();
    return router && router->ShowHelpContents();
}

void TOptionsPanel::ShowInfoDialog() {
    TdlgInfo dialog(Form());
    dialog.exec();
}

} // namespace lumadeck
