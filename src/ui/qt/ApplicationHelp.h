#pragma once
// The application's help: its help file, its help handler and the dispatch of help requests.
//
// A help request is a WinHelp command with a data value. The dispatch hands it to the active
// form's own handler if that form has one, else to the application's handler (the help router
// installs itself there). A handler that sets callHelp to false has dealt with the request and
// its result is the dispatch's result; otherwise the request would go on to the system's WinHelp,
// which Linux does not have, so it then fails.
//
// UI thread only.
#include "ui/HelpRouting.h"

#include <cstdint>
#include <string>

class QWidget;

namespace lumadeck {

// The application's help file ("Lumadeck.chm", set at start-up, without a folder).
const std::string& ApplicationHelpFile();
void SetApplicationHelpFile(std::string file);

// The application's help handler; empty when there is none.
const HelpHandler& ApplicationOnHelp();
void SetApplicationOnHelp(HelpHandler handler);

// The application's own window, the owner of help windows that belong to no form. 0 until the
// program sets it.
WindowHandle ApplicationWindow();
void SetApplicationWindow(WindowHandle window);

// A form's own help file and help handler (both empty unless set). They live with the form.
void SetFormHelpFile(QWidget* form, std::string file);
std::string FormHelpFile(const QWidget* form);
void SetFormOnHelp(QWidget* form, HelpHandler handler);
HelpHandler FormOnHelp(const QWidget* form);

// The active form: the application's active top-level window, or nullptr.
QWidget* ActiveForm();

// Dispatches one help request as described above.
bool ApplicationHelpCommand(std::uint16_t command, HelpData data);

} // namespace lumadeck
