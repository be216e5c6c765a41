#pragma once
// Small helpers shared by the dialog's controls: the form font, the enabled look of edit boxes
// and the conversion between the program's colours and Qt's.
#include "platform/Color.h"

#include <QColor>
#include <QFont>

class QWidget;

namespace lumadeck {

// Tahoma with a character height of 11 pixels, or the nearest installed face at that height.
QFont FormFont();

// Enables or disables an edit box and gives it the window colour when enabled and the
// button-face colour when disabled, so a disabled box reads as inactive at a glance.
void SetEditEnabled(QWidget* edit, bool enabled);

// 0x00BBGGRR <-> QColor. The high byte of a colour (system colour flags) is not shown.
QColor ToQColor(TColor color);
TColor FromQColor(const QColor& color);

} // namespace lumadeck
