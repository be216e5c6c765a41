#pragma once
// The Info dialog apart from any toolkit: its layout (a panel with three labels stacked from the
// top, two from the bottom and the logo between them), its texts, and the links its labels open.
#include "util/WebUtils.h"

#include <array>
#include <string>

namespace lumadeck {

inline constexpr int InfoFormWidth = 400;
inline constexpr int InfoFormHeight = 248;
inline constexpr const char* InfoFormCaption = "Info";

enum class TInfoControl { lbl6, lblVersion, lbl4, Image1, lblWeb, lblMail };

enum class TInfoLink { None, Web, Mail };

struct TInfoLayout {
    TInfoControl Id;
    const char* Name;
    int Left, Top, Width, Height; // pixels in the dialog's panel
    const char* Text;             // the initial text (UTF-8); nullptr for the logo
    bool Tahoma;                  // Tahoma, 11 pixels, bold (else the dialog's default font)
    bool Underline;               // a link label
    TInfoLink Link;               // what a click opens
};

// Every label and the logo, top to bottom; all centred, fixed in size, transparent.
extern const std::array<TInfoLayout, 6> InfoLayout;

// FormCreate: the version label's text with the version appended ("Version 2.1").
std::string InfoVersionText(const std::string& initial);

// The address a link label opens, built from the label's text at the moment of the click:
// "http://" and the web label's text, "mailto:" and the mail label's text.
std::string InfoLinkAddress(TInfoLink link, const std::string& labelText);

// A click on a link (lblWebClick, lblMailClick): opens the address with the dialog's window as
// the parent. The result is not looked at: with no browser nothing happens.
void OpenInfoLink(TInfoLink link, const std::string& labelText, WindowHandle dialog);

} // namespace lumadeck
