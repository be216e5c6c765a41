/*
 * Converts the error's text from UTF-8 for a message box that has no owner window and blocks until
 * it is dismissed.
 */
#include "app/win32/ExceptionBox.h"

#include "ui/OptionsDialog.h"
#include "ui/ProductInfo.h"
#include "util/win32/WideText.h"

#include <windows.h>

namespace lumadeck {

void ShowExceptionBox(const std::exception& error) {
    MessageBoxW(nullptr, WideFromUtf8(ErrorBoxText(error.what())).c_str(),
                WideFromUtf8(product::Name).c_str(), MB_OK | MB_ICONERROR | MB_TOPMOST);
}

} // namespace lumadeck
