#pragma once
// The application's default error display on Windows: a modal message box titled "Lumadeck"
// with the error icon and the error's text with a full stop appended.
#include <exception>

namespace lumadeck {

void ShowExceptionBox(const std::exception& error);

} // namespace lumadeck
