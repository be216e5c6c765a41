#pragma once
// The application object: its title and the default display of errors that nobody caught.
#include <QApplication>
#include <exception>
#include <string>

class QMessageBox;

namespace lumadeck {

inline constexpr const char* ApplicationTitle = "Lumadeck";
inline constexpr const char* ApplicationHelpFileName = "Lumadeck.chm";

// The default error display: a modal message box titled "Lumadeck" with the error icon and
// one OK button, its text as ErrorBoxText makes it. Tests may replace how the box is run (the
// default is exec()).
void ShowException(const std::string& message);
void ShowException(const std::exception& error);

void SetExceptionBoxRunner(int (*runner)(QMessageBox&));

// A QApplication whose event dispatch shows every escaping error with ShowException and goes
// on, as the component library's application does for errors in event handlers.
class TApplication final : public QApplication {
public:
    TApplication(int& argc, char** argv);
    bool notify(QObject* receiver, QEvent* event) override;
};

} // namespace lumadeck
