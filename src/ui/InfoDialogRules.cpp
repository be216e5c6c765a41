/*
 * Supplies the Info dialog's layout as a table and turns its link kinds into addresses. A row's
 * Link value says what a click means; OpenInfoLink takes that value with the label's current text,
 * and InfoLinkAddress puts the matching prefix in front.
 */
#include "ui/InfoDialogRules.h"

#include "ui/ProductInfo.h"

namespace lumadeck {

using enum TInfoControl;

// clang-format off
const std::array<TInfoLayout, 6> InfoLayout{{
    // Id        Name          Left Top  W    H    Text                  Tahoma Underline Link
    {lbl6,       "lbl6",       10,  10,  380, 25,  product::Name,        true,  false, TInfoLink::None},
    {lblVersion, "lblVersion", 10,  35,  380, 25,  "Version ",           false, false, TInfoLink::None},
    {lbl4,       "lbl4",       10,  60,  380, 25,  product::Author,      false, false, TInfoLink::None},
    {Image1,     "Image1",     10,  85,  380, 103, nullptr,              false, false, TInfoLink::Web},
    {lblWeb,     "lblWeb",     10,  188, 380, 25,  product::WebHost,     true,  true,  TInfoLink::Web},
    {lblMail,    "lblMail",    10,  213, 380, 25,  product::MailAddress, true,  true,  TInfoLink::Mail},
}};
// clang-format on

std::string InfoVersionText(const std::string& initial) {
    // Pass the table's initial text, not the label's completed one, or the version appears twice.
    return initial + product::Version;
}

std::string InfoLinkAddress(TInfoLink link, const std::string& labelText) {
    switch (link) {
    case TInfoLink::Web:
        return "http://" + labelText;
    case TInfoLink::Mail:
        return "mailto:" + labelText;
    case TInfoLink::None:
        break;
    }
    return {};
}

void OpenInfoLink(TInfoLink link, const std::string& labelText, WindowHandle dialog) {
    // The test keeps the empty address that None yields from reaching OpenURL.
    if (link != TInfoLink::None) OpenURL(InfoLinkAddress(link, labelText), dialog);
}

} // namespace lumadeck
