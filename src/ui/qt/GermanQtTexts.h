#pragma once
// The texts of Qt's own dialogs (file and colour choosers, standard buttons) in German, to
// match the German options dialog.
class QCoreApplication;

namespace lumadeck {

// Installs Qt's German translation (qtbase_de from Qt's translations folder) for the rest of
// the run. Without it installed (Debian's qt6-translations-l10n) Qt's dialogs stay English;
// that is no error, so the answer only tells whether the texts are German.
bool InstallGermanQtTexts(QCoreApplication& app);

} // namespace lumadeck
