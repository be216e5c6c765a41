#pragma once
// The desktop around a Qt host form: X11 window look-ups and embedding, a keyboard grab for the
// running saver, Qt's cursor and message box. On platforms without X (offscreen, Wayland) the
// window look-ups find nothing and embedding fails.
#include "saverhost/SaverSystem.h"

#include <memory>

class QWidget;

namespace lumadeck {

std::unique_ptr<SaverSystem> CreateDesktopSaverSystem(QWidget* form);

} // namespace lumadeck
