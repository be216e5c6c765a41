#include "slideshow/SlideShow.h"

namespace lumadeck {

// The system's own picture folder stands in for the Windows folder.
std::string GetWindowsFolder() {
    return "/usr/share/backgrounds/";
}

} // namespace lumadeck
