#pragma once
// The texture box: an edit with a browse button that opens the system's open-file dialog with
// the box's filter and title, its read-only box shown and ticked. The chosen file's full path
// becomes the box's text.
#include "ui/win32/BrowseBox.h"

#include <functional>
#include <string>

struct tagOFNW;

namespace lumadeck {

class TFileNameBox : public TBrowseBox {
public:
    TFileNameBox(HWND parent, int id, const RECT& rect, HFONT font);

    // "Description|pattern;pattern|Description|pattern..." as the dialog lists it.
    void SetFilter(std::string filter) { FFilter = std::move(filter); }
    const std::string& Filter() const { return FFilter; }
    void SetDialogTitle(std::string title) { FDialogTitle = std::move(title); }
    const std::string& DialogTitle() const { return FDialogTitle; }

    void ButtonClick() override;

    // The filter in the form the open-file dialog takes: pairs of texts, each ending in a zero
    // character, and one more zero character at the end.
    static std::wstring DialogFilter(const std::string& filter);

    // Runs the prepared dialog; the default is GetOpenFileNameW. Tests put their own in.
    std::function<bool(tagOFNW&)> RunDialog;

private:
    std::string FFilter;
    std::string FDialogTitle;
};

} // namespace lumadeck
