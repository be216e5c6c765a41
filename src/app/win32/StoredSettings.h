#pragma once
// The stored settings as the options dialog's controls would hold them after loading: spin box
// values clamped to their ranges, and of two radio buttons both stored as checked the later
// one wins. The saver run reads them from here, as it has no dialog controls.
#include "settings/Settings.h"

namespace lumadeck {

TSettingsValues LoadStoredValues();

} // namespace lumadeck
