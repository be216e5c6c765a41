/*
 * Shows errors that escape event handlers in a modal box and lets the event loop go on. The
 * application's notify wraps Qt's dispatch and hands what it catches to ShowException, which runs
 * the box through GBoxRunner if one is set.
 */
#include "app/qt/Application.h"

#include "platform/qt/QtTextRenderer.h"
#include "ui/OptionsDialog.h"

#include <QMessageBox>

namespace lumadeck {

namespace {
int (*GBoxRunner)(QMessageBox&) = nullptr;
}

void SetExceptionBoxRunner(int (*runner)(QMessageBox&)) {
    GBoxRunner = runner;
}

void ShowException(const std::string& message) {
    QMessageBox box(QMessageBox::Critical, QString::fromUtf8(ApplicationTitle),
                    QString::fromStdString(ErrorBoxText(message)), QMessageBox::Ok);
    box.setWindowFlag(Qt::WindowStaysOnTopHint, true);
    // The box lives on this stack frame, so a runner must not keep the reference.
    if (GBoxRunner)
        GBoxRunner(box);
    else
        box.exec();
}

void ShowException(const std::exception& error) {
    ShowException(std::string(error.what()));
}

TApplication::TApplication(int& argc, char** argv) : QApplication(argc, argv) {
    // The canvases (the slideshow's banner) draw their text with Qt.
    InstallQtTextRenderer();
}

bool TApplication::notify(QObject* receiver, QEvent* event) {
    try {
        return QApplication::notify(receiver, event);
    } catch (const std::exception& error) {
        ShowException(error);
    } catch (...) {
        ShowException(std::string("Unknown error"));
    }
    // Reached only after a caught error; the event then counts as not handled.
    return false;
}

} // namespace lumadeck
